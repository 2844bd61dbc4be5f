/*
 * The main window turns menu commands into scans, views, dialogs and stored settings. The
 * constructor wires it all up; after that most commands run through on_guarded_command, where
 * busy_ keeps a second one from starting inside the first. Scans share scan_options_, whose hooks
 * show the wait dialog, poll stop_asked_ and leave their complaints in database_problem_ and
 * tree_file_problem_, which are told once the scan or the opening of the view is over. The current
 * drive is not passed around: it is read from shared_state(), so a flow sets it there before it
 * sends a view command.
 */
#include "shell/main_frame.h"

#include "db/scan_database.h"
#include "db/scan_writer.h"
#include "platform/brim_dir.h"
#include "platform/cp437.h"
#include "platform/drives.h"
#include "platform/gui/application.h"
#include "platform/gui/dialog.h"
#include "platform/gui/help_window.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/message_box.h"
#include "platform/gui/printer.h"
#include "platform/gui/text_output_window.h"
#include "platform/gui/translated_text.h"
#include "platform/io_codes.h"
#include "platform/visible_text.h"
#include "resources/commands.h"
#include "resources/dialog_resources.h"
#include "resources/menu_100.h"
#include "scan/drive_scan.h"
#include "scan/subtree_rescan.h"
#include "shell/drive_dialog.h"
#include "shell/exclusion_dialog.h"
#include "shell/live_drive.h"
#include "shell/ribbon.h"
#include "shell/scan_database_dialog.h"
#include "shell/shared_state.h"
#include "shell/view_factory.h"
#include "shell/wait_progress.h"
#include "treefile/formatting.h"
#include "treefile/tree_file.h"
#include "views/common/measured_view.h"
#include "views/common/selection.h"
#include "views/common/shown_size_units.h"
#include "views/common/view_protocol.h"
#include "views/growth/growth_view.h"
#include "views/spacemap/space_map_window.h"
#include "views/treemap/data_area.h"
#include "views/treemap/tree_map_window.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {

// Where the frame keeps the measure between runs.
const QString measure_key = QStringLiteral("views/measure");
// This key and the next three hold booleans. A missing one reads as false, except that
// live_updates_key is read with a default of true.
const QString largest_first_key = QStringLiteral("views/largest_first");
const QString sizes_in_units_key = QStringLiteral("views/sizes_in_units");
const QString files_in_space_map_key = QStringLiteral("views/files_in_space_map");
const QString live_updates_key = QStringLiteral("drives/live_updates");
// The drive roots whose tree file the user asked for on the drive itself.
const QString tree_file_on_drive_key = QStringLiteral("drives/tree_file_on_drive");

// QSettings cannot be copied; the returned temporary is built directly in the caller. Each call
// makes a new object on the same store, the one that stored_exclusions uses too.
QSettings user_settings() {
    return QSettings(QStringLiteral("brimview"), QStringLiteral("brimview"));
}

// Only the text "disk" selects disk usage: a missing key or any other text gives apparent sizes.
Measure stored_measure() {
    return user_settings().value(measure_key).toString() == QStringLiteral("disk")
               ? Measure::disk
               : Measure::apparent;
}

// The menu item that sends the command, or nullptr.
QAction* menu_action(QMenuBar* bar, int command) {
    // Only the direct items of each popup are looked at. An item moved into a nested submenu would
    // not be found, and the callers, which test for nullptr, would leave it without its tick and
    // its tooltip.
    for (QAction* popup : bar->actions()) {
        if (QMenu* m = popup->menu()) {
            for (QAction* a : m->actions()) {
                if (!a->isSeparator() && a->data().isValid() && a->data().toInt() == command) {
                    return a;
                }
            }
        }
    }
    return nullptr;
}

} // namespace

// The order of the steps matters. wait_progress_ exists before the body because scan_options_
// keeps a plain pointer to it. scan_options_ must be complete, with the exclusions hook, before
// live_ is made, since LiveDrive takes its own copy and later changes would not reach it. measure_
// is read before make_measure_items() ticks the matching item, and live_ must exist before
// set_live_updates() calls it.
MainFrame::MainFrame()
    : MdiFrame("Brimview", menu_100(), 0), wait_progress_(std::make_unique<WaitProgress>()) {
    register_dialog_resources();
    setObjectName(QStringLiteral("BrvWindow"));
    set_icon(1102);
    set_background(rgb(128, 128, 128)); // the stock grey brush
    ribbon_ = new Ribbon(this);
    set_frame_geometry(15, 20, 605, 400 + get_system_metrics(SM_CYCAPTION));

    printer_ = std::make_unique<Printer>();
    // Print stays grey until print_state_update() sees the first printable view.
    enable_menu_item(cmd::print, false);

    // Sent as a command, so that a scan started inside a view brings up the wait dialog too;
    // show_wait_dialog() does nothing when a flow of the frame has shown one already.
    scan_options_.before_scan = [] { send_to_main_window(view_command::show_wait_dialog); };
    scan_options_.listener = wait_progress_.get();
    scan_options_.stop_requested = [this] { return stop_asked_; };
    // The line is only kept here, since the scan is still running; a later problem replaces an
    // earlier one. open_view(), report_scan_problem() and regenerate() tell it afterwards.
    scan_options_.database_problem = [this](const std::string& line) { database_problem_ = line; };
    // A view that reads its drive again does so from the event loop: what it met is told
    // from there too, unless the view command that opened it told it already.
    scan_options_.tree_file_problem = [this](const std::string& line) {
        // Whichever call of report_tree_file_problem() comes first, this queued one or the one in
        // open_view(), takes the line out; the other finds it empty and returns.
        tree_file_problem_ = line;
        QMetaObject::invokeMethod(
            this, [this] { report_tree_file_problem(); }, Qt::QueuedConnection);
    };

    const char* given_database = std::getenv("BRIMVIEW_DB");
    // A BRIMVIEW_DB that is set but empty counts as not given. The answer is kept because
    // edit_scan_database() passes it on again after the address has changed.
    database_from_environment_ = given_database != nullptr && *given_database != '\0';
    use_stored_scan_database(database_from_environment_);

    // Every scan the frame or a view starts leaves out what the user gave for its drive.
    scan_options_.drive_exclusions = [](char letter) { return stored_exclusions(letter); };

    text_output_window().set_before_hold([this] { step_aside(); });

    measure_ = stored_measure();
    make_measure_items();
    commands().on_command(cmd::apparent_sizes, [this] { set_measure(Measure::apparent); });
    commands().on_command(cmd::disk_usage, [this] { set_measure(Measure::disk); });
    if (QAction* largest_first = menu_action(menu(), cmd::largest_first)) {
        largest_first->setCheckable(true);
    }
    // Going through set_ordering() also ticks the menu item. The same way is taken below for the
    // size units, the files in the space map and the live updates, so that the start and a later
    // click share one path.
    set_ordering(user_settings().value(largest_first_key).toBool() ? ListingOrdering::largest_first
                                                                   : ListingOrdering::file_system);
    commands().on_command(cmd::largest_first, [this] {
        set_ordering(ordering_ == ListingOrdering::largest_first ? ListingOrdering::file_system
                                                                 : ListingOrdering::largest_first);
    });

    if (QAction* units = menu_action(menu(), cmd::sizes_in_units)) {
        units->setCheckable(true);
    }
    set_size_units(user_settings().value(sizes_in_units_key).toBool() ? SizeUnits::binary
                                                                      : SizeUnits::bytes);
    commands().on_command(cmd::sizes_in_units, [this] {
        set_size_units(shown_size_units() == SizeUnits::binary ? SizeUnits::bytes
                                                               : SizeUnits::binary);
    });
    if (QAction* files = menu_action(menu(), cmd::files_in_space_map)) {
        files->setCheckable(true);
    }
    set_files_in_space_map(user_settings().value(files_in_space_map_key).toBool());
    commands().on_command(cmd::files_in_space_map,
                          [this] { set_files_in_space_map(!files_in_space_map_); });

    // The layer learns which drives of the map the user asked for their tree file on; the
    // item shows and turns the current drive's wish.
    const QStringList asked = user_settings().value(tree_file_on_drive_key).toStringList();
    // The wish is stored by root, not by letter, so it follows the directory when the drive map
    // changes: with "/home/ann" stored, C is asked for while C is /home/ann, and D when a later
    // run maps D there.
    for (const auto& [letter, root] : drive_map()) {
        ask_tree_file_on_drive(letter, asked.contains(QString::fromStdString(root)));
    }
    if (QAction* on_drive = menu_action(menu(), cmd::tree_file_on_drive)) {
        on_drive->setCheckable(true);
        // The two items depend on the current drive, which views and dialogs can change without
        // telling the menu, so they are brought up to date each time their menu is about to open.
        if (!on_drive->associatedObjects().isEmpty()) {
            if (auto* options = qobject_cast<QMenu*>(on_drive->associatedObjects().first())) {
                connect(options, &QMenu::aboutToShow, this, [this] {
                    update_tree_file_item();
                    update_live_item();
                });
                options->setToolTipsVisible(true);
            }
        }
    }
    update_tree_file_item();
    on_guarded_command(cmd::tree_file_on_drive, [this] {
        const char letter = shared_state().drive();
        set_tree_file_on_drive(letter, !tree_file_on_drive_asked(letter));
    });

    // Another machine's drive is not watched here.
    live_ = std::make_unique<LiveDrive>(
        scan_options_,
        [] {
            const char letter = shared_state().drive();
            return other_host_drive(letter) ? '\0' : letter;
        },
        [this] { show_live_status(); });
    if (QAction* live = menu_action(menu(), cmd::live_updates)) {
        live->setCheckable(true);
    }
    // The default of true turns live updates on in a first run, before anything is stored.
    set_live_updates(user_settings().value(live_updates_key, true).toBool());
    commands().on_command(cmd::live_updates, [this] { set_live_updates(!live_updates_); });
    update_live_item();

    // Guarded: the patterns change what a scan running meanwhile leaves out.
    on_guarded_command(cmd::excluded_directories, [this] { edit_exclusions(); });
    on_guarded_command(cmd::scan_database, [this] { edit_scan_database(); });

    commands().on_command(cmd::exit, [this] { close(); });

    add_view_commands();
    on_guarded_command(cmd::change_column, [this] { toggle_change_column(); });
    if (QAction* item = menu_action(menu(), cmd::change_column)) {
        item->setCheckable(true);
        if (!item->associatedObjects().isEmpty()) {
            if (auto* options = qobject_cast<QMenu*>(item->associatedObjects().first())) {
                connect(options, &QMenu::aboutToShow, this, [this] { update_change_item(); });
            }
        }
    }
    connect(mdi_client(), &QMdiArea::subWindowActivated, this, [this] { update_change_item(); });
    // Not guarded by on_guarded_command: regenerate() sets busy_ itself and has to clear it before
    // it sends the tree map command, which is guarded and would be dropped otherwise.
    commands().on_command(cmd::regen_tree, [this] { regenerate(this); });
    // This handler only tests busy_ and does not set it, for the same reason: open_directory()
    // ends by sending the guarded tree map command.
    commands().on_command(cmd::open_directory, [this] {
        if (busy_)
            return;
        const QString chosen = QFileDialog::getExistingDirectory(
            this, translated_text("MainFrame", "Open Directory"), QDir::homePath());
        if (!chosen.isEmpty())
            open_directory(chosen.toStdString());
    });
    on_guarded_command(cmd::select_drive, [this] { select_drive(); });
    on_guarded_command(cmd::print, [this] { print_active_view(); });

    commands().on_command(cmd::help, [this] { HelpWindow::show_index(this); });
    commands().on_command(cmd::about, [this] {
        if (Application* app = Application::instance())
            app->exec_dialog(new Dialog(this, "ABOUT3"));
    });
    commands().on_command(cmd::print_setup, [this] {
        if (printer_)
            printer_->setup(this);
    });
    commands().on_command(view_command::show_wait_dialog, [this] { show_wait_dialog(); });
    commands().on_command(view_command::print_state_update, [this] { print_state_update(); });

    add_directory_commands();
}

MainFrame::~MainFrame() {
    // Quitting ends the watching: its stop brings the tree file up to date.
    live_.reset();
    // The views go after this destructor, and the MDI client activates others meanwhile.
    QObject::disconnect(mdi_client(), nullptr, this, nullptr);
    QObject::disconnect(activation_);
    // The hook holds this frame's pointer, so it is taken out before the frame is gone.
    text_output_window().set_before_hold(nullptr);
}

// Handlers can run dialogs and scans that let events through, so another command may arrive before
// the first has ended; it is dropped, not queued. A handler must therefore not send a guarded
// command itself and expect it to run. The directory menu is updated on both sides because
// update_directory_menu() greys its items while busy_ is set.
void MainFrame::on_guarded_command(int id, std::function<void()> handler) {
    commands().on_command(id, [this, handler = std::move(handler)] {
        if (busy_)
            return;
        busy_ = true;
        update_directory_menu();
        handler();
        busy_ = false;
        update_directory_menu();
    });
}

namespace {

// The active view's selection, or nothing.
const SelectedDirectory* active_selection(MdiFrame& frame) {
    // The result points into the view, so it holds only as long as the view and its selection do.
    // With no window open, or with an active view that has no selection to offer, the result is
    // nullptr.
    auto* view = dynamic_cast<SelectingView*>(frame.active_child());
    if (view == nullptr || !view->selected_directory()) {
        return nullptr;
    }
    return &*view->selected_directory();
}

} // namespace

// Each row of the table gives a command, its handling of the wait dialog and the function that
// makes the view. These functions capture nothing, so that they convert to plain pointers in a
// constexpr table, and get the frame as an argument; being written inside a member function, they
// may use its private members. A new view of the current drive needs a row here and, if it reads
// no tree file, a place in the test before scan_unless_shown().
void MainFrame::add_view_commands() {
    // What the wait dialog, shown by a scan the view starts, does around the view's opening.
    enum class Wait { left, closed_after, closed_before_and_after };
    struct ViewCommand {
        int id;
        Wait wait;
        /// The view of the current drive, whose letter is given.
        MdiChild* (*make)(MainFrame& frame, const std::string& drive);
    };
    static constexpr ViewCommand view_commands[] = {
        {cmd::pie_chart, Wait::closed_after,
         [](MainFrame& frame, const std::string& drive) {
             return make_pie_chart(
                 &frame,
                 cp437_from_utf8(filled_in(
                     translated_utf8("MainFrame", "Drive %1 Largest 16 Directories"), {drive})),
                 frame.printer_.get(), shared_state().drive(), frame.scan_options_,
                 Weighing::own_size, frame.measure_);
         }},
        {cmd::cum_pie_chart, Wait::closed_after,
         [](MainFrame& frame, const std::string& drive) {
             return make_pie_chart(
                 &frame,
                 cp437_from_utf8(filled_in(
                     translated_utf8("MainFrame", "Drive %1 Largest Cumulative Directories"),
                     {drive})),
                 frame.printer_.get(), shared_state().drive(), frame.scan_options_,
                 Weighing::cumulative, frame.measure_);
         }},
        {cmd::tree_map, Wait::closed_before_and_after,
         [](MainFrame& frame, const std::string& drive) {
             return make_tree_map(
                 &frame,
                 cp437_from_utf8(filled_in(translated_utf8("MainFrame", "Tree Map (%1)"), {drive})),
                 frame.printer_.get(), shared_state().drive(), frame.scan_options_, frame.measure_,
                 frame.ordering_);
         }},
        {cmd::bar_graph, Wait::closed_after,
         [](MainFrame& frame, const std::string& drive) {
             return make_bar_graph(
                 &frame,
                 cp437_from_utf8(
                     filled_in(translated_utf8("MainFrame", "Drive %1 All Directories"), {drive})),
                 frame.printer_.get(), shared_state().drive(), frame.scan_options_, frame.measure_);
         }},
        {cmd::space_map, Wait::closed_after,
         [](MainFrame& frame, const std::string& drive) {
             return make_space_map(
                 &frame,
                 cp437_from_utf8(
                     filled_in(translated_utf8("MainFrame", "Drive %1 Space Map"), {drive})),
                 frame.printer_.get(), shared_state().drive(), frame.scan_options_, frame.measure_,
                 frame.files_in_space_map_);
         }},
        {cmd::largest_files, Wait::closed_after,
         [](MainFrame& frame, const std::string& drive) {
             return make_largest_files(
                 &frame,
                 cp437_from_utf8(
                     filled_in(translated_utf8("MainFrame", "Drive %1 Largest Files"), {drive})),
                 frame.printer_.get(), shared_state().drive(), frame.scan_options_, frame.measure_);
         }},
        {cmd::disk_gauges, Wait::left,
         [](MainFrame& frame, const std::string&) {
             return make_disk_gauges(
                 &frame, cp437_from_utf8(translated_utf8("MainFrame", "Free Space by Drive")),
                 frame.printer_.get());
         }},
        {cmd::growth, Wait::left,
         [](MainFrame& frame, const std::string&) {
             return make_growth_view(&frame, frame.printer_.get(), shared_state().drive(),
                                     frame.measure_);
         }},
    };
    for (const ViewCommand& view : view_commands) {
        on_guarded_command(view.id, [this, view] {
            // regenerate() sends the tree map command with its wait dialog still up. Closing it
            // here lets a scan made for this view show a new one, with stop_asked_ cleared and
            // Cancel set for that scan.
            if (view.wait == Wait::closed_before_and_after) {
                close_wait_dialog();
            }
            // The gauges and the growth view read no tree file; the space map does without one
            // when the drive has a recorded scan.
            if (view.id != cmd::disk_gauges && view.id != cmd::growth &&
                !scan_unless_shown(shared_state().drive(), view.id == cmd::space_map)) {
                return; // Cancel: no view
            }
            // The letter is read from the shared state only now, when the command runs, so the
            // view is always of the drive that is current at the click.
            open_view(view.make(*this, shared_state().current_drive_letter));
            // This covers both the dialog that scan_unless_shown() leaves open after a successful
            // scan and one that the view's own construction brought up. When none is shown the
            // call does nothing.
            if (view.wait != Wait::left) {
                close_wait_dialog();
            }
        });
    }
}

void MainFrame::add_directory_commands() {
    activation_ = QObject::connect(mdi_client(), &QMdiArea::subWindowActivated, this,
                                   [this] { update_directory_menu(); });
    commands().on_command(view_command::selection_changed, [this] { update_directory_menu(); });
    // Each command takes a copy: what it runs may close the view that holds the selection.
    const auto on_selection = [this](int id, std::function<void(const SelectedDirectory&)> run) {
        // The selection is looked up when the command runs, not when the menu was last updated; if
        // it is gone by then, nothing happens.
        on_guarded_command(id, [this, run = std::move(run)] {
            if (const SelectedDirectory* selected = active_selection(*this)) {
                run(SelectedDirectory(*selected));
            }
        });
    };
    on_selection(cmd::open_in_file_manager,
                 [this](const SelectedDirectory& d) { open_in_file_manager(d); });
    on_selection(cmd::copy_path, [](const SelectedDirectory& d) {
        // Another machine's path names its host, as scp and rsync take it.
        const std::optional<OtherHostDrive> other = other_host_drive(d.drive_letter);
        // For host web01 and path /srv/www the clipboard gets "web01:/srv/www"; for a drive of
        // this machine it gets the path alone.
        QGuiApplication::clipboard()->setText(
            QString::fromStdString(other ? other->host + ":" + d.native_path : d.native_path));
    });
    // The greyed items' tooltips tell why they are grey.
    for (QAction* popup : menu()->actions()) {
        // The popup is recognised by its translated title, so the text here has to stay the same
        // as the one in the menu's definition, or the tooltips will not show.
        if (QMenu* directory = popup->menu();
            directory != nullptr && popup->text() == translated_text("Menu", "&Directory")) {
            directory->setToolTipsVisible(true);
        }
    }
    on_selection(cmd::chart_directory, [this](const SelectedDirectory& d) { chart_directory(d); });
    on_selection(cmd::rescan_directory, [this](const SelectedDirectory& d) { rescan(d); });
    on_selection(cmd::move_to_trash, [this](const SelectedDirectory& d) { move_to_trash(d); });
}

// While a command runs the selection counts as none, which greys all five items. Otherwise Copy
// Path needs a known path, Chart needs only a selection, and the three that touch the disk need a
// known path on this machine. For a directory of web01 that leaves Copy Path and Chart enabled and
// gives the other three the reason as their tooltip; for a local one the tooltip is emptied again.
void MainFrame::update_directory_menu() {
    const SelectedDirectory* selected = busy_ ? nullptr : active_selection(*this);
    const bool known_path = selected != nullptr && !selected->native_path.empty();
    // Another machine's directories are not here to open, rescan or move: the items say why.
    const std::optional<OtherHostDrive> other =
        selected != nullptr ? other_host_drive(selected->drive_letter) : std::nullopt;
    const QString why = other ? QString::fromStdString(other_host_reason(*other)) : QString();
    for (const int command :
         {cmd::open_in_file_manager, cmd::rescan_directory, cmd::move_to_trash}) {
        enable_menu_item(command, known_path && !other);
        if (QAction* item = menu_action(menu(), command)) {
            item->setToolTip(why);
            item->setStatusTip(why);
        }
    }
    enable_menu_item(cmd::copy_path, known_path);
    enable_menu_item(cmd::chart_directory, selected != nullptr);
}

// True means that the drive belongs to another machine and the user has been told so: the caller
// must return at once. The directory commands ask this themselves and do not rely on the menu
// items being grey.
bool MainFrame::refuse_other_host(char letter) {
    const std::optional<OtherHostDrive> other = other_host_drive(letter);
    if (!other)
        return false;
    message_box(this, cp437_from_utf8(other_host_reason(*other) + "."),
                cp437_from_utf8(translated_utf8("MainFrame", "INFO")), MB_OK | MB_ICONEXCLAMATION);
    return true;
}

void MainFrame::update_live_item() {
    const std::optional<OtherHostDrive> other = other_host_drive(shared_state().drive());
    const QString why = other ? QString::fromStdString(other_host_reason(*other)) : QString();
    // None of them means anything for a drive that is never scanned or watched here.
    for (const int command :
         {cmd::live_updates, cmd::excluded_directories, cmd::tree_file_on_drive}) {
        if (QAction* item = menu_action(menu(), command)) {
            // Whether the tree file item is enabled is decided in update_tree_file_item(), from
            // the drive's root and the environment; setting it here as well would undo that.
            if (command != cmd::tree_file_on_drive) {
                item->setEnabled(!other);
            }
            item->setToolTip(why);
            item->setStatusTip(why);
        }
    }
}

void MainFrame::report_scan_problem() {
    // What the rescan could not record is said as a scan's is; the views that read the drive
    // again say nothing more of it.
    if (!database_problem_.empty())
        report_database_problem();
    // Cleared so that the next open_view() does not tell the same problem again.
    database_problem_.clear();
}

void MainFrame::rescan(const SelectedDirectory& directory) {
    if (refuse_other_host(directory.drive_letter))
        return;
    // Must come before show_wait_dialog(), which reads it once to decide whether the Cancel button
    // is enabled.
    cancellable_ = true;
    show_wait_dialog();
    // A line left by an earlier scan would otherwise be reported as this one's.
    database_problem_.clear();
    live_->pause(); // one writer of the tree file at a time
    const SubtreeUpdate update =
        rescan_subtree(directory.drive_letter, directory.native_path, scan_options_);
    live_->resume();
    cancellable_ = false;
    close_wait_dialog();
    report_scan_problem();
    if (update.stopped)
        return; // Cancel: nothing changed
    if (!update.done) {
        message_box(this, cp437_from_utf8(visible_text(update.message)),
                    cp437_from_utf8(translated_utf8("MainFrame", "INFO")),
                    MB_OK | MB_ICONEXCLAMATION);
    }
}

// Works in three stages: refusals that need no question, the question with the figures, then the
// move and the update of the listing. The last two have separate results, because the directory
// can be in the trash while the listing still shows it, and the user is told which of the two
// failed.
void MainFrame::move_to_trash(const SelectedDirectory& directory) {
    if (refuse_other_host(directory.drive_letter))
        return;
    const std::string& path = directory.native_path;
    // The path as the boxes show it: a name's control characters and direction marks as '?'.
    const std::string shown = visible_text(path);
    std::string refusal;
    // The first reason that fits is the one given: the root of a drive is refused as the root even
    // if it is a mount point too.
    if (directory.root) {
        refusal =
            filled_in(translated_utf8("MainFrame",
                                      "%1 is the drive's root: it cannot be moved to the trash."),
                      {shown});
    } else if (directory.brim) {
        refusal = filled_in(
            translated_utf8("MainFrame",
                            "%1 holds the drive's tree file: it cannot be moved to the trash."),
            {shown});
    } else if (directory.mount_point) {
        refusal = filled_in(
            translated_utf8(
                "MainFrame",
                "%1 has another file system mounted on it: it cannot be moved to the trash."),
            {shown});
    }
    if (!refusal.empty()) {
        message_box(this, cp437_from_utf8(refusal),
                    cp437_from_utf8(translated_utf8("MainFrame", "Move to Trash")),
                    MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const int64_t files = files_below(directory);
    const SizeUnits units = shown_size_units();
    const std::string size = size_text(directory.cumulative, units);
    // The larger of the two counts is shown: if files_below() gives 0 and the directory itself has
    // 12 files, the question says 12.
    std::string count = std::to_string(std::max<int64_t>(files, directory.files));
    insert_commas(count);
    // Put together from up to three parts: in bytes and with disk usage the size is followed by "
    // bytes" and " on disk"; in binary units the word for bytes is left out.
    const std::string figures =
        size +
        (units == SizeUnits::bytes ? translated_utf8("MainFrame", " bytes") : std::string()) +
        (directory.measure == Measure::disk ? translated_utf8("MainFrame", " on disk")
                                            : std::string());
    const std::string question =
        count == "1"
            ? filled_in(
                  translated_utf8("MainFrame", "Move %1 to the trash?\n\nIt holds %2 in %3 file."),
                  {shown, figures, count})
            : filled_in(
                  translated_utf8("MainFrame", "Move %1 to the trash?\n\nIt holds %2 in %3 files."),
                  {shown, figures, count});
    // MB_DEFBUTTON2 makes No the default button, so pressing Enter without reading moves nothing.
    // Any answer but Yes ends the command.
    if (message_box(this, cp437_from_utf8(question),
                    cp437_from_utf8(translated_utf8("MainFrame", "Move to Trash")),
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        return;
    }
    // cancellable_ is not set here, unlike in rescan(), so the dialog comes with its Cancel button
    // grey.
    show_wait_dialog();
    database_problem_.clear();
    const TrashedSubtree result = trash_subtree(directory.drive_letter, path, scan_options_);
    close_wait_dialog();
    report_scan_problem();
    // Nothing was moved, so there is no listing to speak of; the second message below is for a
    // move that worked.
    if (!result.trash.moved) {
        message_box(this, cp437_from_utf8(visible_text(result.trash.message)),
                    cp437_from_utf8(translated_utf8("MainFrame", "Move to Trash")),
                    MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!result.update.done) {
        message_box(this,
                    cp437_from_utf8(filled_in(
                        translated_utf8("MainFrame", "%1 is in the trash, but the drive's listing "
                                                     "could not be brought up to date: %2"),
                        {shown, visible_text(result.update.message)})),
                    cp437_from_utf8(translated_utf8("MainFrame", "Move to Trash")),
                    MB_OK | MB_ICONEXCLAMATION);
    }
}

void MainFrame::open_in_file_manager(const SelectedDirectory& directory) {
    if (refuse_other_host(directory.drive_letter))
        return;
    // fromLocalFile takes the path as a file name, so a '#' or '%' in it is not read as part of a
    // URL's syntax.
    if (!QDesktopServices::openUrl(
            QUrl::fromLocalFile(QString::fromStdString(directory.native_path)))) {
        message_box(
            this,
            cp437_from_utf8(filled_in(
                translated_utf8(
                    "MainFrame",
                    "No file manager could open %1: the desktop has no program for folders."),
                {visible_text(directory.native_path)})),
            cp437_from_utf8(translated_utf8("MainFrame", "INFO")), MB_OK | MB_ICONEXCLAMATION);
    }
}

void MainFrame::chart_directory(const SelectedDirectory& directory) {
    const std::string title = cp437_from_utf8(
        filled_in(translated_utf8("MainFrame", "Drive %1 Largest Cumulative Directories"),
                  {std::string(1, directory.drive_letter)}));
    open_view(make_subtree_pie(this, title, printer_.get(), scan_options_, measure_, directory));
    // The view's construction may have started a scan, whose before_scan hook shows the wait
    // dialog; without one this does nothing.
    close_wait_dialog();
}

void MainFrame::edit_exclusions() {
    const char letter = shared_state().drive();
    if (refuse_other_host(letter))
        return;
    // The dialog works on this local vector by reference and changes it only on OK; exec_dialog()
    // returns after the dialog has ended, so the vector outlives its use.
    std::vector<std::string> patterns = stored_exclusions(letter);
    Application* app = Application::instance();
    if (app != nullptr && app->exec_dialog(new ExclusionDialog(this, letter, patterns)) == IDOK) {
        // The watcher takes the patterns when it starts: it starts again with the new ones.
        live_->pause();
        // Stored before resume(), whose tick can start the new watcher at once and read the
        // patterns then; the other way round it would start with the old ones.
        store_exclusions(letter, patterns);
        live_->resume();
    }
}

void MainFrame::edit_scan_database() {
    std::string address = stored_scan_database();
    Application* app = Application::instance();
    if (app != nullptr && app->exec_dialog(new ScanDatabaseDialog(this, address)) == IDOK) {
        // The address is stored first, because use_stored_scan_database() works from what is
        // stored.
        store_scan_database(address);
        use_stored_scan_database(database_from_environment_);
    }
}

void MainFrame::make_measure_items() {
    QAction* apparent = menu_action(menu(), cmd::apparent_sizes);
    QAction* disk = menu_action(menu(), cmd::disk_usage);
    if (apparent == nullptr || disk == nullptr) {
        return;
    }
    // A QActionGroup is exclusive by default: ticking one of the two items unticks the other,
    // which is why set_measure() ticks only the chosen one.
    auto* group = new QActionGroup(this);
    for (QAction* a : {apparent, disk}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    if (QMenu* options = apparent->associatedObjects().isEmpty()
                             ? nullptr
                             : qobject_cast<QMenu*>(apparent->associatedObjects().first())) {
        options->insertSeparator(apparent);
    }
    (measure_ == Measure::disk ? disk : apparent)->setChecked(true);
}

// The cases are tried in order: no active tree map, a column to hide, a map without a recorded
// scan (listed_scan() is 0), and last the choice of an earlier scan. If the user gives up that
// choice, the map stays as it is.
void MainFrame::toggle_change_column() {
    auto* map = dynamic_cast<TreeMapWindow*>(active_child());
    if (map == nullptr) {
        message_box(this,
                    cp437_from_utf8(translated_utf8(
                        "MainFrame", "The Change column belongs to the tree map: open one with "
                                     "Options > Tree Map, then choose Change Column again.")),
                    cp437_from_utf8(translated_utf8("MainFrame", "INFO")), MB_OK);
    } else if (map->changes_shown()) {
        map->hide_changes();
    } else if (map->listed_scan() == 0) {
        message_box(this,
                    cp437_from_utf8(translated_utf8(
                        "MainFrame",
                        "This tree map lists the tree file, which holds no history to compare "
                        "with. The Change column needs the drive's scans in the scan database: "
                        "Regen Tree scans it; scan it again later to see what changed.")),
                    cp437_from_utf8(translated_utf8("MainFrame", "INFO")), MB_OK);
    } else if (std::optional<ChosenScans> chosen =
                   choose_earlier_scan(this, map->data_area()->drive(), map->listed_scan())) {
        map->show_changes(chosen->older);
    }
    // A click has already flipped the tick of the checkable item, whatever became of the command,
    // so it is set again from what the map really shows.
    update_change_item();
}

void MainFrame::update_change_item() {
    if (QAction* item = menu_action(menu(), cmd::change_column)) {
        const auto* map = dynamic_cast<TreeMapWindow*>(active_child());
        item->setChecked(map != nullptr && map->changes_shown());
    }
}

void MainFrame::set_measure(Measure measure) {
    // Compared before measure_ is overwritten. The tick and the setting are written in either
    // case, but the open views are told only of a real change.
    const bool changed = measure != measure_;
    measure_ = measure;
    if (QAction* a =
            menu_action(menu(), measure == Measure::disk ? cmd::disk_usage : cmd::apparent_sizes)) {
        a->setChecked(true);
    }
    QSettings settings = user_settings();
    settings.setValue(measure_key, measure == Measure::disk ? QStringLiteral("disk")
                                                            : QStringLiteral("apparent"));
    if (changed) {
        for (MdiChild* child : mdi_children()) {
            if (auto* view = dynamic_cast<MeasuredView*>(child)) {
                view->show_measure(measure);
            }
        }
        update_directory_menu();
    }
}

void MainFrame::set_ordering(ListingOrdering ordering) {
    const bool largest_first = ordering == ListingOrdering::largest_first;
    // The setting is written only when the ordering differs from the one in force, so putting the
    // stored value into effect at the start does not write it back needlessly.
    if (ordering != ordering_) {
        QSettings settings = user_settings();
        settings.setValue(largest_first_key, largest_first);
    }
    const bool changed = ordering != ordering_;
    ordering_ = ordering;
    if (QAction* a = menu_action(menu(), cmd::largest_first)) {
        a->setChecked(largest_first);
    }
    if (changed) {
        for (MdiChild* child : mdi_children()) {
            if (auto* map = dynamic_cast<TreeMapWindow*>(child)) {
                map->show_ordering(ordering);
            }
        }
        update_directory_menu();
    }
}

void MainFrame::set_live_updates(bool on) {
    // Compared with the stored value, a missing one counting as true: turning the updates on in a
    // first run writes nothing, turning them off writes false.
    if (on != user_settings().value(live_updates_key, true).toBool()) {
        QSettings settings = user_settings();
        settings.setValue(live_updates_key, on);
    }
    live_updates_ = on;
    if (QAction* a = menu_action(menu(), cmd::live_updates)) {
        a->setChecked(on);
    }
    live_->set_on(on);
}

std::string MainFrame::live_status() const {
    // live_ is null until the constructor has made it and again once the destructor has let it go.
    return live_ ? live_->status_text() : std::string();
}

// Run by LiveDrive whenever its text changes: "C live" gives the title "Brimview - C live", and an
// empty text gives "Brimview" alone.
void MainFrame::show_live_status() {
    const std::string text = live_status();
    setWindowTitle(text.empty() ? QStringLiteral("Brimview")
                                : QStringLiteral("Brimview - ") + QString::fromStdString(text));
}

void MainFrame::set_size_units(SizeUnits units) {
    const bool in_units = units == SizeUnits::binary;
    if (units != shown_size_units()) {
        QSettings settings = user_settings();
        settings.setValue(sizes_in_units_key, in_units);
    }
    // shown_size_units() gives a reference to the one value that the views read, so this
    // assignment is the change itself; it has to come after the comparison above and before the
    // repaints below.
    shown_size_units() = units;
    if (QAction* a = menu_action(menu(), cmd::sizes_in_units)) {
        a->setChecked(in_units);
    }
    // The views read the units whenever they paint: a repaint of every open one shows them.
    for (MdiChild* child : mdi_children()) {
        child->update();
        for (QWidget* part : child->findChildren<QWidget*>()) {
            part->update();
        }
    }
}

void MainFrame::set_files_in_space_map(bool on) {
    if (on != files_in_space_map_) {
        QSettings settings = user_settings();
        settings.setValue(files_in_space_map_key, on);
    }
    files_in_space_map_ = on;
    if (QAction* a = menu_action(menu(), cmd::files_in_space_map)) {
        a->setChecked(on);
    }
    for (MdiChild* child : mdi_children()) {
        if (auto* map = dynamic_cast<SpaceMapWindow*>(child)) {
            map->show_file_tiles(on);
        }
    }
}

// True means that the view can be made now. The cheap answers come first: another host's drive, a
// tree file that opens, and, for a view that can do without one, a recorded scan. Only when none
// of these holds is the drive scanned; false then means that the scan did not complete and no view
// should be opened.
bool MainFrame::scan_unless_shown(char drive_letter, bool recorded_scan_will_do) {
    if (other_host_drive(drive_letter))
        return true; // shown from its scans alone, never scanned here
    TreeFile file;
    // Opened only to see whether it can be; the view opens the file for itself.
    if (file.open(drive_letter, true) == io::ok) {
        file.close();
        return true;
    }
    if (recorded_scan_will_do && last_scan_of(drive_letter)) {
        return true;
    }
    // Scanned here rather than inside the view's construction, so that Cancel stops it before
    // any view is made.
    cancellable_ = true;
    show_wait_dialog();
    // Only one writer of the tree file at a time, as in rescan(): the watcher stops before the
    // scan starts and may start again after it.
    live_->pause();
    const bool scanned = scan_drive(drive_letter, scan_options_);
    live_->resume();
    cancellable_ = false;
    // After a successful scan the wait dialog is left open, and the view command closes it once
    // the view is there. After a failure no view follows, so it is closed here.
    if (!scanned) {
        close_wait_dialog();
    }
    return scanned;
}

void MainFrame::set_tree_file_on_drive(char letter, bool on) {
    const std::optional<std::string> root = drive_root(letter);
    if (!root) {
        return;
    }
    const QString native = QString::fromStdString(*root);
    QSettings settings = user_settings();
    QStringList asked = settings.value(tree_file_on_drive_key).toStringList();
    // Taken out before it may be added, so a root is listed at most once however often the wish is
    // turned on. The roots of other drives in the list are left as they are.
    asked.removeAll(native);
    if (on) {
        asked.append(native);
    }
    // With no root left the key goes too; the constructor reads a missing key as an empty list.
    if (asked.isEmpty()) {
        settings.remove(tree_file_on_drive_key);
    } else {
        settings.setValue(tree_file_on_drive_key, asked);
    }
    // The setting is only read at the start, so the running program has to be told as well.
    ask_tree_file_on_drive(letter, on);
    update_tree_file_item();
}

void MainFrame::update_tree_file_item() {
    if (QAction* item = menu_action(menu(), cmd::tree_file_on_drive)) {
        const char letter = shared_state().drive();
        item->setChecked(tree_file_on_drive_asked(letter));
        // BRIMVIEW_TREE_ON_DRIVE=1 asks for every drive: there is nothing to turn.
        item->setEnabled(drive_root(letter).has_value() &&
                         !tree_file_on_drive_asked_by_environment());
    }
}

// Takes over the view: if add_child() refuses it, it is deleted here. A null view is allowed, and
// the problems met while making it are still told. database_problem_told_ limits the message for
// views to once in a run, while rescans and Regen Tree report each time.
void MainFrame::open_view(MdiChild* view) {
    if (view != nullptr && !add_child(view))
        delete view;
    // The view could not read the database (or the scan it started could not record): the
    // view shows the tree file, and the user hears why once.
    if (!database_problem_.empty() && !database_problem_told_)
        report_database_problem();
    database_problem_.clear();
    report_tree_file_problem();
}

void MainFrame::report_tree_file_problem() {
    const std::string line = std::move(tree_file_problem_);
    // A moved-from string has no certain content, so it is cleared. This happens before the
    // message box, whose event loop may run the queued call of this same method.
    tree_file_problem_.clear();
    // insert() gives false for a line that is in the set already, so the same text is told once in
    // a run and a different one is still told.
    if (line.empty() || !tree_file_problems_told_.insert(line).second)
        return;
    message_box(this,
                cp437_from_utf8(filled_in(
                    translated_utf8("MainFrame", "The drive's own tree file is not used, since "
                                                 "another user could have written it: %1."),
                    {line})),
                cp437_from_utf8(translated_utf8("MainFrame", "Tree File")),
                MB_OK | MB_ICONEXCLAMATION);
}

// busy_ is handled by hand here and covers the dialog and the scan, but not the last step. result
// starts as IDCANCEL, so that without an Application the flow ends as if cancelled.
void MainFrame::regenerate(QWidget* dialog_parent) {
    if (busy_)
        return;
    busy_ = true;
    update_directory_menu();
    int result = IDCANCEL;
    bool scanned = false;
    if (Application* app = Application::instance())
        result = app->exec_dialog(new DriveDialog(dialog_parent, DriveUse::scan));
    update_live_item();
    // The dialog offers no other machine's drive; with an empty list the current drive stays,
    // and it may be one.
    if (result == IDOK && refuse_other_host(shared_state().drive()))
        result = IDCANCEL;
    if (result == IDOK) {
        cancellable_ = true;
        // The command ends in show_wait_dialog(), which reads cancellable_; the line above must
        // stay before it.
        commands().send_command(view_command::show_wait_dialog);
        database_problem_.clear();
        live_->pause(); // one writer of the tree file at a time
        scanned = scan_drive(shared_state().drive(), scan_options_);
        live_->resume();
        cancellable_ = false;
        if (!database_problem_.empty())
            report_database_problem();
    }
    // The scan is over. The views of the drive read the new scan (they heard of it); a tree
    // map of the drive is brought to the front, and only when there is none does the flow end
    // with the tree map's view command. A scan stopped by Cancel leaves the earlier one shown,
    // and no new view.
    busy_ = false;
    update_directory_menu();
    if (result != IDOK)
        return;
    // A stopped or failed scan ends here, and the wait dialog has to go because no view command
    // follows to close it.
    if (!scanned) {
        close_wait_dialog();
        return;
    }
    for (MdiChild* child : mdi_children()) {
        if (auto* map = dynamic_cast<TreeMapWindow*>(child);
            map != nullptr && map->view_drive() == shared_state().drive()) {
            // The map has the new scan already, so no view command is sent and the wait dialog is
            // closed here.
            close_wait_dialog();
            mdi_client()->setActiveSubWindow(map->sub_window());
            return;
        }
    }
    // The wait dialog is still up at this point; the tree map's handler closes it before it does
    // anything else.
    commands().send_command(cmd::tree_map);
}

void MainFrame::report_database_problem() {
    // Set on every path, so that open_view() does not bring up the subject again after a rescan or
    // Regen Tree has told it.
    database_problem_told_ = true;
    const std::string path = scan_database_path();
    const std::string caption = cp437_from_utf8(translated_utf8("MainFrame", "Scan Database"));
    std::string reason;
    // Two different troubles part here. If the database can still be read, the scan was just not
    // recorded and the user is only told so. If it cannot, reason says why and the user may have
    // the file renamed, so that a new one can be started.
    if (!scan_database_cannot_be_read(path, reason)) {
        // Locked by another program, read-only, a full disk: nothing to mend here.
        message_box(
            this,
            cp437_from_utf8(filled_in(
                translated_utf8("MainFrame", "This scan is not recorded in the scan database: %1. "
                                             "Its tree file is written all the same."),
                {database_problem_})),
            caption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const std::string question = filled_in(
        translated_utf8(
            "MainFrame",
            "The scan database %1 cannot be read: %2. Rename it aside and start a new one?"),
        {path, reason});
    if (message_box(this, cp437_from_utf8(question), caption, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    std::string error;
    // An empty result means that the file could not be renamed; error then holds what to tell. The
    // present time is handed over for the rename.
    if (set_scan_database_aside(path, time(nullptr), error).empty())
        message_box(this, cp437_from_utf8(error), caption, MB_OK | MB_ICONEXCLAMATION);
}

void MainFrame::open_directory(const std::string& path) {
    if (busy_)
        return;
    std::string error;
    // The form with a host, such as "web01:/srv", is tried first; only a path that is not of that
    // form is mapped as a directory of this machine.
    if (const std::optional<OtherHostDrive> other =
            parse_other_host_drive(path, local_host_name())) {
        open_other_host_drive(*other);
        return;
    }
    const std::optional<char> letter = map_directory_as_drive(path, error);
    if (!letter) {
        message_box(this, cp437_from_utf8(visible_text(error) + "."),
                    cp437_from_utf8(translated_utf8("MainFrame", "Open Directory")),
                    MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The letter has to be stored before the command is sent, since the tree map opens whatever
    // drive is current.
    shared_state().current_drive_letter = std::string(1, *letter);
    update_live_item();
    commands().send_command(cmd::tree_map);
}

void MainFrame::open_other_host_drive(const OtherHostDrive& drive) {
    const std::vector<OtherHostDrive> scanned = scanned_other_host_drives();
    const bool known = std::any_of(scanned.begin(), scanned.end(), [&](const OtherHostDrive& d) {
        return d.host == drive.host && d.root == drive.root;
    });
    std::string error;
    // Mapping is tried only for a drive with a recorded scan. Both failures then share one box:
    // for an unknown drive it says that there is no complete scan, otherwise it shows the error
    // from the mapping.
    const std::optional<char> letter = known ? map_other_host_drive(drive, error) : std::nullopt;
    if (!letter) {
        message_box(
            this,
            cp437_from_utf8(
                known ? visible_text(error) + "."
                      : filled_in(translated_utf8("MainFrame", "%1 has no complete scan in %2."),
                                  {visible_text(other_host_drive_name(drive)),
                                   visible_text(scan_database_path())})),
            cp437_from_utf8(translated_utf8("MainFrame", "Open Directory")),
            MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    shared_state().current_drive_letter = std::string(1, *letter);
    update_live_item();
    commands().send_command(cmd::tree_map);
}

void MainFrame::select_drive() {
    // The result is not needed: the dialog stores the chosen letter itself, and after Cancel the
    // updates below find the same drive as before.
    if (Application* app = Application::instance())
        app->exec_dialog(new DriveDialog(this));
    update_live_item();
    update_tree_file_item();
}

void MainFrame::show_wait_dialog() {
    if (wait_dialog_ != nullptr)
        return; // one is shown already: keep it
    Application* app = Application::instance();
    if (app == nullptr)
        return;
    auto* dialog = new Dialog(this, "WaitMsg");
    if (app->open_dialog(dialog) == nullptr)
        return; // reported by the framework; the progress goes nowhere
    wait_dialog_ = dialog;
    // A Cancel pressed during an earlier scan must not stop this one.
    stop_asked_ = false;
    // Cancel stops the scan at its next directory; the flow that showed the dialog closes it.
    // A scan that a view's construction runs goes on to its end: the view needs its file.
    if (QWidget* cancel = find_control(dialog, IDCANCEL))
        cancel->setEnabled(cancellable_);
    // The handler only records the wish and greys the button, so that it is pressed once; the scan
    // sees stop_asked_ through its stop_requested hook, and the dialog stays until the flow closes
    // it.
    dialog->commands().on_command(IDCANCEL, [this, dialog] {
        if (!cancellable_)
            return;
        stop_asked_ = true;
        if (QWidget* cancel = find_control(dialog, IDCANCEL))
            cancel->setEnabled(false);
    });
    wait_progress_->attach(dialog);
    shared_state().progress_line.clear();
    // Set last, and only when the dialog has really opened: close_wait_dialog() goes by this flag.
    shared_state().wait_dialog_shown = true;
}

void MainFrame::step_aside() {
    // Hidden, not destroyed: the scan that failed may still hold the progress that draws in it.
    if (wait_dialog_ != nullptr)
        wait_dialog_->hide();
    setEnabled(false); // the menu, the ribbon and the MDI children with it
}

// May be called at any time, since it returns at once when no dialog is shown; that lets the view
// commands call it without knowing whether a scan was run. Clearing stop_asked_ keeps a Cancel
// from reaching the next scan.
void MainFrame::close_wait_dialog() {
    if (!shared_state().wait_dialog_shown)
        return;
    if (wait_dialog_ != nullptr)
        wait_dialog_->destroy();
    wait_dialog_ = nullptr;
    wait_progress_->attach(nullptr);
    shared_state().wait_dialog_shown = false;
    stop_asked_ = false;
}

// Acts on the steps between no printable view and one. From 0 to 1 Print is enabled, from 1 to 2
// nothing changes, and back at 0 it is greyed again. The last count is compared with the present
// one, so the command has to be sent after each single change: a jump from 0 to 2 would not enable
// anything.
void MainFrame::print_state_update() {
    SharedState& s = shared_state();
    int16_t& count = printable_view_count();
    if (s.last_printable_view_count == 0 && count == 1) {
        enable_menu_item(cmd::print, true);
        ribbon_->show_print1();
    } else {
        // count is a reference, so this corrects the shared counter itself and the next view
        // starts again from 0.
        if (count < 0)
            count = 0;
        if (count == 0 && ribbon_->shows_print1()) {
            enable_menu_item(cmd::print, false);
            ribbon_->show_print2();
        }
    }
    s.last_printable_view_count = count;
}

void MainFrame::print_active_view() {
    MdiChild* active = active_child();
    if (active == nullptr) {
        message_box(
            this,
            cp437_from_utf8(translated_utf8(
                "MainFrame", "This option prints the ACTIVE Window. Currently no window is open.")),
            cp437_from_utf8(translated_utf8("MainFrame", "INFO")), MB_OK);
        return;
    }
    // The frame prints nothing itself: the request goes to the active view's own command handlers.
    active->commands().send_command(view_command::print_request);
}

// The base class lays out the window first and the positions are then set over its result.
// Painting is held back meanwhile, so that the layout in between is not seen, and one update at
// the end draws it all.
void MainFrame::on_size(int w, int h) {
    QWidget* area = client_area();
    area->setUpdatesEnabled(false);
    MdiFrame::on_size(w, h);
    // The ribbon below starts at -1 and is 48 high, so it ends exactly where the MDI area begins,
    // at 47. For a client area of 600 by 400 the MDI area is 600 by 353 and the ribbon 602 wide,
    // one pixel over on each side. In a window lower than 47 the height is held at 0.
    mdi_client()->setGeometry(0, 47, std::max(0, w), std::max(0, h - 47));
    if (ribbon_ != nullptr)
        ribbon_->setGeometry(-1, -1, std::max(0, w + 2), 48);
    area->setUpdatesEnabled(true);
    area->update();
}

#include "shell/main_frame.h"

#include "platform/gui/application.h"
#include "platform/gui/dialog.h"
#include "platform/gui/help_window.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/message_box.h"
#include "platform/gui/printer.h"
#include "platform/gui/text_output_window.h"
#include "resources/commands.h"
#include "resources/dialog_resources.h"
#include "resources/menu_100.h"
#include "scan/drive_scan.h"
#include "shell/drive_dialog.h"
#include "shell/ribbon.h"
#include "shell/shared_state.h"
#include "shell/view_factory.h"
#include "shell/wait_progress.h"
#include "views/common/view_protocol.h"
#include "views/growth/growth_view.h"

#include <QAction>
#include <QActionGroup>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

#include <algorithm>

namespace {

// Where the frame keeps the measure between runs.
const QString measure_key = QStringLiteral("views/measure");

QSettings user_settings() {
    return QSettings(QStringLiteral("brimview"), QStringLiteral("brimview"));
}

Measure stored_measure() {
    return user_settings().value(measure_key).toString() == QStringLiteral("disk")
               ? Measure::disk
               : Measure::apparent;
}

// The menu item that sends the command, or nullptr.
QAction* menu_action(QMenuBar* bar, int command) {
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

MainFrame::MainFrame()
    : MdiFrame("Brimview", menu_100(), 0), wait_progress_(std::make_unique<WaitProgress>()) {
    register_dialog_resources();
    setObjectName(QStringLiteral("BrvWindow"));
    set_icon(1102);
    set_background(rgb(128, 128, 128)); // the stock grey brush
    ribbon_ = new Ribbon(this);
    set_frame_geometry(15, 20, 605, 400 + get_system_metrics(SM_CYCAPTION));

    printer_ = std::make_unique<Printer>();
    enable_menu_item(cmd::print, false);

    scan_options_.before_scan = [] { send_to_main_window(view_command::show_wait_dialog); };
    scan_options_.listener = wait_progress_.get();

    text_output_window().set_before_hold([this] { step_aside(); });

    measure_ = stored_measure();
    make_measure_items();
    commands().on_command(cmd::apparent_sizes, [this] { set_measure(Measure::apparent); });
    commands().on_command(cmd::disk_usage, [this] { set_measure(Measure::disk); });

    commands().on_command(cmd::exit, [this] { close(); });

    on_guarded_command(cmd::pie_chart, [this] {
        const std::string title =
            "Drive " + shared_state().current_drive_letter + " Largest 16 Directories";
        open_view(make_pie_chart(this, title, printer_.get(), shared_state().drive(), scan_options_,
                                 Weighing::own_size, measure_));
        close_wait_dialog();
    });
    on_guarded_command(cmd::cum_pie_chart, [this] {
        const std::string title =
            "Drive " + shared_state().current_drive_letter + " Largest Cumulative Directories";
        open_view(make_pie_chart(this, title, printer_.get(), shared_state().drive(), scan_options_,
                                 Weighing::cumulative, measure_));
        close_wait_dialog();
    });
    on_guarded_command(cmd::tree_map, [this] {
        const std::string title = "Tree Map (" + shared_state().current_drive_letter + ")";
        close_wait_dialog();
        open_view(make_tree_map(this, title, printer_.get(), shared_state().drive(), scan_options_,
                                measure_));
        close_wait_dialog();
    });
    on_guarded_command(cmd::bar_graph, [this] {
        const std::string title =
            "Drive " + shared_state().current_drive_letter + " All Directories";
        open_view(make_bar_graph(this, title, printer_.get(), shared_state().drive(), scan_options_,
                                 measure_));
        close_wait_dialog();
    });
    on_guarded_command(cmd::disk_gauges, [this] {
        open_view(make_disk_gauges(this, "Free Space by Drive", printer_.get()));
    });
    on_guarded_command(cmd::growth, [this] {
        open_view(make_growth_view(this, printer_.get(), shared_state().drive(),
                                   measure_ == Measure::disk ? GrowthMeasure::disk
                                                             : GrowthMeasure::apparent));
    });
    commands().on_command(cmd::regen_tree, [this] { regenerate(this); });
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
}

MainFrame::~MainFrame() {
    text_output_window().set_before_hold(nullptr);
}

void MainFrame::on_guarded_command(int id, std::function<void()> handler) {
    commands().on_command(id, [this, handler = std::move(handler)] {
        if (busy_)
            return;
        busy_ = true;
        handler();
        busy_ = false;
    });
}

void MainFrame::make_measure_items() {
    QAction* apparent = menu_action(menu(), cmd::apparent_sizes);
    QAction* disk = menu_action(menu(), cmd::disk_usage);
    if (apparent == nullptr || disk == nullptr) {
        return;
    }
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

void MainFrame::set_measure(Measure measure) {
    measure_ = measure;
    if (QAction* a =
            menu_action(menu(), measure == Measure::disk ? cmd::disk_usage : cmd::apparent_sizes)) {
        a->setChecked(true);
    }
    QSettings settings = user_settings();
    settings.setValue(measure_key, measure == Measure::disk ? QStringLiteral("disk")
                                                            : QStringLiteral("apparent"));
}

void MainFrame::open_view(MdiChild* view) {
    if (view != nullptr && !add_child(view))
        delete view;
}

void MainFrame::regenerate(QWidget* dialog_parent) {
    if (busy_)
        return;
    busy_ = true;
    int result = IDCANCEL;
    if (Application* app = Application::instance())
        result = app->exec_dialog(new DriveDialog(dialog_parent));
    if (result == IDOK) {
        commands().send_command(view_command::show_wait_dialog);
        scan_drive(shared_state().drive(), scan_options_);
    }
    // The scan is over: the tree map that ends the flow is an ordinary view command.
    busy_ = false;
    if (result == IDOK)
        commands().send_command(cmd::tree_map);
}

void MainFrame::select_drive() {
    if (Application* app = Application::instance())
        app->exec_dialog(new DriveDialog(this));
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
    wait_progress_->attach(dialog);
    shared_state().progress_line.clear();
    shared_state().wait_dialog_shown = true;
}

void MainFrame::step_aside() {
    // Hidden, not destroyed: the scan that failed may still hold the progress that draws in it.
    if (wait_dialog_ != nullptr)
        wait_dialog_->hide();
    setEnabled(false); // the menu, the ribbon and the MDI children with it
}

void MainFrame::close_wait_dialog() {
    if (!shared_state().wait_dialog_shown)
        return;
    if (wait_dialog_ != nullptr)
        wait_dialog_->destroy();
    wait_dialog_ = nullptr;
    wait_progress_->attach(nullptr);
    shared_state().wait_dialog_shown = false;
}

void MainFrame::print_state_update() {
    SharedState& s = shared_state();
    int16_t& count = printable_view_count();
    if (s.last_printable_view_count == 0 && count == 1) {
        enable_menu_item(cmd::print, true);
        ribbon_->show_print1();
    } else {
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
        message_box(this, "This option prints the ACTIVE Window. Currently no window is open.",
                    "INFO", MB_OK);
        return;
    }
    active->commands().send_command(view_command::print_request);
}

void MainFrame::on_size(int w, int h) {
    QWidget* area = client_area();
    area->setUpdatesEnabled(false);
    MdiFrame::on_size(w, h);
    mdi_client()->setGeometry(0, 47, std::max(0, w), std::max(0, h - 47));
    if (ribbon_ != nullptr)
        ribbon_->setGeometry(-1, -1, std::max(0, w + 2), 48);
    area->setUpdatesEnabled(true);
    area->update();
}

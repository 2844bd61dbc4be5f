#include "shell/main_frame.h"

#include "platform/gui/application.h"
#include "platform/gui/dialog.h"
#include "platform/gui/help_window.h"
#include "platform/gui/message_box.h"
#include "platform/gui/printer.h"
#include "resources/commands.h"
#include "resources/dialog_resources.h"
#include "resources/menu_100.h"
#include "shell/drive_dialog.h"
#include "shell/ribbon.h"
#include "shell/view_factory.h"
#include "shell/wait_progress.h"
#include "scan/drive_scan.h"
#include "views/common/view_scan.h"
#include "shell/shared_state.h"

#include <algorithm>

MainFrame::MainFrame()
    : MdiFrame("Brimview", menu_100(), 0), wait_progress_(std::make_unique<WaitProgress>()) {
    register_dialog_resources();
    ribbon_ = new Ribbon(this);

    WindowAttributes& a = attributes();
    a.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN;
    a.x = 15;
    a.y = 20;
    a.w = 605;
    a.h = 400 + get_system_metrics(SM_CYCAPTION);

    printer_ = std::make_unique<Printer>();
    enable_menu_item(cmd::print, false);

    ScanOptions& scans = view_scan_options();
    scans.before_scan = [] { send_to_main_window(cmd::show_wait_dialog); };
    scans.listener = wait_progress_.get();

    on_command(cmd::exit, [this] { widget()->close(); });

    on_guarded_command(cmd::pie_chart, [this] {
        const std::string title =
            "Drive " + shared_state().current_drive_letter + " Largest 16 Directories";
        open_view(make_pie_chart(this, title, printer_.get(), Weighing::own_size));
        close_wait_dialog();
    });
    on_guarded_command(cmd::cum_pie_chart, [this] {
        const std::string title =
            "Drive " + shared_state().current_drive_letter + " Largest Cumulative Directories";
        open_view(make_pie_chart(this, title, printer_.get(), Weighing::cumulative));
        close_wait_dialog();
    });
    on_guarded_command(cmd::tree_map, [this] {
        const std::string title = "Tree Map (" + shared_state().current_drive_letter + ")";
        close_wait_dialog();
        open_view(make_tree_map(this, title, printer_.get()));
        close_wait_dialog();
    });
    on_guarded_command(cmd::bar_graph, [this] {
        const std::string title =
            "Drive " + shared_state().current_drive_letter + " All Directories";
        open_view(make_bar_graph(this, title, printer_.get()));
        close_wait_dialog();
    });
    on_guarded_command(cmd::disk_gauges, [this] {
        open_view(make_disk_gauges(this, "Free Space by Drive", printer_.get()));
    });
    on_command(cmd::regen_tree, [this] { regenerate(this); });
    on_guarded_command(cmd::select_drive, [this] { select_drive(); });
    on_guarded_command(cmd::print, [this] { print_active_view(); });

    on_command(cmd::help, [this] { HelpWindow::show_index(this); });
    on_command(cmd::about, [this] {
        if (Application* app = Application::instance())
            app->exec_dialog(new Dialog(this, "ABOUT3"));
    });
    on_command(cmd::print_setup, [this] {
        if (printer_)
            printer_->setup(this);
    });
    on_command(cmd::show_wait_dialog, [this] { show_wait_dialog(); });
    on_command(cmd::print_state_update, [this] { print_state_update(); });
}

MainFrame::~MainFrame() {
    ScanOptions& scans = view_scan_options();
    if (scans.listener == wait_progress_.get()) {
        scans.listener = nullptr;
        scans.before_scan = nullptr;
    }
}

void MainFrame::get_window_class(WindowClass& wc) const {
    wc.icon = 1102;
    wc.background = rgb(128, 128, 128); // the stock grey brush
}

void MainFrame::on_guarded_command(int id, std::function<void()> handler) {
    on_command(id, [this, handler = std::move(handler)] {
        if (busy_)
            return;
        busy_ = true;
        handler();
        busy_ = false;
    });
}

void MainFrame::open_view(MdiChild* view) {
    if (view == nullptr)
        return;
    if (Application* app = Application::instance())
        app->make_window(view);
    else if (!view->create())
        delete view;
}

void MainFrame::regenerate(Window* dialog_parent) {
    if (busy_)
        return;
    busy_ = true;
    int result = IDCANCEL;
    if (Application* app = Application::instance())
        result = app->exec_dialog(new DriveDialog(dialog_parent));
    if (result == IDOK) {
        send_command(cmd::show_wait_dialog);
        scan_drive(shared_state().drive(), view_scan_options());
    }
    // The scan is over: the tree map that ends the flow is an ordinary view command.
    busy_ = false;
    if (result == IDOK)
        send_command(cmd::tree_map);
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
    if (app->make_window(dialog) == nullptr)
        return; // reported by the framework; the progress goes nowhere
    wait_dialog_ = dialog;
    wait_progress_->attach(dialog);
    shared_state().progress_line.clear();
    shared_state().wait_dialog_shown = true;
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
    if (s.last_printable_view_count == 0 && s.printable_view_count == 1) {
        enable_menu_item(cmd::print, true);
        ribbon_->show_print1();
    } else {
        if (s.printable_view_count < 0)
            s.printable_view_count = 0;
        if (s.printable_view_count == 0 && ribbon_->shows_print1()) {
            enable_menu_item(cmd::print, false);
            ribbon_->show_print2();
        }
    }
    s.last_printable_view_count = s.printable_view_count;
}

void MainFrame::print_active_view() {
    MdiChild* active = active_child();
    if (active == nullptr) {
        message_box(this, "This option prints the ACTIVE Window. Currently no window is open.",
                    "INFO", MB_OK);
        return;
    }
    active->send_command(cmd::print_request);
}

void MainFrame::on_size(int w, int h) {
    QWidget* area = client_widget();
    area->setUpdatesEnabled(false);
    MdiFrame::on_size(w, h);
    if (MdiClient* client = mdi_client())
        client->move_window(0, 47, w, std::max(0, h - 47), true);
    if (ribbon_ != nullptr)
        ribbon_->move_window(-1, -1, w + 2, 48, true);
    area->setUpdatesEnabled(true);
    area->update();
}

#include "platform/gui/application.h"

#include "platform/cp437.h"
#include "platform/gui/dialog.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/message_box.h"
#include "platform/gui/pump_state.h"
#include "platform/gui/text_output_window.h"
#include "platform/gui/translated_text.h"
#include "platform/run_time.h"
#include "platform/window_services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <string>

namespace {
Application* the_application = nullptr;
int pump_depth = 0;
// True on the thread the application runs its event loop on (or before there is one).
bool on_gui_thread() {
    return qApp == nullptr || QThread::currentThread() == qApp->thread();
}
} // namespace

Application::Application(std::string_view name) : name_(name) {
    the_application = this;
    install_platform_hooks();
}

Application::~Application() {
    // Done while instance() still returns this object, since code run by the window's destruction
    // may ask for it.
    destroy_main_window();
    if (the_application == this)
        the_application = nullptr;
}

Application* Application::instance() {
    return the_application;
}

void Application::set_main_window(MdiFrame* w) {
    main_window_ = w;
}

int Application::run() {
    MdiFrame* w = main_window_ ? main_window_ : init_main_window();
    if (!w) {
        error_box(-1);
        return 1;
    }
    main_window_ = w;
    if (!w->isVisible() && !w->show_frame()) {
        // The status is read before the window is deleted; -1 replaces a status of 0, so a failure
        // is not shown as code 0.
        int code = w->status() != 0 ? w->status() : -1;
        destroy_main_window();
        error_box(code);
        return 1;
    }
    int rc = QApplication::exec();
    destroy_main_window();
    return rc;
}

// Takes ownership of d and deletes it. Answering No to the box ends the event loop.
void Application::refuse_dialog(Dialog* d) {
    int code = d->status() != 0 ? d->status() : -1;
    delete d;
    if (!error_box(code))
        QCoreApplication::quit();
}

// On failure d has been deleted and must not be used again; on success it is returned still alive.
Dialog* Application::open_dialog(Dialog* d) {
    if (!d)
        return nullptr;
    if (d->create())
        return d;
    refuse_dialog(d);
    return nullptr;
}

// d must come from new: it is deleted on both the refused and the executed path.
int Application::exec_dialog(Dialog* d) {
    if (!d)
        return -1;
    if (d->status() != 0) {
        refuse_dialog(d);
        return -1;
    }
    int result = d->execute();
    delete d;
    return result;
}

bool Application::error_box(int code) {
    const std::string text = filled_in(
        translated_cp437("Application", "Error code = %1. Continue?"), {std::to_string(code)});
    return message_box(nullptr, text, translated_cp437("Application", "Application Error"),
                       MB_YESNO | MB_ICONSTOP) == IDYES;
}

void Application::destroy_main_window() {
    MdiFrame* w = main_window_;
    if (!w)
        return;
    // Its destructor clears main_window_ too; the views it destroys find no main window or
    // one that ignores them.
    delete w;
    main_window_ = nullptr;
}

bool send_to_main_window(int command) {
    Application* app = Application::instance();
    MdiFrame* w = app ? app->main_window() : nullptr;
    if (!w || w->commands().closed())
        return false;
    return w->commands().send_command(command);
}

bool gui_pump_active() {
    // A counter rather than a flag, because an event handler may pump again and the outer call is
    // then still active.
    return pump_depth > 0;
}

void pump_gui_messages() {
    // A scan on another thread (a watcher's rescan) pumps nothing: the events are the GUI
    // thread's, and so are the clock and the depth below.
    if (!on_gui_thread())
        return;
    using clock = std::chrono::steady_clock;
    static clock::time_point last{};
    clock::time_point now = clock::now();
    if (last != clock::time_point{} && now - last < std::chrono::milliseconds(10))
        return;
    last = now;
    ++pump_depth;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    --pump_depth;
    last = clock::now();
}

void install_platform_hooks() {
    // The shared parts' texts (the pie's ALL OTHER, the record limit, a drive that cannot be
    // charted) come from the same catalogue as the GUI's own.
    set_core_text_translation(
        [](const char* context, const char* text) { return translated_utf8(context, text); });
    set_message_pump([] { pump_gui_messages(); });
    set_message_box([](std::string_view text, std::string_view caption) {
        // Off the GUI thread no window is made: the message goes to standard error, as
        // without a GUI.
        if (!on_gui_thread()) {
            std::fprintf(stderr, "%.*s: %.*s\n", int(caption.size()), caption.data(),
                         int(text.size()), text.data());
            return;
        }
        Application* app = Application::instance();
        message_box(app ? app->main_window() : nullptr, text, caption, MB_OK);
    });
    set_run_time_error_box([](const std::string& text) {
        if (!on_gui_thread()) {
            std::fprintf(stderr, "Error: %s\n", text.c_str());
            return;
        }
        message_box(nullptr, cp437_from_utf8(text), translated_cp437("Application", "Error"),
                    MB_OK | MB_ICONSTOP);
    });
    set_text_output_sink(&text_output_window());
}

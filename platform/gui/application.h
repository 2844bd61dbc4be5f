#pragma once

#include <string>
#include <string_view>

class Dialog;
class MdiFrame;

/// The application object: one per program, made after the QApplication. It installs the
/// platform's window services for the core (the message pump used during scans, the message
/// box, the run-time error box, the text output window) when it is constructed.
///
/// run() asks init_main_window for the main window, shows it (MdiFrame::show_frame) and runs the
/// message loop until the main window closes; it returns the exit code (0). When the main
/// window cannot be made (nullptr, or a status other than 0), it shows "Error code = %d.
/// Continue?" under "Application Error" with Yes and No and returns 1 without running the loop.
///
/// The main window is owned by the application; at the end of run() it is destroyed (its MDI
/// children first). main_window() is nullptr before run() made it and after it is gone.
class Application {
  public:
    explicit Application(std::string_view name);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    virtual ~Application();

    /// The one application object, or nullptr.
    static Application* instance();
    const std::string& name() const { return name_; }

    MdiFrame* main_window() const { return main_window_; }
    /// Makes w the main window without running (tests; run() calls it too). Takes ownership.
    void set_main_window(MdiFrame* w);

    int run();

    /// Shows a dialog modeless (Dialog::create). When it cannot be made (its status is not 0)
    /// shows the error box with the status, deletes the dialog and returns nullptr; when the
    /// user answers No, the message loop ends.
    Dialog* open_dialog(Dialog* d);
    /// Runs a dialog modally and deletes it; the closing id, or −1 when it could not be made
    /// (reported like open_dialog).
    int exec_dialog(Dialog* d);

    /// Shows the framework's error box for the code; true when the user answers Yes.
    static bool error_box(int code);

    /// Destroys the main window now (its children first); the end of run() does this.
    void destroy_main_window();
    /// The main window is going (its destructor tells): main_window() becomes nullptr.
    void forget_main_window() { main_window_ = nullptr; }

  protected:
    /// Makes the main window object (not yet created); nullptr when it cannot be made.
    virtual MdiFrame* init_main_window() = 0;

  private:
    /// Shows the error box for a dialog that could not be made and deletes it.
    void refuse_dialog(Dialog* d);
    std::string name_;
    MdiFrame* main_window_ = nullptr;
};

/// Sends a command to the application's main window; false (and nothing happens) when there
/// is no main window or it is being destroyed.
bool send_to_main_window(int command);

/// Installs the window services for the core (window_services.h pump and message box, run_time.h
/// error box, text_output.h sink). The Application constructor calls it; tests without an
/// Application may call it themselves. Needs a QApplication.
void install_platform_hooks();

/// The message pump of the scans: processes the pending events at most once every 10 ms.
/// When the main window was closed meanwhile, the program ends at once with exit code 0.
void pump_gui_messages();

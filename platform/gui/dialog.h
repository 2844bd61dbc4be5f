#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/dialog_resource.h"
#include "platform/gui/window.h"

#include <QDialog>
#include <string>
#include <string_view>

/// A dialog made from a registered DialogResource (dialog_resource.h): its caption, size and
/// controls come from the resource, its controls exist as soon as the Dialog is constructed
/// (item<ListBox>(113) works in a derived constructor) and setup_window runs when the dialog
/// window is created, before it is shown.
///
/// - Modal: execute() shows it and returns the closing id once close_window(id) ran; the
///   object stays (Application::exec_dialog deletes it afterwards).
/// - Modeless: create() shows it (when the resource style has WS_VISIBLE, or always for an
///   explicit show()); destroy() takes the window away and deletes the object later.
/// - Commands: the controls report to the dialog (send_command). The default handlers: 1 (OK,
///   also Enter when no default button takes it) calls ok(), which closes with IDOK; 2 (Cancel,
///   Esc, the close box) calls cancel(), which closes with IDCANCEL. A dialog without a close
///   box (no WS_SYSMENU) and without a control 2 ignores Esc.
/// - A resource name that is not registered gives a dialog with status −1, which
///   Application::make_window and exec_dialog report and refuse.
class Dialog : public QDialog, public Window {
  public:
    Dialog(Window* parent, std::string_view resource_name);
    ~Dialog() override;

    QWidget* widget() override { return this; }
    const std::string& resource_name() const { return resource_name_; }

    /// Runs modally; the closing id (IDCANCEL when the window could not be made).
    int execute();
    /// Creates it modeless.
    bool create() override;
    void destroy() override;
    using Window::show;
    /// Ends a modal run with the result, or destroys a modeless dialog.
    void close_window(int result);
    bool close_window() override; ///< as cancel()
    bool is_modal_run() const { return modal_; }

    virtual void ok();
    virtual void cancel();

    /// The control with the id, or nullptr (also when it is not of that class).
    template <class T> T* item(int id) const { return dynamic_cast<T*>(child_with_id(id)); }
    /// WM_SETTEXT: the text of a static, button or edit control.
    void set_item_text(int id, std::string_view cp437_text);
    std::string item_text(int id) const;

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void build(const DialogResource& res);
    void place();
    std::string resource_name_;
    bool has_close_box_ = true;
    bool has_cancel_control_ = false;
    bool visible_style_ = false;
    bool modal_ = false;
    bool placed_ = false;
    bool ending_ = false;
    bool prepared_ = false;
    void prepare();
};

#pragma once

#include "platform/gui/command_table.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog_resource.h"
#include "platform/gui/list_box.h"

#include <QDialog>

#include <string>
#include <string_view>

/// A dialog made from a registered DialogResource (dialog_resource.h): its caption, size and
/// controls come from the resource, its controls exist as soon as the Dialog is constructed
/// (item<ListBox>(113) works in a derived constructor) and setup_window runs once, after the
/// owner-drawn lists were measured and before the dialog is first shown. The position in the
/// resource is relative to the parent's client area.
///
/// - Modal: execute() shows it and returns the closing id once close_window(id) ran; the
///   object stays (Application::exec_dialog deletes it afterwards).
/// - Modeless: create() shows it (when the resource style has WS_VISIBLE, or always for an
///   explicit show()); destroy() takes the window away and deletes the object later.
/// - Commands: the controls report to the dialog's command table. The default handlers: 1 (OK,
///   also Enter when no default button takes it) calls ok(), which closes with IDOK; 2 (Cancel,
///   Esc, the close box) calls cancel(), which closes with IDCANCEL. A dialog without a close
///   box (no WS_SYSMENU) and without a control 2 ignores Esc.
/// - Owner-drawn lists call the dialog's measure_item and draw_item.
/// - A resource name that is not registered gives a dialog with status −1, which
///   Application::open_dialog and exec_dialog report and refuse.
class Dialog : public QDialog {
  public:
    /// parent: the window whose client area the resource's position is in (nullptr: the
    /// screen).
    Dialog(QWidget* parent, std::string_view resource_name);
    ~Dialog() override;

    CommandTable& commands() { return commands_; }
    /// The window the dialog was made for (nullptr for none).
    QWidget* owner() const { return parent_; }
    /// 0, or −1 when the resource is not registered.
    int status() const { return status_; }

    /// Runs modally; the closing id (IDCANCEL when the window could not be made).
    int execute();
    /// Shows it modeless (when the resource style has WS_VISIBLE). False when status() is not 0.
    bool create();
    /// Takes a modeless dialog away at once; it ignores commands from now on and is deleted at
    /// the next return to the event loop.
    void destroy();
    /// Ends a modal run with the result, or destroys a modeless dialog.
    void close_window(int result);

    virtual void setup_window() {}
    virtual void ok();
    virtual void cancel();
    /// The owner drawing of the dialog's owner-drawn lists.
    virtual void measure_item(MeasureItem& mi) { (void)mi; }
    virtual void draw_item(DrawItem& di) { (void)di; }

    /// The control with the id, or nullptr (also when it is not of that class).
    template <class T> T* item(int id) const { return dynamic_cast<T*>(find_control(this, id)); }
    /// WM_SETTEXT: the text of a static, button or edit control.
    void set_item_text(int id, std::string_view cp437_text);
    std::string item_text(int id) const;

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void build(const DialogResource& res);
    void place();
    CommandTable commands_;
    QWidget* parent_;
    int status_ = 0;
    int x_ = 0;
    int y_ = 0;
    bool has_close_box_ = true;
    bool has_cancel_control_ = false;
    bool visible_style_ = false;
    bool modal_ = false;
    bool placed_ = false;
    bool ending_ = false;
    bool prepared_ = false;
    bool created_ = false;
    void prepare();
};

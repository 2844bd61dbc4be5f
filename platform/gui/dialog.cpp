/*
 * Builds a window and its controls from a registered dialog resource and runs it modally or
 * modeless. The constructor creates the controls; execute and create both go through prepare,
 * which does the work due once before the first showing. Controls, Esc and the close box report to
 * the command table, whose default handlers reach close_window by way of ok and cancel. There
 * modal_ decides between ending exec with a result and destroying the object. ending_ tells
 * closeEvent that the dialog itself is closing, so the event passes instead of becoming another
 * Cancel.
 */
#include "platform/gui/dialog.h"

#include "platform/cp437.h"
#include "platform/gui/device_context_impl.h"
#include "platform/gui/translated_text.h"

#include <QAbstractScrollArea>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMainWindow>

#include <algorithm>
#include <cctype>

namespace {

std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// One dialog unit is two pixels each way.
constexpr int du = 2;

// The widget whose coordinates are a window's client area.
QWidget* client_of(QWidget* w) {
    // A main window's own coordinates take in its menu and tool bars, and a scroll area's its
    // frame and scroll bars, so positions are measured from the inner widget.
    if (auto* frame = qobject_cast<QMainWindow*>(w))
        return frame->centralWidget();
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        return area->viewport();
    return w;
}

} // namespace

// Qt gets the top-level window as parent, while parent_ keeps the exact widget, which place needs
// for its client area.
Dialog::Dialog(QWidget* parent, std::string_view resource_name)
    : QDialog(parent ? parent->window() : nullptr), parent_(parent) {
    setObjectName(QString::fromStdString(std::string(resource_name)));
    const DialogResource* res = find_dialog_resource(resource_name);
    // Without a resource there are no controls and no default handlers; the status makes execute
    // return IDCANCEL and create return false.
    if (!res) {
        status_ = -1;
        return;
    }
    build(*res);
    // The handlers call ok and cancel when the command arrives, not now, so the overrides of a
    // derived class are reached.
    commands_.on_command(IDOK, [this] { ok(); });
    commands_.on_command(IDCANCEL, [this] { cancel(); });
}

Dialog::~Dialog() {
    commands_.close();
}

void Dialog::build(const DialogResource& res) {
    x_ = res.x * du;
    y_ = res.y * du;
    // The resource's texts are translated in the context of its name.
    const char* context = res.name.c_str();
    setWindowTitle(translated_text(context, res.caption));
    has_close_box_ = (res.style & WS_SYSMENU) != 0;
    visible_style_ = (res.style & WS_VISIBLE) != 0;
    // CustomizeWindowHint switches off Qt's default title bar buttons; the close button then
    // appears just when the style asks for it.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (has_close_box_)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setFixedSize(res.w * du, res.h * du);
    setFont(qfont_for(Font::stock(SYSTEM_FONT), false));
    // The framework's own dialogs are white; the bitmap-button library's are light grey.
    QPalette pal = palette();
    bool grey = lowered(res.class_name) == "bordlg";
    pal.setColor(QPalette::Window, grey ? QColor(192, 192, 192) : QColor(255, 255, 255));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    for (const ControlResource& resource : res.controls) {
        ControlResource c = resource;
        // A text such as "#12" names an icon and must reach the control unchanged.
        if (!c.text.empty() && c.text[0] != '#') {
            c.text = translated_cp437(context, c.text);
        }
        std::string cls = lowered(c.class_name);
        int x = c.x * du, y = c.y * du, w = c.w * du, h = c.h * du;
        // The low four bits of a button's style hold its type; the higher bits are flags that
        // would spoil the comparison.
        bool def = (c.style & 0xF) == BS_DEFPUSHBUTTON;
        if (c.id == IDCANCEL)
            has_cancel_control_ = true;
        if (cls == "button") {
            new PushButton(this, &commands_, c.id, c.text, x, y, w, h, def);
        } else if (cls == "borbtn") {
            new BitmapButton(this, &commands_, c.id, c.text, x, y, w, h, def);
        } else if (cls == "static") {
            new StaticText(this, c.id, c.text, x, y, w, h, c.style & 0xF);
        } else if (cls == "listbox") {
            auto* list = new ListBox(this, &commands_, c.id, x, y, w, h, c.style);
            if (c.style & LBS_OWNERDRAWFIXED)
                list->set_owner_draw([this](MeasureItem& mi) { measure_item(mi); },
                                     [this](DrawItem& di) { draw_item(di); });
        } else if (cls == "borshade") {
            new Shade(this, c.id, x, y, w, h, c.style & 0xF);
        }
    }
    // The group boxes lie under the controls drawn on them.
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (dynamic_cast<Shade*>(control))
            control->lower();
}

void Dialog::place() {
    if (placed_)
        return;
    placed_ = true;
    // The position is relative to the parent's client area.
    QPoint at(x_, y_);
    // With the client area's corner at (100, 80) on the screen, a resource position of (10, 5)
    // units becomes (20, 10) pixels and then (120, 90).
    if (parent_)
        at = client_of(parent_)->mapToGlobal(at);
    move(at);
}

void Dialog::prepare() {
    if (prepared_)
        return;
    // Set before the work starts, so that a call coming back in from setup_window does not run it
    // again.
    prepared_ = true;
    const QList<QWidget*> controls = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls)
        if (auto* list = dynamic_cast<ListBox*>(control))
            list->measure_items();
    place();
    // The first control with a tab stop (every push button, a list box whose style says so)
    // takes the focus; without one, the first list box.
    QWidget* first = nullptr;
    for (QWidget* control : controls) {
        auto* list = dynamic_cast<ListBox*>(control);
        if (dynamic_cast<PushButton*>(control) || (list && (list->list_style() & WS_TABSTOP))) {
            first = control;
            break;
        }
        // A list box without a tab stop is only held in reserve: the loop goes on, and a later
        // push button still replaces it.
        if (!first && list)
            first = control;
    }
    if (first)
        first->setFocus();
    // Comes last, so a derived class finds the lists measured and can still move the focus.
    setup_window();
}

int Dialog::execute() {
    if (status_ != 0)
        return IDCANCEL;
    // While this is set, close_window ends exec through done and leaves the object alive for the
    // caller.
    modal_ = true;
    prepare();
    setModal(true);
    int result = exec();
    modal_ = false;
    return result;
}

bool Dialog::create() {
    if (status_ != 0)
        return false;
    if (created_)
        return true;
    created_ = true;
    modal_ = false;
    setModal(false);
    prepare();
    // Without WS_VISIBLE the dialog is prepared but stays hidden, and the result is still true.
    if (visible_style_) {
        QDialog::show();
        raise();
    }
    return true;
}

void Dialog::destroy() {
    // The closed table also marks a dialog already on its way out, so a second call does nothing.
    if (commands_.closed())
        return;
    commands_.close();
    ending_ = true;
    hide();
    // The call may come from a handler of one of the dialog's own buttons, so deletion waits until
    // that handler has returned.
    deleteLater();
}

void Dialog::close_window(int result) {
    if (modal_) {
        ending_ = true;
        done(result);
        // Taken back because the object outlives a modal run; destroy leaves it set.
        ending_ = false;
    } else {
        destroy();
    }
}

void Dialog::ok() {
    close_window(IDOK);
}

void Dialog::cancel() {
    close_window(IDCANCEL);
}

void Dialog::set_item_text(int id, std::string_view text) {
    // An id without a control gives a null pointer, which fails both casts, so nothing changes; a
    // control of another class is left alone too.
    QWidget* w = find_control(this, id);
    if (auto* s = dynamic_cast<StaticText*>(w))
        s->set_text(text);
    else if (auto* b = dynamic_cast<PushButton*>(w))
        b->set_text(text);
}

std::string Dialog::item_text(int id) const {
    QWidget* w = find_control(this, id);
    if (auto* s = dynamic_cast<StaticText*>(w))
        return s->text();
    if (auto* b = dynamic_cast<PushButton*>(w))
        return b->text_cp437();
    return {};
}

void Dialog::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape:
        // Esc is accepted even when it does nothing, because QDialog's own handling would reject
        // the dialog without asking the Cancel command.
        if (has_close_box_ || has_cancel_control_)
            commands_.send_command(IDCANCEL);
        e->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // The focused button, else the default button, else OK when the dialog has one.
        if (auto* b = dynamic_cast<PushButton*>(focusWidget())) {
            b->click();
        } else {
            PushButton* def = nullptr;
            // The search does not stop at a match, so of several default buttons the last one
            // found is clicked.
            for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (auto* pb = dynamic_cast<PushButton*>(control); pb && pb->is_default())
                    def = pb;
            if (def)
                def->click();
            else if (find_control(this, IDOK))
                commands_.send_command(IDOK);
        }
        e->accept();
        return;
    }
    default:
        QDialog::keyPressEvent(e);
    }
}

void Dialog::closeEvent(QCloseEvent* e) {
    // Set by close_window and destroy; without this test their own closing could be refused and
    // turned into a new Cancel command.
    if (ending_) {
        e->accept();
        return;
    }
    // The close box is the Cancel command; the command decides whether the dialog goes.
    e->ignore();
    if (has_close_box_)
        commands_.send_command(IDCANCEL);
}

#include "platform/gui/dialog.h"

#include "platform/cp437.h"
#include "platform/gui/device_context_impl.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <algorithm>
#include <cctype>

namespace {

QString qstr(std::string_view cp437) {
    return QString::fromStdString(utf8_from_cp437(cp437));
}

std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// One dialog unit is two pixels each way.
constexpr int du = 2;

} // namespace

Dialog::Dialog(Window* parent, std::string_view resource_name)
    : QDialog(parent ? parent->widget()->window() : nullptr), Window(parent),
      resource_name_(resource_name) {
    setObjectName(QString::fromStdString(std::string(resource_name)));
    hide();
    const DialogResource* res = find_dialog_resource(resource_name);
    if (!res) {
        set_status(-1);
        return;
    }
    build(*res);
    on_command(IDOK, [this] { ok(); });
    on_command(IDCANCEL, [this] { cancel(); });
}

Dialog::~Dialog() {
    begin_destruction();
}

void Dialog::build(const DialogResource& res) {
    attributes().title = res.caption;
    attributes().style = res.style;
    attributes().x = res.x * du;
    attributes().y = res.y * du;
    attributes().w = res.w * du;
    attributes().h = res.h * du;
    setWindowTitle(qstr(res.caption));
    has_close_box_ = (res.style & WS_SYSMENU) != 0;
    visible_style_ = (res.style & WS_VISIBLE) != 0;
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

    for (const ControlResource& c : res.controls) {
        std::string cls = lowered(c.class_name);
        int x = c.x * du, y = c.y * du, w = c.w * du, h = c.h * du;
        bool def = (c.style & 0xF) == BS_DEFPUSHBUTTON;
        if (c.id == IDCANCEL)
            has_cancel_control_ = true;
        if (cls == "button")
            new PushButton(this, c.id, c.text, x, y, w, h, def);
        else if (cls == "borbtn")
            new BitmapButton(this, c.id, c.text, x, y, w, h, def);
        else if (cls == "static")
            new StaticText(this, c.id, c.text, x, y, w, h, c.style & 0xF);
        else if (cls == "listbox")
            new ListBox(this, c.id, x, y, w, h, c.style);
        else if (cls == "borshade")
            new Shade(this, c.id, x, y, w, h, c.style & 0xF);
    }
    // The group boxes lie under the controls drawn on them.
    for (Window* child : child_windows())
        if (auto* shade = dynamic_cast<Shade*>(child))
            shade->lower();
}

void Dialog::place() {
    if (placed_)
        return;
    placed_ = true;
    // The position is relative to the parent's client area.
    QPoint at(attributes().x, attributes().y);
    if (Window* p = parent_window())
        at = p->client_widget()->mapToGlobal(at);
    move(at);
}

void Dialog::prepare() {
    if (prepared_)
        return;
    prepared_ = true;
    create_children();
    for (Window* child : child_windows())
        child->widget()->show();
    mark_created();
    place();
    // The first control with a tab stop takes the focus; without one, the first list box.
    QWidget* first = nullptr;
    for (Window* child : child_windows()) {
        bool takes_focus = dynamic_cast<PushButton*>(child) || dynamic_cast<ListBox*>(child);
        if (takes_focus && (child->attributes().style & WS_TABSTOP)) {
            first = child->widget();
            break;
        }
        if (!first && dynamic_cast<ListBox*>(child))
            first = child->widget();
    }
    if (first)
        first->setFocus();
    setup_window();
}

int Dialog::execute() {
    if (status() != 0)
        return IDCANCEL;
    modal_ = true;
    prepare();
    setModal(true);
    int result = exec();
    modal_ = false;
    return result;
}

bool Dialog::create() {
    if (status() != 0)
        return false;
    if (is_created())
        return true;
    modal_ = false;
    setModal(false);
    prepare();
    if (visible_style_) {
        QDialog::show();
        raise();
    }
    return true;
}

void Dialog::destroy() {
    if (being_destroyed())
        return;
    begin_destruction();
    ending_ = true;
    hide();
    deleteLater();
}

void Dialog::close_window(int result) {
    if (modal_) {
        ending_ = true;
        done(result);
        ending_ = false;
    } else {
        destroy();
    }
}

bool Dialog::close_window() {
    cancel();
    return true;
}

void Dialog::ok() {
    close_window(IDOK);
}

void Dialog::cancel() {
    close_window(IDCANCEL);
}

void Dialog::set_item_text(int id, std::string_view text) {
    Window* w = child_with_id(id);
    if (auto* s = dynamic_cast<StaticText*>(w)) {
        s->set_text(text);
    } else if (auto* b = dynamic_cast<PushButton*>(w)) {
        b->attributes().title = std::string(text);
        b->setText(qstr(text));
    }
}

std::string Dialog::item_text(int id) const {
    Window* w = child_with_id(id);
    if (auto* s = dynamic_cast<StaticText*>(w))
        return s->text();
    if (auto* b = dynamic_cast<PushButton*>(w))
        return b->attributes().title;
    return {};
}

void Dialog::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape:
        if (has_close_box_ || has_cancel_control_)
            send_command(IDCANCEL);
        e->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // The focused button, else the default button, else OK when the dialog has one.
        if (auto* b = dynamic_cast<PushButton*>(focusWidget())) {
            b->click();
        } else {
            PushButton* def = nullptr;
            for (Window* child : child_windows())
                if (auto* pb = dynamic_cast<PushButton*>(child); pb && pb->is_default())
                    def = pb;
            if (def)
                def->click();
            else if (child_with_id(IDOK))
                send_command(IDOK);
        }
        e->accept();
        return;
    }
    default:
        QDialog::keyPressEvent(e);
    }
}

void Dialog::closeEvent(QCloseEvent* e) {
    if (ending_) {
        e->accept();
        return;
    }
    // The close box is the Cancel command; the command decides whether the dialog goes.
    e->ignore();
    if (has_close_box_)
        send_command(IDCANCEL);
}

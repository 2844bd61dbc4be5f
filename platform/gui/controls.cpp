#include "platform/gui/controls.h"

#include "platform/cp437.h"
#include "platform/gui/device_context_impl.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <algorithm>

namespace {

QString qstr(std::string_view cp437) {
    return QString::fromStdString(utf8_from_cp437(cp437));
}

// Control texts mark their mnemonic with "&"; "&&" is a literal "&". Labels drawn by hand show
// the text without the marks.
QString without_mnemonic_marks(const QString& s) {
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&')) {
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char('&'))
                out += QLatin1Char('&'), ++i;
            continue;
        }
        out += s[i];
    }
    return out;
}

// Controls write in the plain face of the system font (the bold one is wider than the
// dialog units that the resources measure their texts in).
QFont control_font() {
    LogFont lf;
    lf.face_name = "MS Sans Serif";
    lf.height = -12;
    lf.weight = FW_NORMAL;
    return qfont_for(Font::from_logfont(lf), false);
}

const char* const control_id_property = "control_id";

} // namespace

QWidget* find_control(const QWidget* parent, int id) {
    if (parent == nullptr)
        return nullptr;
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QVariant v = w->property(control_id_property);
        if (v.isValid() && v.toInt() == id)
            return w;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// PushButton

PushButton::PushButton(QWidget* parent, CommandTable* owner, int id, std::string_view text,
                       int x, int y, int w, int h, bool is_default)
    : QAbstractButton(parent), owner_(owner), id_(id), default_(is_default) {
    setProperty(control_id_property, id);
    set_text(text);
    setObjectName(QStringLiteral("Button%1").arg(id));
    setFont(control_font());
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(x, y, w, h);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (owner_)
            owner_->send_command(id_, BN_CLICKED);
    });
}

void PushButton::set_text(std::string_view cp437_text) {
    text_ = std::string(cp437_text);
    setText(qstr(text_));
}

void PushButton::set_default(bool d) {
    default_ = d;
    update();
}

void PushButton::paintEvent(QPaintEvent* e) {
    (void)e;
    QPainter p(this);
    draw_face(p);
}

void PushButton::draw_face(QPainter& p) {
    QRect r = rect();
    bool down = isDown();
    p.fillRect(r, QColor(192, 192, 192));
    // Black outline, thicker for the default button; a raised bevel, sunken while pressed.
    p.setPen(Qt::black);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    QRect in = r.adjusted(1, 1, -2, -2);
    if (default_ || hasFocus()) {
        p.drawRect(in);
        in.adjust(1, 1, -1, -1);
    }
    if (down) {
        p.setPen(QColor(128, 128, 128));
        p.drawLine(in.topLeft(), in.topRight());
        p.drawLine(in.topLeft(), in.bottomLeft());
    } else {
        p.setPen(Qt::white);
        p.drawLine(in.topLeft(), in.topRight());
        p.drawLine(in.topLeft(), in.bottomLeft());
        p.setPen(QColor(128, 128, 128));
        p.drawLine(in.bottomLeft(), in.bottomRight());
        p.drawLine(in.topRight(), in.bottomRight());
    }
    p.setPen(isEnabled() ? Qt::black : QColor(128, 128, 128));
    p.setFont(font());
    QRect tr = r.translated(down ? 1 : 0, down ? 1 : 0);
    p.drawText(tr, Qt::AlignCenter | Qt::TextShowMnemonic, text());
    if (hasFocus()) {
        QRect fr =
            p.fontMetrics().boundingRect(tr, Qt::AlignCenter, without_mnemonic_marks(text()));
        QPen dot(Qt::black);
        dot.setStyle(Qt::DotLine);
        p.setPen(dot);
        p.drawRect(fr.adjusted(-2, -1, 1, 0));
    }
}

void PushButton::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------
// BitmapButton

namespace {
QImage face(int n) {
    return QImage(QStringLiteral(":/bitmaps/%1.png").arg(n));
}
} // namespace

BitmapButton::BitmapButton(QWidget* parent, CommandTable* owner, int id, std::string_view text,
                           int x, int y, int w, int h, bool is_default)
    : PushButton(parent, owner, id, text, x, y, w, h, is_default), normal_(face(id + 1000)),
      pressed_(face(id + 3000)), focused_(face(id + 5000)) {
    setAccessibleName(without_mnemonic_marks(qstr(text)));
}

bool BitmapButton::has_faces() const {
    return !normal_.isNull();
}

void BitmapButton::draw_face(QPainter& p) {
    if (normal_.isNull()) {
        PushButton::draw_face(p);
        return;
    }
    const QImage* img = &normal_;
    if (isDown() && !pressed_.isNull())
        img = &pressed_;
    else if (!isDown() && hasFocus() && !focused_.isNull())
        img = &focused_;
    p.fillRect(rect(), QColor(192, 192, 192));
    // The face is centred; a 63 × 39 face on a 65 × 40 button leaves a pixel on each side.
    int x = (width() - img->width()) / 2;
    int y = (height() - img->height()) / 2;
    p.drawImage(QPoint(x, y), *img);
}

// ---------------------------------------------------------------------------------------------
// StaticText

StaticText::StaticText(QWidget* parent, int id, std::string_view text, int x, int y, int w,
                       int h, std::uint32_t style)
    : QLabel(parent), id_(id), style_(style) {
    setProperty(control_id_property, id);
    setObjectName(id >= 0 ? QStringLiteral("Static%1").arg(id) : QStringLiteral("Static"));
    setFont(control_font());
    setGeometry(x, y, w, h);
    setAttribute(Qt::WA_TranslucentBackground);
    // A text one line high is cut at its right edge rather than wrapped out of sight.
    bool lines = h >= 2 * QFontMetrics(font()).height();
    switch (style & 0xF) {
    case SS_CENTER:
        setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        setWordWrap(lines);
        break;
    case SS_RIGHT:
        setAlignment(Qt::AlignRight | Qt::AlignTop);
        setWordWrap(lines);
        break;
    case SS_ICON:
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        break;
    default:
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setWordWrap(lines);
        break;
    }
    set_text(text);
}

void StaticText::set_text(std::string_view cp437_text) {
    text_ = std::string(cp437_text);
    if ((style_ & 0xF) == SS_ICON) {
        // "#1102" names icon resource 1102.
        QString name = qstr(text_);
        if (name.startsWith(QLatin1Char('#')))
            name = name.mid(1);
        QPixmap pm(QStringLiteral(":/icons/%1.png").arg(name));
        if (!pm.isNull())
            setPixmap(pm);
        return;
    }
    setText(without_mnemonic_marks(qstr(text_)));
}

// ---------------------------------------------------------------------------------------------
// Shade

Shade::Shade(QWidget* parent, int id, int x, int y, int w, int h, std::uint32_t style)
    : QWidget(parent), id_(id), style_(style) {
    setProperty(control_id_property, id);
    setObjectName(QStringLiteral("Shade%1").arg(id));
    setGeometry(x, y, w, h);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A group box lies under the controls drawn on it.
    lower();
}

void Shade::paintEvent(QPaintEvent* e) {
    (void)e;
    QPainter p(this);
    const QColor dark(128, 128, 128), light(255, 255, 255);
    int w = width(), h = height();
    switch (style_) {
    case BSS_HDIP: {
        int y = h / 2;
        p.fillRect(0, y - 1, w, 1, dark);
        p.fillRect(0, y, w, 1, light);
        break;
    }
    case BSS_VDIP: {
        int x = w / 2;
        p.fillRect(x - 1, 0, 1, h, dark);
        p.fillRect(x, 0, 1, h, light);
        break;
    }
    default: // recessed group box
        p.fillRect(0, 0, w, 1, dark);
        p.fillRect(0, 0, 1, h, dark);
        p.fillRect(0, h - 1, w, 1, light);
        p.fillRect(w - 1, 0, 1, h, light);
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// ListBox

ListBox::ListBox(QWidget* parent, CommandTable* owner, int id, int x, int y, int w, int h,
                 std::uint32_t style)
    : QAbstractScrollArea(parent), owner_(owner), id_(id), style_(style) {
    setProperty(control_id_property, id);
    setObjectName(QStringLiteral("ListBox%1").arg(id));
    setFont(control_font());
    if (style & WS_BORDER) {
        setFrameShape(QFrame::Box);
        setFrameShadow(QFrame::Plain);
        setLineWidth(1);
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        setPalette(pal);
    } else {
        setFrameShape(QFrame::NoFrame);
    }
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                    : Qt::ScrollBarAlwaysOff);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(x, y, w, h);
    QFontMetrics m(control_font());
    item_height_ = m.ascent() + m.descent();
}

void ListBox::set_owner_draw(std::function<void(MeasureItem&)> measure,
                             std::function<void(DrawItem&)> draw) {
    measure_ = std::move(measure);
    draw_ = std::move(draw);
}

void ListBox::showEvent(QShowEvent* e) {
    measure_items();
    QAbstractScrollArea::showEvent(e);
}

void ListBox::measure_items() {
    if (measured_ || !(style_ & LBS_OWNERDRAWFIXED))
        return;
    measured_ = true;
    MeasureItem mi;
    mi.control_id = id_;
    mi.item_id = 0;
    mi.item_width = viewport()->width();
    mi.item_height = item_height_;
    if (measure_)
        measure_(mi);
    if (mi.item_height > 0)
        set_item_height(mi.item_height);
}

int ListBox::add_string(std::string_view text) {
    std::string s(text);
    int index = static_cast<int>(items_.size());
    if (style_ & LBS_SORT) {
        auto less = [](const std::string& a, const std::string& b) {
            return QString::fromStdString(utf8_from_cp437(a))
                       .compare(QString::fromStdString(utf8_from_cp437(b)), Qt::CaseInsensitive) <
                   0;
        };
        auto it = std::upper_bound(items_.begin(), items_.end(), s, less);
        index = static_cast<int>(it - items_.begin());
    }
    return insert_string(s, index);
}

int ListBox::insert_string(std::string_view text, int index) {
    int n = count();
    if (index < 0)
        index = n;
    if (index > n)
        return LB_ERR;
    items_.insert(items_.begin() + index, std::string(text));
    if (sel_ >= index)
        ++sel_;
    update_bar();
    viewport()->update();
    return index;
}

int ListBox::delete_string(int index) {
    if (index < 0 || index >= count())
        return LB_ERR;
    items_.erase(items_.begin() + index);
    if (sel_ == index)
        sel_ = -1;
    else if (sel_ > index)
        --sel_;
    top_ = std::clamp(top_, 0, std::max(0, count() - 1));
    update_bar();
    viewport()->update();
    return count();
}

void ListBox::clear() {
    items_.clear();
    sel_ = -1;
    top_ = 0;
    update_bar();
    viewport()->update();
}

int ListBox::count() const {
    return static_cast<int>(items_.size());
}

std::string ListBox::get_string(int index) const {
    if (index < 0 || index >= count())
        return {};
    return items_[static_cast<std::size_t>(index)];
}

int ListBox::get_string_len(int index) const {
    if (index < 0 || index >= count())
        return LB_ERR;
    return static_cast<int>(items_[static_cast<std::size_t>(index)].size());
}

int ListBox::set_sel_index(int index) {
    if (index < -1 || index >= count()) {
        sel_ = -1;
        viewport()->update();
        return LB_ERR;
    }
    if (index != sel_) {
        selection_was_ = sel_;
        sel_ = index;
        // Keep the selected item in view.
        int visible = std::max(1, viewport()->height() / std::max(1, item_height_));
        if (sel_ >= 0 && sel_ < top_)
            top_ = sel_;
        else if (sel_ >= top_ + visible)
            top_ = sel_ - visible + 1;
        update_bar();
        viewport()->update();
    }
    return index;
}

int ListBox::get_sel_index() const {
    return sel_;
}

std::string ListBox::get_sel_string() const {
    return get_string(sel_);
}

void ListBox::set_item_height(int h) {
    item_height_ = std::max(1, h);
    update_bar();
    viewport()->update();
}

Rect ListBox::item_rect(int index) const {
    int y = (index - top_) * item_height_;
    return {0, y, viewport()->width(), y + item_height_};
}

int ListBox::index_at(int y) const {
    if (y < 0)
        return -1;
    int i = top_ + y / std::max(1, item_height_);
    return i < count() ? i : -1;
}

void ListBox::notify(int code) {
    if (!(style_ & LBS_NOTIFY))
        return;
    if (owner_)
        owner_->send_command(id_, code);
}

void ListBox::user_select(int index) {
    if (index < 0 || index >= count() || index == sel_)
        return;
    set_sel_index(index);
    notify(LBN_SELCHANGE);
}

void ListBox::update_bar() {
    int visible = std::max(1, viewport()->height() / std::max(1, item_height_));
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, std::max(0, count() - visible));
    v->setPageStep(visible);
    v->setSingleStep(1);
    if (v->value() != top_)
        v->setValue(top_);
}

void ListBox::scrollContentsBy(int dx, int dy) {
    (void)dx;
    (void)dy;
    top_ = verticalScrollBar()->value();
    viewport()->update();
}

void ListBox::paint_items(QPaintEvent* e) {
    QPainter p(viewport());
    p.setClipRegion(e->region());
    p.fillRect(viewport()->rect(), Qt::white);
    DeviceContext dc(p, *viewport());
    int n = count();
    int changed_from = std::exchange(selection_was_, -2);
    for (int i = top_; i < n; ++i) {
        Rect r = item_rect(i);
        if (r.top >= viewport()->height())
            break;
        bool selected = i == sel_;
        if (style_ & LBS_OWNERDRAWFIXED) {
            DrawItem di;
            di.control_id = id_;
            di.item_id = i;
            bool selection_changed = changed_from != -2 && (i == changed_from || i == sel_);
            di.item_action = selection_changed ? ODA_SELECT : ODA_DRAWENTIRE;
            di.item_state =
                (selected ? ODS_SELECTED : 0) | (selected && hasFocus() ? ODS_FOCUS : 0);
            di.dc = &dc;
            di.rect = r;
            di.list = this;
            if (draw_)
                draw_(di);
        } else {
            if (selected) {
                dc.fill_rect(r, Brush::solid(get_sys_color(COLOR_HIGHLIGHT)));
                dc.set_text_color(get_sys_color(COLOR_HIGHLIGHTTEXT));
                dc.set_bk_mode(TRANSPARENT);
            }
            dc.text_out(r.left + 2, r.top, items_[static_cast<std::size_t>(i)]);
            dc.set_text_color(rgb(0, 0, 0));
            dc.set_bk_mode(OPAQUE);
            if (selected && hasFocus()) {
                QPen dot(Qt::black);
                dot.setStyle(Qt::DotLine);
                p.save();
                p.setPen(dot);
                p.drawRect(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
                p.restore();
            }
        }
    }
}

bool ListBox::viewportEvent(QEvent* e) {
    switch (e->type()) {
    case QEvent::Paint:
        paint_items(static_cast<QPaintEvent*>(e));
        return true;
    case QEvent::Resize: {
        bool r = QAbstractScrollArea::viewportEvent(e);
        update_bar();
        return r;
    }
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton)
            user_select(index_at(me->position().toPoint().y()));
        setFocus();
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(e);
        int i = index_at(me->position().toPoint().y());
        if (me->button() == Qt::LeftButton && i >= 0) {
            user_select(i);
            notify(LBN_DBLCLK);
        }
        return true;
    }
    default:
        return QAbstractScrollArea::viewportEvent(e);
    }
}

void ListBox::keyPressEvent(QKeyEvent* e) {
    int visible = std::max(1, viewport()->height() / std::max(1, item_height_));
    int n = count();
    int target = sel_;
    switch (e->key()) {
    case Qt::Key_Up:
        target = sel_ <= 0 ? 0 : sel_ - 1;
        break;
    case Qt::Key_Down:
        target = sel_ < 0 ? 0 : std::min(n - 1, sel_ + 1);
        break;
    case Qt::Key_PageUp:
        target = std::max(0, sel_ - visible);
        break;
    case Qt::Key_PageDown:
        target = std::min(n - 1, std::max(0, sel_) + visible);
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = n - 1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    user_select(target);
    e->accept();
}

void ListBox::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    viewport()->update();
}

void ListBox::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

/*
 * Builds the widgets that dialogs are made of and paints them in a fixed grey look, independent of
 * the desktop's theme. Each constructor tags its widget with a control id as a dynamic Qt
 * property, and find_control later reads that tag back, so lookup works across unrelated widget
 * classes. A click travels from Qt's clicked signal to the owner's command table. Texts arrive as
 * code page 437 bytes, which buttons and labels keep unchanged while Qt gets a converted copy. The
 * push buttons share one style object that belongs to the application, so the application object
 * must exist before the first button.
 */
#include "platform/gui/controls.h"

#include "platform/cp437.h"
#include "platform/gui/device_context_impl.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionButton>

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
            // The bounds check comes first, so a trailing "&" is simply dropped. "A&&B" gives
            // "A&B", since the extra ++i skips the second mark, and "E&xit" gives "Exit".
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char('&'))
                out += QLatin1Char('&'), ++i;
            continue;
        }
        out += s[i];
    }
    return out;
}

// The face of the program's push buttons, as a style of Qt's own push button.
class DialogButtonStyle : public QProxyStyle {
  public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* p,
                     const QWidget* widget) const override {
        const auto* b = qstyleoption_cast<const QStyleOptionButton*>(option);
        // Everything except the complete push button goes to the base style. The cast yields null
        // when the option is of another type.
        if (element != CE_PushButton || b == nullptr) {
            QProxyStyle::drawControl(element, option, p, widget);
            return;
        }
        // Null for a button of another class, which then gets the second outline from the focus
        // alone.
        const auto* button = dynamic_cast<const PushButton*>(widget);
        const QRect r = b->rect;
        const bool down = (b->state & State_Sunken) != 0;
        const bool focus = (b->state & State_HasFocus) != 0;
        p->fillRect(r, QColor(192, 192, 192));
        // Black outline, thicker for the default button; a raised bevel, sunken while pressed.
        p->setPen(Qt::black);
        // With a one-pixel pen drawRect reaches one pixel past the rectangle's width and height,
        // hence the -1: a button 65 wide is outlined from x 0 to 64.
        p->drawRect(r.adjusted(0, 0, -1, -1));
        QRect in = r.adjusted(1, 1, -2, -2);
        if ((button && button->is_default()) || focus) {
            p->drawRect(in);
            // The bevel moves in by one pixel so that it does not paint over the second outline.
            in.adjust(1, 1, -1, -1);
        }
        if (down) {
            p->setPen(QColor(128, 128, 128));
            p->drawLine(in.topLeft(), in.topRight());
            p->drawLine(in.topLeft(), in.bottomLeft());
        } else {
            p->setPen(Qt::white);
            p->drawLine(in.topLeft(), in.topRight());
            p->drawLine(in.topLeft(), in.bottomLeft());
            // Grey comes after white, so the bottom left and top right corners, which both pairs
            // of lines touch, end up grey.
            p->setPen(QColor(128, 128, 128));
            p->drawLine(in.bottomLeft(), in.bottomRight());
            p->drawLine(in.topRight(), in.bottomRight());
        }
        p->setPen((b->state & State_Enabled) ? Qt::black : QColor(128, 128, 128));
        if (widget)
            p->setFont(widget->font());
        // A pressed button's label moves one pixel right and down. The focus frame is measured
        // from the same rectangle and moves with it.
        const QRect tr = r.translated(down ? 1 : 0, down ? 1 : 0);
        p->drawText(tr, Qt::AlignCenter | Qt::TextShowMnemonic, b->text);
        if (focus) {
            // Measured without the marks because these flags lack TextShowMnemonic: the "&" of
            // "&OK" would count as a character and widen the frame.
            QRect fr =
                p->fontMetrics().boundingRect(tr, Qt::AlignCenter, without_mnemonic_marks(b->text));
            QPen dot(Qt::black);
            dot.setStyle(Qt::DotLine);
            p->setPen(dot);
            // As drawRect adds a pixel on the right and at the bottom, the frame lies two pixels
            // outside the text on the left and right and one above and below.
            p->drawRect(fr.adjusted(-2, -1, 1, 0));
        }
    }
};

// One style serves every push button; it goes with the application.
QStyle* dialog_button_style() {
    static QPointer<QStyle> style;
    // The QPointer turns null when the application deletes the style, so a later application
    // object gets a new one instead of a dangling pointer. setStyle does not take ownership, which
    // is why the parent is set here.
    if (!style) {
        style = new DialogButtonStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

const char* const control_id_property = "control_id";

} // namespace

QFont control_font() {
    LogFont lf;
    lf.face_name = "MS Sans Serif";
    // By the LOGFONT convention a negative height gives the em size, here 12 pixels, rather than
    // the height of the whole line.
    lf.height = -12;
    lf.weight = FW_NORMAL;
    return qfont_for(Font::from_logfont(lf), false);
}

void set_control_id(QWidget* control, int id) {
    control->setProperty(control_id_property, id);
}

QWidget* find_control(const QWidget* parent, int id) {
    if (parent == nullptr)
        return nullptr;
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QVariant v = w->property(control_id_property);
        // Without isValid a child that was never given an id would read as 0 and match a search
        // for id 0. When several children share an id, the first in the child list wins.
        if (v.isValid() && v.toInt() == id)
            return w;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// PushButton

PushButton::PushButton(QWidget* parent, CommandTable* owner, int id, std::string_view text, int x,
                       int y, int w, int h, bool is_default)
    : QPushButton(parent), owner_(owner), id_(id), default_(is_default) {
    set_control_id(this, id);
    setStyle(dialog_button_style());
    // The dialog presses its default button itself; the focus does not move the default.
    setAutoDefault(false);
    set_text(text);
    setObjectName(QStringLiteral("Button%1").arg(id));
    setFont(control_font());
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(x, y, w, h);
    // The table is held as a plain pointer and must outlive the button's clicks; with a null owner
    // a click reports nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (owner_)
            owner_->send_command(id_, BN_CLICKED);
    });
}

void PushButton::set_text(std::string_view cp437_text) {
    text_ = std::string(cp437_text);
    setText(qstr(text_));
}

void PushButton::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter takes the same path as the mouse, through clicked. Returning without ignoring the
        // event keeps it from travelling on to the dialog, which could otherwise act on Enter as
        // well.
        click();
        return;
    }
    QPushButton::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------
// BitmapButton

namespace {
QImage face(int n) {
    // The image is null when no such resource exists; the painting code tests for that.
    return QImage(QStringLiteral(":/bitmaps/%1.png").arg(n));
}
} // namespace

// The faces are loaded once, from the id: a button with id 1 looks for bitmaps 1001, 3001 and
// 5001.
BitmapButton::BitmapButton(QWidget* parent, CommandTable* owner, int id, std::string_view text,
                           int x, int y, int w, int h, bool is_default)
    : PushButton(parent, owner, id, text, x, y, w, h, is_default), normal_(face(id + 1000)),
      pressed_(face(id + 3000)), focused_(face(id + 5000)) {
    setAccessibleName(without_mnemonic_marks(qstr(text)));
}

bool BitmapButton::has_faces() const {
    return !normal_.isNull();
}

void BitmapButton::paintEvent(QPaintEvent* e) {
    // The base class paints through the shared style, so a button without a normal face still
    // shows its text and bevel.
    if (normal_.isNull()) {
        PushButton::paintEvent(e);
        return;
    }
    QPainter p(this);
    const QImage* img = &normal_;
    // Pressed outranks focused. A pressed button without a pressed face shows the normal one even
    // while it has the focus.
    if (isDown() && !pressed_.isNull())
        img = &pressed_;
    else if (!isDown() && hasFocus() && !focused_.isNull())
        img = &focused_;
    p.fillRect(rect(), QColor(192, 192, 192));
    // The face is centred; a 63 × 39 face on a 65 × 40 button leaves a pixel on each side.
    int x = (width() - img->width()) / 2;
    // Integer division puts an odd spare pixel at the bottom: (40 - 39) / 2 is 0, so that face
    // starts at the top row.
    int y = (height() - img->height()) / 2;
    p.drawImage(QPoint(x, y), *img);
}

// ---------------------------------------------------------------------------------------------
// StaticText

StaticText::StaticText(QWidget* parent, int id, std::string_view text, int x, int y, int w, int h,
                       std::uint32_t style)
    : QLabel(parent), id_(id), style_(style) {
    set_control_id(this, id);
    setObjectName(id >= 0 ? QStringLiteral("Static%1").arg(id) : QStringLiteral("Static"));
    // Must precede the measurement of the line height below, which uses this font. If a line is 15
    // pixels high, the label wraps from a height of 30 on.
    setFont(control_font());
    setGeometry(x, y, w, h);
    setAttribute(Qt::WA_TranslucentBackground);
    // A text is plain: a name in it ("<h1>") shows as written.
    setTextFormat(Qt::PlainText);
    // A text one line high is cut at its right edge rather than wrapped out of sight.
    bool lines = h >= 2 * QFontMetrics(font()).height();
    // The low four bits hold the kind of static; the higher bits are separate flags and must not
    // affect the choice.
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
    // Comes last because an icon's text selects a picture, and set_text decides that from style_,
    // already set in the initializer list.
    set_text(text);
}

void StaticText::set_text(std::string_view cp437_text) {
    text_ = std::string(cp437_text);
    if ((style_ & 0xF) == SS_ICON) {
        // "#1102" names icon resource 1102.
        QString name = qstr(text_);
        if (name.startsWith(QLatin1Char('#')))
            name = name.mid(1);
        // An icon that is not found leaves the picture shown before in place, although text_
        // already holds the new name.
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
    set_control_id(this, id);
    setObjectName(QStringLiteral("Shade%1").arg(id));
    setGeometry(x, y, w, h);
    // Clicks pass through to the widget beneath, so the decoration never takes input.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A group box lies under the controls drawn on it.
    lower();
}

void Shade::paintEvent(QPaintEvent* e) {
    (void)e;
    QPainter p(this);
    const QColor dark(128, 128, 128), light(255, 255, 255);
    int w = width(), h = height();
    // The whole style value is compared, without a mask: whatever is not exactly one of the two
    // dips draws the box.
    switch (style_) {
    case BSS_HDIP: {
        // The two rows meet at the middle: with a height of 10, row 4 is dark and row 5 is white.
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
        // The white edges are drawn last and so own the bottom left and top right corners.
        p.fillRect(0, h - 1, w, 1, light);
        p.fillRect(w - 1, 0, 1, h, light);
        break;
    }
}

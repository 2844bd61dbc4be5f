#include "platform/gui/device_context.h"

#include "platform/cp437.h"
#include "platform/gui/device_context_impl.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPen>
#include <QPolygon>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Colours and system values

namespace {

// The default palette: the eight dark VGA colours, four pale shades, then the eight bright
// VGA colours.
constexpr ColorRef default_palette[20] = {
    rgb(0, 0, 0),       rgb(128, 0, 0),     rgb(0, 128, 0),     rgb(128, 128, 0),
    rgb(0, 0, 128),     rgb(128, 0, 128),   rgb(0, 128, 128),   rgb(192, 192, 192),
    rgb(192, 220, 192), rgb(166, 202, 240), rgb(255, 251, 240), rgb(160, 160, 164),
    rgb(128, 128, 128), rgb(255, 0, 0),     rgb(0, 255, 0),     rgb(255, 255, 0),
    rgb(0, 0, 255),     rgb(255, 0, 255),   rgb(0, 255, 255),   rgb(255, 255, 255),
};

QColor qcolor(ColorRef c) {
    c = resolve_color(c);
    return QColor(get_r_value(c), get_g_value(c), get_b_value(c));
}

} // namespace

ColorRef resolve_color(ColorRef c) {
    if ((c & 0xFF000000u) == 0x01000000u) {
        unsigned index = c & 0xFFFF;
        return index < 20 ? default_palette[index] : rgb(0, 0, 0);
    }
    return c & 0x00FFFFFFu;
}

ColorRef get_sys_color(int index) {
    switch (index) {
    case COLOR_WINDOW:
    case COLOR_HIGHLIGHTTEXT:
        return rgb(255, 255, 255);
    case COLOR_WINDOWTEXT:
        return rgb(0, 0, 0);
    case COLOR_BTNFACE:
        return rgb(192, 192, 192);
    case COLOR_BTNSHADOW:
        return rgb(128, 128, 128);
    case COLOR_HIGHLIGHT:
        return rgb(0, 0, 128);
    case COLOR_APPWORKSPACE:
        return rgb(255, 255, 232);
    default:
        return rgb(192, 192, 192);
    }
}

int get_system_metrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        QScreen* s = QGuiApplication::primaryScreen();
        if (!s)
            return index == SM_CXSCREEN ? 1024 : 768;
        return index == SM_CXSCREEN ? s->geometry().width() : s->geometry().height();
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 17;
    case SM_CYCAPTION:
        return 20;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CYMENU:
        return 18;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing objects

struct Pen::Data {
    int style;
    int width;
    ColorRef color;
};

Pen::Pen(int style, int width, ColorRef color)
    : d_(std::make_shared<const Data>(Data{style, width, color})) {}

Pen Pen::stock(int which) {
    switch (which) {
    case WHITE_PEN:
        return Pen(PS_SOLID, 1, rgb(255, 255, 255));
    case NULL_PEN:
        return Pen(PS_NULL, 1, rgb(0, 0, 0));
    default:
        return Pen(PS_SOLID, 1, rgb(0, 0, 0));
    }
}

int Pen::style() const {
    return d_ ? d_->style : PS_SOLID;
}
int Pen::width() const {
    return d_ ? d_->width : 1;
}
ColorRef Pen::color() const {
    return d_ ? d_->color : rgb(0, 0, 0);
}

struct Brush::Data {
    bool null_brush;
    ColorRef color;
};

Brush Brush::solid(ColorRef color) {
    Brush b;
    b.d_ = std::make_shared<const Data>(Data{false, color});
    return b;
}

Brush Brush::stock(int which) {
    switch (which) {
    case LTGRAY_BRUSH:
        return solid(rgb(192, 192, 192));
    case GRAY_BRUSH:
        return solid(rgb(128, 128, 128));
    case DKGRAY_BRUSH:
        return solid(rgb(64, 64, 64));
    case BLACK_BRUSH:
        return solid(rgb(0, 0, 0));
    case NULL_BRUSH: {
        Brush b;
        b.d_ = std::make_shared<const Data>(Data{true, 0});
        return b;
    }
    default:
        return solid(rgb(255, 255, 255));
    }
}

bool Brush::is_null_brush() const {
    return d_ && d_->null_brush;
}
ColorRef Brush::color() const {
    return d_ ? d_->color : rgb(255, 255, 255);
}

struct Font::Data {
    LogFont lf;
};

namespace {
// Face names of the stock fonts; qfont_for knows them.
constexpr const char* system_face = "System";
constexpr const char* fixed_face = "Fixedsys";
constexpr const char* device_face = "Device Default";
constexpr const char* printer_face = "Printer Default";
} // namespace

Font Font::from_logfont(const LogFont& lf) {
    Font f;
    f.d_ = std::make_shared<const Data>(Data{lf});
    return f;
}

Font Font::stock(int which) {
    LogFont lf;
    switch (which) {
    case SYSTEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case OEM_FIXED_FONT:
        lf.face_name = fixed_face;
        lf.pitch_and_family = FIXED_PITCH | FF_MODERN;
        lf.weight = FW_NORMAL;
        lf.height = -13;
        break;
    case ANSI_VAR_FONT:
        lf.face_name = "MS Sans Serif";
        lf.pitch_and_family = VARIABLE_PITCH | FF_SWISS;
        lf.weight = FW_NORMAL;
        lf.height = -12;
        break;
    case DEVICE_DEFAULT_FONT:
        lf.face_name = device_face;
        break;
    default:
        lf.face_name = system_face;
        lf.weight = FW_BOLD;
        lf.pitch_and_family = VARIABLE_PITCH | FF_SWISS;
        break;
    }
    return from_logfont(lf);
}

const LogFont& Font::logfont() const {
    static const LogFont none;
    return d_ ? d_->lf : none;
}

Font printer_default_font() {
    LogFont lf;
    lf.face_name = printer_face;
    lf.pitch_and_family = FIXED_PITCH | FF_MODERN;
    lf.weight = FW_NORMAL;
    return Font::from_logfont(lf);
}

namespace {

bool face_is(const std::string& face, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (QString::fromStdString(face).compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The machine's family for a requested face: the common Windows faces map onto the DejaVu
// families; other installed faces are taken as they are.
QString family_for(const LogFont& lf) {
    const std::string& face = lf.face_name;
    if (face_is(face, {"Arial", "Helvetica", "Helv", "MS Sans Serif", "Swiss", "System", "Tahoma",
                       "Verdana"}))
        return QStringLiteral("DejaVu Sans");
    if (face_is(face,
                {"Courier", "Courier New", "Fixedsys", "Terminal", "Modern", "Lucida Console"}))
        return QStringLiteral("DejaVu Sans Mono");
    if (face_is(face, {"Times", "Times New Roman", "Tms Rmn", "MS Serif", "Roman"}))
        return QStringLiteral("DejaVu Serif");
    if (!face.empty() && QFontDatabase::hasFamily(QString::fromStdString(face)))
        return QString::fromStdString(face);
    if ((lf.pitch_and_family & 0x3) == FIXED_PITCH || (lf.pitch_and_family & 0xF0) == FF_MODERN)
        return QStringLiteral("DejaVu Sans Mono");
    if ((lf.pitch_and_family & 0xF0) == FF_ROMAN)
        return QStringLiteral("DejaVu Serif");
    return QStringLiteral("DejaVu Sans");
}

// Cell height (ascent + descent) per pixel of em size, for turning a positive LOGFONT height
// into a pixel size.
double cell_per_em(const QFont& f) {
    QFont probe = f;
    probe.setPixelSize(100);
    QFontMetricsF m(probe);
    double cell = m.ascent() + m.descent();
    return cell > 0 ? cell / 100.0 : 1.17;
}

} // namespace

// The system font is DejaVu Sans bold at 12 pixels with full hinting: at that size its digits
// advance exactly 8 pixels and its space 4, which the right-aligned columns of padded numbers
// need (at 13 pixels the bold digits advance 9 and the space 5).
constexpr int system_font_pixels = 12;
// The printer's default font: 12 points, 50 pixels at 300 dpi; DejaVu Sans Mono advances
// 0.602 em, so 10 characters per inch (30 pixels each).
int printer_font_pixels(int dpi) {
    return static_cast<int>(std::lround(12.0 * dpi / 72.0));
}

QFont qfont_for(const Font& font, bool printer, int printer_dpi) {
    LogFont lf = font.empty() ? Font::stock(SYSTEM_FONT).logfont() : font.logfont();
    if (lf.face_name == system_face && printer)
        lf.face_name = printer_face;
    if (lf.face_name == device_face)
        lf.face_name = printer ? printer_face : system_face;

    QFont f;
    if (lf.face_name == printer_face) {
        f = QFont(QStringLiteral("DejaVu Sans Mono"));
        f.setPixelSize(printer_font_pixels(printer_dpi));
        f.setWeight(QFont::Normal);
        f.setFixedPitch(true);
        f.setKerning(false);
        f.setStyleStrategy(QFont::PreferNoShaping);
        return f;
    }
    if (lf.face_name == system_face) {
        f = QFont(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(system_font_pixels);
        f.setWeight(QFont::Bold);
    } else {
        f = QFont(family_for(lf));
        if ((lf.pitch_and_family & 0x3) == FIXED_PITCH)
            f.setFixedPitch(true);
        int weight = lf.weight <= 0 ? FW_NORMAL : std::clamp(lf.weight, 100, 900);
        f.setWeight(static_cast<QFont::Weight>(weight));
        f.setItalic(lf.italic);
        f.setUnderline(lf.underline);
        f.setStrikeOut(lf.strike_out);
        int px;
        if (lf.height < 0)
            px = -lf.height;
        else if (lf.height > 0)
            px = std::max(1, static_cast<int>(std::lround(lf.height / cell_per_em(f))));
        else
            px = printer ? printer_font_pixels(printer_dpi) : system_font_pixels;
        f.setPixelSize(std::max(1, px));
    }
    // Characters advance one by one, as the system lays text out: no kerning, no ligatures,
    // whole-pixel advances; on the screen without antialiasing.
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setKerning(false);
    f.setStyleStrategy(printer ? QFont::PreferNoShaping
                               : QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferNoShaping));
    return f;
}

// ---------------------------------------------------------------------------------------------
// Bitmaps

Bitmap::Bitmap(int width, int height)
    : d_(std::make_shared<QImage>(std::max(1, width), std::max(1, height), QImage::Format_RGB32)) {
    d_->fill(Qt::white);
}

Bitmap Bitmap::load(int resource_number) {
    QImage img(QStringLiteral(":/bitmaps/%1.png").arg(resource_number));
    if (img.isNull())
        return {};
    return from_image(img);
}

Bitmap Bitmap::from_image(const QImage& image) {
    Bitmap b;
    if (image.hasAlphaChannel()) {
        // Bitmaps have no transparency: what a picture leaves transparent is white.
        auto flat = std::make_shared<QImage>(image.size(), QImage::Format_RGB32);
        flat->fill(Qt::white);
        QPainter p(flat.get());
        p.drawImage(0, 0, image);
        p.end();
        b.d_ = std::move(flat);
    } else {
        b.d_ = std::make_shared<QImage>(image.convertToFormat(QImage::Format_RGB32));
    }
    return b;
}

int Bitmap::width() const {
    return d_ ? d_->width() : 0;
}
int Bitmap::height() const {
    return d_ ? d_->height() : 0;
}
QImage* Bitmap::image() const {
    return d_.get();
}

// ---------------------------------------------------------------------------------------------
// The context

void DeviceContext::Impl::apply_origin() {
    if (painter)
        painter->setTransform(QTransform::fromTranslate(org.x, org.y) * base_transform);
}

const QFont& DeviceContext::Impl::resolved_font() {
    if (!qfont)
        qfont = qfont_for(font, is_printer(), dpi);
    return *qfont;
}

const QFontMetrics& DeviceContext::Impl::font_metrics() {
    if (!metrics) {
        if (device)
            metrics.emplace(resolved_font(), device);
        else
            metrics.emplace(resolved_font());
    }
    return *metrics;
}

void DeviceContext::Impl::attach(QPainter* p) {
    painter = p;
    if (painter) {
        base_transform = painter->transform();
        painter->setRenderHint(QPainter::Antialiasing, false);
        apply_origin();
    }
}

void DeviceContext::Impl::detach() {
    painter = nullptr;
}

DeviceContext::DeviceContext(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {
    if (d_->font.empty())
        d_->font = d_->default_font.empty() ? Font::stock(SYSTEM_FONT) : d_->default_font;
    if (d_->pen.empty())
        d_->pen = Pen::stock(BLACK_PEN);
    if (d_->brush.empty())
        d_->brush = Brush::stock(WHITE_BRUSH);
}

namespace {
std::unique_ptr<DeviceContext::Impl> image_impl(QImage& image) {
    auto d = std::make_unique<DeviceContext::Impl>();
    d->kind = DeviceContext::Impl::Kind::image;
    d->image = &image;
    d->device = &image;
    d->own_painter = std::make_unique<QPainter>(&image);
    d->attach(d->own_painter.get());
    return d;
}

std::unique_ptr<DeviceContext::Impl> painter_impl(QPainter& painter, QPaintDevice& device) {
    auto d = std::make_unique<DeviceContext::Impl>();
    d->kind = DeviceContext::Impl::Kind::painter;
    d->device = &device;
    d->image = dynamic_cast<QImage*>(&device);
    painter.save();
    d->attach(&painter);
    return d;
}
} // namespace

DeviceContext::DeviceContext(QImage& image) : DeviceContext(image_impl(image)) {}

DeviceContext::DeviceContext(QPainter& painter, QPaintDevice& device)
    : DeviceContext(painter_impl(painter, device)) {}

DeviceContext::~DeviceContext() {
    if (d_->kind == Impl::Kind::painter && d_->painter)
        d_->painter->restore();
    if (d_->own_painter && d_->own_painter->isActive())
        d_->own_painter->end();
}

std::unique_ptr<DeviceContext> DeviceContext::info_for(QWidget* widget) {
    auto d = std::make_unique<Impl>();
    d->kind = Impl::Kind::info;
    d->device = widget;
    return std::unique_ptr<DeviceContext>(new DeviceContext(std::move(d)));
}

std::unique_ptr<DeviceContext> DeviceContext::create_compatible() const {
    auto d = std::make_unique<Impl>();
    d->kind = Impl::Kind::memory;
    d->dpi = d_->dpi;
    d->default_font = d_->is_printer() ? printer_default_font() : Font::stock(SYSTEM_FONT);
    auto dc = std::unique_ptr<DeviceContext>(new DeviceContext(std::move(d)));
    dc->select_object(Bitmap(1, 1));
    return dc;
}

QPainter* DeviceContext::painter() const {
    return d_->painter;
}

// ---- Attributes

ColorRef DeviceContext::set_text_color(ColorRef c) {
    return std::exchange(d_->text, c);
}
ColorRef DeviceContext::text_color() const {
    return d_->text;
}
ColorRef DeviceContext::set_bk_color(ColorRef c) {
    return std::exchange(d_->bk, c);
}
ColorRef DeviceContext::bk_color() const {
    return d_->bk;
}
int DeviceContext::set_bk_mode(int mode) {
    return std::exchange(d_->bk_mode, mode);
}
int DeviceContext::bk_mode() const {
    return d_->bk_mode;
}
int DeviceContext::set_map_mode(int mode) {
    return std::exchange(d_->map_mode, mode);
}
int DeviceContext::map_mode() const {
    return d_->map_mode;
}

Point DeviceContext::set_viewport_org(int x, int y) {
    Point old = d_->org;
    d_->org = {x, y};
    d_->apply_origin();
    return old;
}

Point DeviceContext::viewport_org() const {
    return d_->org;
}

Point DeviceContext::offset_viewport_org(int dx, int dy) {
    return set_viewport_org(d_->org.x + dx, d_->org.y + dy);
}

// ---- Objects

Pen DeviceContext::select_object(const Pen& pen) {
    if (pen.empty())
        return {};
    return std::exchange(d_->pen, pen);
}

Brush DeviceContext::select_object(const Brush& brush) {
    if (brush.empty())
        return {};
    return std::exchange(d_->brush, brush);
}

Font DeviceContext::select_object(const Font& font) {
    if (font.empty())
        return {};
    d_->qfont.reset();
    d_->metrics.reset();
    return std::exchange(d_->font, font);
}

Bitmap DeviceContext::select_object(const Bitmap& bitmap) {
    if (d_->kind != Impl::Kind::memory || bitmap.empty())
        return {};
    if (d_->own_painter && d_->own_painter->isActive())
        d_->own_painter->end();
    Bitmap old = std::exchange(d_->bitmap, bitmap);
    d_->image = bitmap.image();
    d_->device = d_->image;
    d_->metrics.reset();
    d_->own_painter = std::make_unique<QPainter>(d_->image);
    d_->base_transform = QTransform();
    d_->attach(d_->own_painter.get());
    return old;
}

Pen DeviceContext::current_pen() const {
    return d_->pen;
}
Brush DeviceContext::current_brush() const {
    return d_->brush;
}
Font DeviceContext::current_font() const {
    return d_->font;
}

// ---- Drawing

namespace {

bool pen_draws(const Pen& pen) {
    return pen.style() != PS_NULL;
}

// The pixels of a line from a to b without b itself, as the raster rule walks it.
std::vector<QPoint> line_pixels(int x1, int y1, int x2, int y2) {
    std::vector<QPoint> pts;
    int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx - dy;
    int x = x1, y = y1;
    pts.reserve(static_cast<std::size_t>(std::max(dx, dy)));
    while (x != x2 || y != y2) {
        pts.emplace_back(x, y);
        int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
    return pts;
}

QPen qpen(const Pen& pen) {
    if (!pen_draws(pen))
        return QPen(Qt::NoPen);
    QPen p(qcolor(pen.color()));
    p.setWidth(std::max(1, pen.width()));
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    if (pen.style() == PS_DASH)
        p.setStyle(Qt::DashLine);
    else if (pen.style() == PS_DOT)
        p.setStyle(Qt::DotLine);
    return p;
}

QBrush qbrush(const Brush& brush) {
    if (brush.empty() || brush.is_null_brush())
        return QBrush(Qt::NoBrush);
    return QBrush(qcolor(brush.color()));
}

void normalise(int& l, int& t, int& r, int& b) {
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
}

} // namespace

Point DeviceContext::move_to(int x, int y) {
    return std::exchange(d_->pos, Point{x, y});
}

Point DeviceContext::current_position() const {
    return d_->pos;
}

void DeviceContext::line_to(int x, int y) {
    Point from = std::exchange(d_->pos, Point{x, y});
    QPainter* p = d_->painter;
    if (!p || !pen_draws(d_->pen) || (from.x == x && from.y == y))
        return;
    QColor c = qcolor(d_->pen.color());
    bool thin_solid = d_->pen.width() <= 1 && d_->pen.style() == PS_SOLID;
    if (thin_solid && from.y == y) {
        int x0 = from.x < x ? from.x : x + 1;
        p->fillRect(QRect(x0, y, std::abs(x - from.x), 1), c);
    } else if (thin_solid && from.x == x) {
        int y0 = from.y < y ? from.y : y + 1;
        p->fillRect(QRect(x, y0, 1, std::abs(y - from.y)), c);
    } else if (thin_solid && !d_->is_printer()) {
        std::vector<QPoint> pts = line_pixels(from.x, from.y, x, y);
        p->save();
        p->setPen(QPen(c, 1));
        p->drawPoints(pts.data(), static_cast<int>(pts.size()));
        p->restore();
    } else {
        p->save();
        p->setPen(qpen(d_->pen));
        p->drawLine(from.x, from.y, x, y);
        p->restore();
    }
}

void DeviceContext::rectangle(int l, int t, int r, int b) {
    QPainter* p = d_->painter;
    if (!p)
        return;
    normalise(l, t, r, b);
    if (r - l < 1 || b - t < 1)
        return;
    bool outline = pen_draws(d_->pen);
    QBrush fill = qbrush(d_->brush);
    if (!outline) {
        // Without a pen the filled area is one pixel smaller on the right and bottom.
        if (fill.style() != Qt::NoBrush && r - l > 1 && b - t > 1)
            p->fillRect(QRect(l, t, r - l - 1, b - t - 1), fill);
        return;
    }
    int w = std::max(1, d_->pen.width());
    if (fill.style() != Qt::NoBrush && r - l > 2 * w && b - t > 2 * w)
        p->fillRect(QRect(l + w, t + w, r - l - 2 * w, b - t - 2 * w), fill);
    QColor c = qcolor(d_->pen.color());
    int ww = std::min(w, r - l), hw = std::min(w, b - t);
    p->fillRect(QRect(l, t, r - l, hw), c);
    p->fillRect(QRect(l, b - hw, r - l, hw), c);
    p->fillRect(QRect(l, t, ww, b - t), c);
    p->fillRect(QRect(r - ww, t, ww, b - t), c);
}

namespace {

// The box of an ellipse drawn with right and bottom outside: Qt outlines a rectangle of
// width w over w + 1 pixels, so the box shrinks by one.
QRect ellipse_box(int l, int t, int r, int b) {
    return QRect(l, t, r - l - 1, b - t - 1);
}

// The angle of the ray through (x, y) from the box's centre, in Qt's sixteenths of a degree,
// counter-clockwise from three o'clock on the screen, on the ellipse's parameter.
double ray_angle(const QRect& box, int x, int y) {
    double cx = box.x() + box.width() / 2.0;
    double cy = box.y() + box.height() / 2.0;
    double a = std::max(box.width() / 2.0, 0.5);
    double b = std::max(box.height() / 2.0, 0.5);
    double dx = x - cx, dy = y - cy;
    if (dx == 0 && dy == 0)
        return 0;
    return std::atan2(-dy / b, dx / a) * 180.0 / std::numbers::pi;
}

// Start and span (sixteenths) from the first ray counter-clockwise to the second; coinciding
// rays give the full turn.
std::pair<int, int> arc_angles(const QRect& box, int x1, int y1, int x2, int y2) {
    double start = ray_angle(box, x1, y1);
    double end = ray_angle(box, x2, y2);
    double span = std::fmod(end - start, 360.0);
    if (span < 0)
        span += 360.0;
    int s16 = static_cast<int>(std::lround(start * 16));
    int span16 = static_cast<int>(std::lround(span * 16));
    if (span16 <= 0)
        span16 = 360 * 16;
    return {s16, span16};
}

} // namespace

void DeviceContext::ellipse(int l, int t, int r, int b) {
    QPainter* p = d_->painter;
    if (!p)
        return;
    normalise(l, t, r, b);
    if (r - l < 1 || b - t < 1)
        return;
    p->save();
    p->setPen(qpen(d_->pen));
    p->setBrush(qbrush(d_->brush));
    p->drawEllipse(ellipse_box(l, t, r, b));
    p->restore();
}

void DeviceContext::pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    QPainter* p = d_->painter;
    if (!p)
        return;
    normalise(l, t, r, b);
    if (r - l < 1 || b - t < 1)
        return;
    QRect box = ellipse_box(l, t, r, b);
    auto [start, span] = arc_angles(box, x1, y1, x2, y2);
    p->save();
    p->setPen(qpen(d_->pen));
    p->setBrush(qbrush(d_->brush));
    p->drawPie(box, start, span);
    p->restore();
}

void DeviceContext::chord(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    QPainter* p = d_->painter;
    if (!p)
        return;
    normalise(l, t, r, b);
    if (r - l < 1 || b - t < 1)
        return;
    QRect box = ellipse_box(l, t, r, b);
    auto [start, span] = arc_angles(box, x1, y1, x2, y2);
    p->save();
    p->setPen(qpen(d_->pen));
    p->setBrush(qbrush(d_->brush));
    if (span >= 360 * 16)
        p->drawEllipse(box);
    else
        p->drawChord(box, start, span);
    p->restore();
}

void DeviceContext::arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    QPainter* p = d_->painter;
    if (!p || !pen_draws(d_->pen))
        return;
    normalise(l, t, r, b);
    if (r - l < 1 || b - t < 1)
        return;
    QRect box = ellipse_box(l, t, r, b);
    auto [start, span] = arc_angles(box, x1, y1, x2, y2);
    p->save();
    p->setPen(qpen(d_->pen));
    p->drawArc(box, start, span);
    p->restore();
}

void DeviceContext::fill_rect(const Rect& r, const Brush& brush) {
    QPainter* p = d_->painter;
    if (!p || r.empty())
        return;
    QBrush fill = qbrush(brush);
    if (fill.style() == Qt::NoBrush)
        return;
    p->fillRect(QRect(r.left, r.top, r.width(), r.height()), fill);
}

void DeviceContext::set_pixel(int x, int y, ColorRef c) {
    if (d_->painter)
        d_->painter->fillRect(QRect(x, y, 1, 1), qcolor(c));
}

ColorRef DeviceContext::get_pixel(int x, int y) const {
    if (!d_->image)
        return 0;
    int dx = x + d_->org.x, dy = y + d_->org.y;
    if (!d_->image->rect().contains(dx, dy))
        return 0;
    QRgb px = d_->image->pixel(dx, dy);
    return rgb(qRed(px), qGreen(px), qBlue(px));
}

void DeviceContext::text_out(int x, int y, std::string_view cp437_text) {
    QPainter* p = d_->painter;
    if (!p || cp437_text.empty())
        return;
    QString s = QString::fromStdString(utf8_from_cp437(cp437_text));
    const QFontMetrics& m = d_->font_metrics();
    if (d_->bk_mode == OPAQUE)
        p->fillRect(QRect(x, y, m.horizontalAdvance(s), m.height()), qcolor(d_->bk));
    p->save();
    p->setFont(d_->resolved_font());
    p->setPen(qcolor(d_->text));
    p->drawText(QPoint(x, y + m.ascent()), s);
    p->restore();
}

void DeviceContext::bit_blt(int x, int y, int width, int height, const DeviceContext& source,
                            int src_x, int src_y, std::uint32_t rop) {
    (void)rop;
    QPainter* p = d_->painter;
    const QImage* src = source.d_->image;
    if (!p || !src || width <= 0 || height <= 0)
        return;
    // The raster engine draws straight into the image, so a source that is being painted on
    // can be read as it is.
    QRect from(src_x + source.d_->org.x, src_y + source.d_->org.y, width, height);
    p->drawImage(QRect(x, y, width, height), *src, from);
}

// ---- Measuring

TextMetrics DeviceContext::get_text_metrics() const {
    const QFontMetrics& m = d_->font_metrics();
    const QFont& f = d_->resolved_font();
    TextMetrics tm;
    tm.tmAscent = m.ascent();
    tm.tmDescent = m.descent();
    tm.tmHeight = m.ascent() + m.descent();
    int em = f.pixelSize() > 0 ? f.pixelSize() : tm.tmHeight;
    tm.tmInternalLeading = std::max(0, tm.tmHeight - em);
    tm.tmExternalLeading = std::max(0, m.leading());
    // As the system reports it: the width of "x" (the pitch, for a fixed-pitch font).
    tm.tmAveCharWidth = m.horizontalAdvance(QLatin1Char('x'));
    tm.tmMaxCharWidth = m.maxWidth();
    tm.tmWeight = f.weight();
    tm.tmPitchAndFamily = f.fixedPitch() ? 0 : 1;
    return tm;
}

Size DeviceContext::get_text_extent(std::string_view cp437_text) const {
    const QFontMetrics& m = d_->font_metrics();
    QString s = QString::fromStdString(utf8_from_cp437(cp437_text));
    return {m.horizontalAdvance(s), m.ascent() + m.descent()};
}

int DeviceContext::get_device_caps(int index) const {
    bool printer = d_->is_printer();
    int dpi = printer ? d_->dpi : 96;
    // Printers report their page, images and bitmaps their size, windows the screen.
    int w = 0, h = 0;
    if ((printer || d_->image) && d_->device) {
        w = d_->device->width();
        h = d_->device->height();
    } else {
        w = get_system_metrics(SM_CXSCREEN);
        h = get_system_metrics(SM_CYSCREEN);
    }
    switch (index) {
    case TECHNOLOGY:
        return printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZSIZE:
        return static_cast<int>(std::lround(w * 25.4 / dpi));
    case VERTSIZE:
        return static_cast<int>(std::lround(h * 25.4 / dpi));
    case HORZRES:
        return w;
    case VERTRES:
        return h;
    case BITSPIXEL:
        return printer ? 1 : 24;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return printer ? 2 : 16;
    case RASTERCAPS:
        return 0x0001; // can copy bitmaps
    case LOGPIXELSX:
    case LOGPIXELSY:
        return dpi;
    default:
        return 0;
    }
}

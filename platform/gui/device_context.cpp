// The context itself: the kinds of surface it draws on, its state and the objects selected
// into it, memory contexts and the copies between surfaces.
#include "platform/gui/device_context.h"

#include "platform/gui/device_context_impl.h"

#include <QPaintDevice>
#include <QWidget>

#include <algorithm>
#include <utility>

QColor qcolor_of(ColorRef c) {
    c = resolve_color(c);
    return QColor(get_r_value(c), get_g_value(c), get_b_value(c));
}

// Rebuilds the painter's whole transform from the stored mode, extents and origin, so repeated
// calls do not accumulate. Without a painter the values just stay stored until attach applies
// them.
void DeviceContext::Impl::apply_origin() {
    if (!painter)
        return;
    QTransform units;
    if (map_mode == MM_ISOTROPIC) {
        // The smaller ratio serves both axes, which keeps shapes undistorted: a window of 1000 ×
        // 1000 on a viewport of 500 × 300 gives 0.3, so logical x 100 lies 30 device units from
        // the origin. The extent setters refuse zero, so the division is sound.
        const double k = std::min(static_cast<double>(viewport_ext.cx) / window_ext.cx,
                                  static_cast<double>(viewport_ext.cy) / window_ext.cy);
        units = QTransform::fromScale(k, k);
    }
    // QTransform applies the left factor first: scale, then move by the origin, then the transform
    // the painter came with. The origin is therefore in device units and is not scaled.
    painter->setTransform(units * QTransform::fromTranslate(org.x, org.y) * base_transform);
}

void DeviceContext::Impl::attach(QPainter* p) {
    painter = p;
    if (painter) {
        // Read before apply_origin replaces it. A widget's painter may already carry an offset,
        // and drawing has to stay relative to that.
        base_transform = painter->transform();
        painter->setRenderHint(QPainter::Antialiasing, false);
        apply_origin();
    }
}

void DeviceContext::Impl::detach() {
    painter = nullptr;
}

DeviceContext::DeviceContext(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {
    // Relies on default_font being filled in before construction; the factories set up the Impl
    // first for this reason.
    if (d_->font.empty())
        d_->font = d_->default_font.empty() ? Font::stock(SYSTEM_FONT) : d_->default_font;
    if (d_->brush.empty())
        d_->brush = Brush::stock(WHITE_BRUSH);
}

namespace {
// The context refers to the caller's image without copying it, so the image must outlive the
// context, whose own painter stays active on it.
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
    // Null when the device is not an image, such as a widget: get_pixel then gives 0 and bit_blt
    // cannot use this context as a source.
    d->image = dynamic_cast<QImage*>(&device);
    // The state is saved before attach changes the transform and the render hint, so that the
    // caller gets its painter back as it was.
    d->saved_state.emplace(painter);
    d->attach(&painter);
    return d;
}
} // namespace

DeviceContext::DeviceContext(QImage& image) : DeviceContext(image_impl(image)) {}

DeviceContext::DeviceContext(QPainter& painter, QPaintDevice& device)
    : DeviceContext(painter_impl(painter, device)) {}

DeviceContext::~DeviceContext() {
    // The borrowed painter is restored first, while it is still active. A painter of the context's
    // own is ended explicitly, before the members holding its surface are destroyed.
    d_->saved_state.reset();
    if (d_->own_painter && d_->own_painter->isActive())
        d_->own_painter->end();
}

// No painter is ever attached here, so attributes can be set and read but bit_blt returns at once.
std::unique_ptr<DeviceContext> DeviceContext::info_for(QWidget* widget) {
    auto d = std::make_unique<Impl>();
    d->kind = Impl::Kind::info;
    d->device = widget;
    return std::unique_ptr<DeviceContext>(new DeviceContext(std::move(d)));
}

// Starts without a painter. Attributes set between parts are only stored, and the next
// PainterBinding brings the origin and scale to its painter through attach.
std::unique_ptr<DeviceContext> DeviceContext::for_parts_of(QPaintDevice& device) {
    auto d = std::make_unique<Impl>();
    d->kind = Impl::Kind::painter;
    d->device = &device;
    d->image = dynamic_cast<QImage*>(&device);
    return std::unique_ptr<DeviceContext>(new DeviceContext(std::move(d)));
}

// saved_ is initialized before the body runs, so it captures the painter's state before attach
// alters it.
PainterBinding::PainterBinding(DeviceContext& dc, QPainter& painter) : dc_(dc), saved_(painter) {
    dc_.d_->attach(&painter);
}

PainterBinding::~PainterBinding() {
    // The context lets go of the painter first; saved_ is destroyed after this body and then
    // restores the painter's state.
    dc_.d_->detach();
}

std::unique_ptr<DeviceContext> DeviceContext::create_compatible() const {
    auto d = std::make_unique<Impl>();
    d->kind = Impl::Kind::memory;
    d->dpi = d_->dpi;
    d->default_font = d_->is_printer() ? printer_default_font() : Font::stock(SYSTEM_FONT);
    auto dc = std::unique_ptr<DeviceContext>(new DeviceContext(std::move(d)));
    // The bitmap gives the new context a painter, so drawing works from the start. It needs the
    // kind set to memory above, since select_object refuses a bitmap otherwise.
    dc->select_object(Bitmap(1, 1));
    return dc;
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
    const int old = std::exchange(d_->map_mode, mode);
    d_->apply_origin();
    return old;
}

Size DeviceContext::set_window_ext(int cx, int cy) {
    const Size old = d_->window_ext;
    // Zero or negative extents are ignored because apply_origin divides by these values. The
    // return value is the extent in force before the call in either case.
    if (cx > 0 && cy > 0) {
        d_->window_ext = {cx, cy};
        d_->apply_origin();
    }
    return old;
}

Size DeviceContext::set_viewport_ext(int cx, int cy) {
    const Size old = d_->viewport_ext;
    if (cx > 0 && cy > 0) {
        d_->viewport_ext = {cx, cy};
        d_->apply_origin();
    }
    return old;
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

int DeviceContext::get_device_caps(int index) const {
    if (index != LOGPIXELSY)
        return 0;
    // Anything that is not a printer reports 96, whatever the density of the widget's real screen.
    return d_->is_printer() ? d_->dpi : 96;
}

// ---- Objects

Brush DeviceContext::select_object(const Brush& brush) {
    // An empty object leaves the current one selected and returns an empty one. Passing that
    // result back later is thus harmless.
    if (brush.empty())
        return {};
    return std::exchange(d_->brush, brush);
}

Font DeviceContext::select_object(const Font& font) {
    if (font.empty())
        return {};
    // Both were held for the outgoing font; keeping them would lay out and measure text with the
    // wrong one.
    d_->qfont.reset();
    d_->metrics.reset();
    return std::exchange(d_->font, font);
}

Bitmap DeviceContext::select_object(const Bitmap& bitmap) {
    if (d_->kind != Impl::Kind::memory || bitmap.empty())
        return {};
    // The old painter must end before its bitmap is replaced: the image may go with the last
    // reference, and an image accepts only one active painter, which matters when the same bitmap
    // is selected again.
    if (d_->own_painter && d_->own_painter->isActive())
        d_->own_painter->end();
    Bitmap old = std::exchange(d_->bitmap, bitmap);
    d_->image = bitmap.image();
    d_->device = d_->image;
    d_->metrics.reset();
    d_->own_painter = std::make_unique<QPainter>(d_->image);
    // The new painter starts without a transform; attach then applies the current origin and
    // scale, which therefore survive a change of bitmap.
    d_->base_transform = QTransform();
    d_->attach(d_->own_painter.get());
    return old;
}

Brush DeviceContext::current_brush() const {
    return d_->brush;
}
Font DeviceContext::current_font() const {
    return d_->font;
}

// ---- Pixels of images and memory bitmaps

ColorRef DeviceContext::get_pixel(int x, int y) const {
    if (!d_->image)
        return 0;
    // Reading bypasses the painter, so the origin is added by hand: with origin (10, 5), the point
    // (2, 3) reads pixel (12, 8). Outside the image the result is 0, the same value as a black
    // pixel.
    int dx = x + d_->org.x, dy = y + d_->org.y;
    if (!d_->image->rect().contains(dx, dy))
        return 0;
    QRgb px = d_->image->pixel(dx, dy);
    return rgb(qRed(px), qGreen(px), qBlue(px));
}

void DeviceContext::bit_blt(int x, int y, int width, int height, const DeviceContext& source,
                            int src_x, int src_y, std::uint32_t rop) {
    (void)rop;
    QPainter* p = d_->painter;
    const QImage* src = source.d_->image;
    // An empty block, a source without an image or a target without a painter copies nothing.
    if (!p || !src || width <= 0 || height <= 0)
        return;
    // The raster engine draws straight into the image, so a source that is being painted on
    // can be read as it is.
    QRect from(src_x + source.d_->org.x, src_y + source.d_->org.y, width, height);
    // The target position goes through the painter's transform, whereas the source rectangle had
    // its origin added above because it addresses raw image pixels.
    p->drawImage(QRect(x, y, width, height), *src, from);
}

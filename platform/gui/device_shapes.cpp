// Shapes on a device context: lines, rectangles, pies and chords in the outline of one black
// pixel, and fills with a brush.
#include "platform/gui/device_context.h"
#include "platform/gui/device_context_impl.h"
#include "platform/gui/painter_state.h"

#include <QPen>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// The pen every outline is drawn with: one black pixel.
QPen outline_pen() {
    QPen p(QColor(0, 0, 0));
    p.setWidth(1);
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

QBrush qbrush(const Brush& brush) {
    if (brush.empty() || brush.is_null_brush())
        return QBrush(Qt::NoBrush);
    return QBrush(qcolor_of(brush.color()));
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

void normalise(int& l, int& t, int& r, int& b) {
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
}

// The box of an ellipse drawn with right and bottom outside: Qt outlines a rectangle of
// width w over w + 1 pixels, so the box shrinks by one.
QRect ellipse_box(int l, int t, int r, int b) {
    return QRect(l, t, r - l - 1, b - t - 1);
}

// The angle of the ray through (x, y) from the box's centre, in degrees counter-clockwise
// from three o'clock on the screen, on the ellipse's parameter.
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

// Start and span (Qt's sixteenths of a degree) from the first ray counter-clockwise to the
// second; coinciding rays give the full turn.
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

Point DeviceContext::move_to(int x, int y) {
    return std::exchange(d_->pos, Point{x, y});
}

void DeviceContext::line_to(int x, int y) {
    Point from = std::exchange(d_->pos, Point{x, y});
    QPainter* p = d_->painter;
    if (!p || (from.x == x && from.y == y))
        return;
    const QColor black(0, 0, 0);
    if (from.y == y) {
        int x0 = from.x < x ? from.x : x + 1;
        p->fillRect(QRect(x0, y, std::abs(x - from.x), 1), black);
    } else if (from.x == x) {
        int y0 = from.y < y ? from.y : y + 1;
        p->fillRect(QRect(x, y0, 1, std::abs(y - from.y)), black);
    } else if (!d_->is_printer()) {
        std::vector<QPoint> pts = line_pixels(from.x, from.y, x, y);
        const PainterStateGuard saved(*p);
        p->setPen(QPen(black, 1));
        p->drawPoints(pts.data(), static_cast<int>(pts.size()));
    } else {
        // On paper the line goes out as one stroke, not as a walk of device pixels.
        const PainterStateGuard saved(*p);
        p->setPen(outline_pen());
        p->drawLine(from.x, from.y, x, y);
    }
}

void DeviceContext::rectangle(int l, int t, int r, int b) {
    QPainter* p = d_->painter;
    if (!p)
        return;
    normalise(l, t, r, b);
    if (r - l < 1 || b - t < 1)
        return;
    QBrush fill = qbrush(d_->brush);
    if (fill.style() != Qt::NoBrush && r - l > 2 && b - t > 2)
        p->fillRect(QRect(l + 1, t + 1, r - l - 2, b - t - 2), fill);
    const QColor black(0, 0, 0);
    p->fillRect(QRect(l, t, r - l, 1), black);
    p->fillRect(QRect(l, b - 1, r - l, 1), black);
    p->fillRect(QRect(l, t, 1, b - t), black);
    p->fillRect(QRect(r - 1, t, 1, b - t), black);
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
    const PainterStateGuard saved(*p);
    p->setPen(outline_pen());
    p->setBrush(qbrush(d_->brush));
    p->drawPie(box, start, span);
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
    const PainterStateGuard saved(*p);
    p->setPen(outline_pen());
    p->setBrush(qbrush(d_->brush));
    if (span >= 360 * 16)
        p->drawEllipse(box);
    else
        p->drawChord(box, start, span);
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

/*
 * Turns a shaded map into a bitmap once and then copies that bitmap to a device context at each
 * drawing, with the selection's outline laid over it, so that a new selection needs no new
 * shading.
 */
#include "views/spacemap/space_map_drawing.h"

#include <QImage>

#include <algorithm>
#include <cstring>

Bitmap space_map_bitmap(const RgbImage& image) {
    Bitmap bitmap(image.width, image.height);
    QImage* pixels = bitmap.image();
    if (image.width <= 0 || image.height <= 0 || pixels == nullptr) {
        return bitmap;
    }
    const size_t row_bytes = static_cast<size_t>(image.width) * sizeof(uint32_t);
    for (int y = 0; y < image.height; ++y) {
        // Each row goes to the address the QImage gives for that line, so the two buffers need not
        // share a row stride.
        std::memcpy(pixels->scanLine(y), image.pixels.data() + static_cast<size_t>(y) * image.width,
                    row_bytes);
    }
    return bitmap;
}

namespace {

void frame_rect(DeviceContext& dc, const PixelRect& r, const Brush& brush) {
    if (r.empty()) {
        return;
    }
    dc.fill_rect({r.left, r.top, r.right, r.top + 1}, brush);
    // Right and bottom lie just outside the rectangle: with bottom 20 the last line is row 19.
    dc.fill_rect({r.left, r.bottom - 1, r.right, r.bottom}, brush);
    dc.fill_rect({r.left, r.top, r.left + 1, r.bottom}, brush);
    dc.fill_rect({r.right - 1, r.top, r.right, r.bottom}, brush);
}

} // namespace

void draw_space_map(DeviceContext& dc, int x, int y, const Bitmap& map, const SpaceBox* selected) {
    if (!map.empty()) {
        auto memory = dc.create_compatible();
        memory->select_object(map);
        dc.bit_blt(x, y, map.width(), map.height(), *memory, 0, 0);
    }
    if (selected == nullptr) {
        return;
    }
    PixelRect r = pixels_of(selected->rect);
    r.left += x;
    r.right += x;
    r.top += y;
    r.bottom += y;
    frame_rect(dc, r, Brush::solid(rgb(0, 0, 0)));
    // For a box 2 pixels wide this is empty, and frame_rect then draws no white line.
    const PixelRect inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    frame_rect(dc, inner, Brush::solid(rgb(255, 255, 255)));
}

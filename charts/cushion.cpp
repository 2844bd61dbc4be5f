/*
 * Paints a laid-out map as shaded cushions. The light is brought to length 1 and one gain is
 * worked out for the whole picture; then each tile is clipped to the image and lit from the slopes
 * of its own surface. Tiles are painted in layout order, so where two overlap the later one stays.
 */
#include "charts/cushion.h"

#include "charts/space_colours.h"

#include <algorithm>
#include <cmath>

void shade_space_map(const SpaceLayout& layout, RgbImage& image, const CushionLight& light) {
    image.width = layout.width;
    image.height = layout.height;
    // Filled before the light is checked, so a light of length 0 leaves a plain background and no
    // old pixels.
    image.pixels.assign(static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height),
                        space_background);
    const double length = std::sqrt(light.x * light.x + light.y * light.y + light.z * light.z);
    if (length <= 0) {
        return;
    }
    const double lx = light.x / length;
    const double ly = light.y / length;
    const double lz = light.z / length;
    // A flat tile faces straight out of the picture: it shows its colour as it is.
    const double flat = light.ambient + light.diffuse * std::max(lz, 0.0);
    // With the default light lz is about 0.976, so flat is about 0.983 and the gain about 1.017.
    const double gain = flat > 0 ? 1 / flat : 1;
    std::vector<double> nx_of; // the normal's x for each column of a tile
    for (const SpaceTile& tile : layout.tiles) {
        PixelRect p = pixels_of(tile.rect);
        p.left = std::max(p.left, 0);
        p.top = std::max(p.top, 0);
        p.right = std::min(p.right, layout.width);
        p.bottom = std::min(p.bottom, layout.height);
        if (p.empty()) {
            continue;
        }
        const uint32_t base = chart_rgb[static_cast<size_t>(tile.colour) % chart_rgb.size()];
        const double r = (base >> 16) & 0xFF;
        const double g = (base >> 8) & 0xFF;
        const double b = base & 0xFF;
        const Cushion& c = tile.cushion;
        nx_of.resize(static_cast<size_t>(p.right - p.left));
        for (int x = p.left; x < p.right; ++x) {
            const double cx = x + 0.5; // the pixel's centre
            // The normal is (-dz/dx, -dz/dy, 1) of a surface quadratic in x and y; its x part
            // depends on the column alone, so one row of values serves the whole tile.
            nx_of[static_cast<size_t>(x - p.left)] = -(2 * c.x2 * cx + c.x1);
        }
        for (int y = p.top; y < p.bottom; ++y) {
            const double cy = y + 0.5;
            const double ny = -(2 * c.y2 * cy + c.y1);
            const double ny_light = ny * ly + lz;
            const double ny_square = ny * ny + 1;
            uint32_t* row = image.pixels.data() + static_cast<size_t>(y) * image.width;
            for (int x = p.left; x < p.right; ++x) {
                const double nx = nx_of[static_cast<size_t>(x - p.left)];
                const double cosine = (nx * lx + ny_light) / std::sqrt(nx * nx + ny_square);
                const double lit = (light.ambient + light.diffuse * std::max(cosine, 0.0)) * gain;
                const auto channel = [lit](double v) {
                    // Slopes facing the light can exceed the flat brightness; the clamp keeps a
                    // channel from spilling into its neighbour, and 0.5 makes the cast round.
                    return static_cast<uint32_t>(std::clamp(v * lit + 0.5, 0.0, 255.0));
                };
                row[x] = 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
            }
        }
    }
}

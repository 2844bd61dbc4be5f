#pragma once

#include "charts/space_layout.h"

#include <cstdint>
#include <vector>

/// A picture of plain pixels, 0xFFRRGGBB each, rows from the top, no padding (the layout of
/// QImage::Format_RGB32).
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

/// The light on the cushions: a direction towards the light (x right, y down, z out of the
/// picture; it need not be of length 1) and how much of a tile's colour the ambient light and
/// the light from that direction give.
struct CushionLight {
    double x = -1;
    double y = -2;
    double z = 10;
    double ambient = 0.3;
    double diffuse = 0.7;
};

/// The background of the parts of a map that no tile covers (a drive of no bytes).
inline constexpr uint32_t space_background = 0xFFFFFFFF;

/// Draws the layout's tiles into image (made layout.width × layout.height): each pixel in its
/// tile's chart colour times ambient + diffuse × the cosine between the light and the normal
/// of the tile's cushion there, over the same for a flat tile (so a flat tile shows its colour
/// itself), so each tile is lit at its upper left, dark at its lower right,
/// and the nesting shows without borders. Pixels that no tile covers are space_background.
void shade_space_map(const SpaceLayout& layout, RgbImage& image, const CushionLight& light = {});

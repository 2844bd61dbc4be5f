#pragma once

#include <array>
#include <cstdint>

/// The 16 solid colours of the charts as 0xRRGGBB, for drawing without the GUI library: the
/// same entries, in the same order, as the views' chart colours (views/common/chart_colours.h).
inline constexpr std::array<uint32_t, 16> chart_rgb = {
    0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFFFF00, 0xFF00FF,
    0x000088, 0x008800, 0x880000, 0x008888, 0x888800, 0x880088, 0x448844, 0x884488,
};

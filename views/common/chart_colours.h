#pragma once

#include "platform/gui/gdi_types.h"

#include <array>

/// The 16 solid colours of the charts. The pie gives row i entry (i + 2) mod 16,
/// so its rows run from blue to light purple and end with black and white; the
/// bar graph gives bar i entry i mod 16 and uses entry 0 for 1-pixel bars.
inline constexpr std::array<ColorRef, 16> chart_colours = {
    rgb(0, 0, 0),     rgb(255, 255, 255), rgb(0, 0, 255),   rgb(0, 255, 0),
    rgb(255, 0, 0),   rgb(0, 255, 255),   rgb(255, 255, 0), rgb(255, 0, 255),
    rgb(0, 0, 136),   rgb(0, 136, 0),     rgb(136, 0, 0),   rgb(0, 136, 136),
    rgb(136, 136, 0), rgb(136, 0, 136),   rgb(68, 136, 68), rgb(136, 68, 136),
};

/*
 * Turns colour references into explicit colours and answers colour and metric queries from fixed
 * values, so the results do not follow the desktop's settings.
 */
#include "platform/gui/gdi_types.h"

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

} // namespace

ColorRef resolve_color(ColorRef c) {
    // A top byte of 0x01 marks a palette reference with its index in the low 16 bits: 0x0100000D
    // gives entry 13, (255, 0, 0).
    if ((c & 0xFF000000u) == 0x01000000u) {
        unsigned index = c & 0xFFFF;
        return index < 20 ? default_palette[index] : rgb(0, 0, 0);
    }
    // Other top bytes are dropped, so 0x02FF0000 becomes 0x00FF0000, plain blue.
    return c & 0x00FFFFFFu;
}

ColorRef get_sys_color(int index) {
    switch (index) {
    case COLOR_WINDOW:
    case COLOR_HIGHLIGHTTEXT:
        return rgb(255, 255, 255);
    case COLOR_WINDOWTEXT:
        return rgb(0, 0, 0);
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
    case SM_CYCAPTION:
        return 20;
    case SM_CXFRAME:
        return 4;
    default:
        return 0;
    }
}

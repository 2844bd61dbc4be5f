#pragma once

#include <cstdint>

/// The small value types and numbers of the drawing interface: points, rectangles, colour
/// references and the constants that the views pass to a DeviceContext. Coordinates are
/// integers in the units of the device context (pixels in MM_TEXT).

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

/// A rectangle as the drawing calls take it: left and top inside, right and bottom outside,
/// so a rectangle of (0, 0, 10, 5) covers 10 × 5 pixels.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

/// A colour reference: 0x00BBGGRR for an explicit colour, 0x01000000 | index for an entry of
/// the device context's palette (see resolve_color).
using ColorRef = std::uint32_t;

constexpr ColorRef rgb(int r, int g, int b) {
    return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr ColorRef palette_index(int index) {
    return 0x01000000u | static_cast<ColorRef>(index & 0xFFFF);
}
constexpr int get_r_value(ColorRef c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int get_g_value(ColorRef c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int get_b_value(ColorRef c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

/// The explicit colour of a colour reference. Palette indexes name entries of the default
/// palette, which holds the 16 standard VGA colours and four pale shades: 0 black, 1 dark red,
/// 2 dark green, 3 dark yellow, 4 dark blue, 5 dark magenta, 6 dark cyan, 7 light grey,
/// 8 (192, 220, 192), 9 (166, 202, 240), 10 (255, 251, 240), 11 (160, 160, 164), 12 dark grey,
/// 13 red, 14 green, 15 yellow, 16 blue, 17 magenta, 18 cyan, 19 white; other indexes are black.
ColorRef resolve_color(ColorRef c);

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Mapping modes. MM_TEXT: one unit a device pixel, y down. MM_ISOTROPIC: units of equal size
// across and down, as the window and viewport extents set them, y down.
constexpr int MM_TEXT = 1;
constexpr int MM_ISOTROPIC = 7;

// Raster operation of bit_blt.
constexpr std::uint32_t SRCCOPY = 0x00CC0020;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5; ///< draws no fill
constexpr int SYSTEM_FONT = 13;
constexpr int SYSTEM_FIXED_FONT = 16;

// get_device_caps index: dots per inch, 96 on screens and images, 300 on the printer.
constexpr int LOGPIXELSY = 90;

// LOGFONT values.
constexpr int FW_NORMAL = 400;
constexpr int FW_MEDIUM = 500;
constexpr int FW_BOLD = 700;
constexpr int FIXED_PITCH = 1;
constexpr int VARIABLE_PITCH = 2;
constexpr int FF_ROMAN = 0x10;
constexpr int FF_SWISS = 0x20;
constexpr int FF_MODERN = 0x30;

// System colours (get_sys_color) and metrics (get_system_metrics).
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_WINDOW = 5;     ///< white
constexpr int COLOR_WINDOWTEXT = 8; ///< black
constexpr int COLOR_HIGHLIGHT = 13; ///< dark blue
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int SM_CYCAPTION = 4; ///< 20
constexpr int SM_CXFRAME = 32;  ///< 4

/// The fixed system colours of this platform (a Windows 3.1 default scheme); any other index
/// gives the button face grey (192, 192, 192).
ColorRef get_sys_color(int index);
/// Fixed system metrics; 0 for any other index.
int get_system_metrics(int index);

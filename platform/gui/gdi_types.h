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
    /// True when the two rectangles share at least one pixel.
    bool intersects(const Rect& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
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

// Mapping modes. Only MM_TEXT (one unit a device pixel, y down) is drawn exactly; the others
// are kept and given back but draw as MM_TEXT.
constexpr int MM_TEXT = 1;
constexpr int MM_LOMETRIC = 2;
constexpr int MM_HIMETRIC = 3;
constexpr int MM_LOENGLISH = 4;
constexpr int MM_HIENGLISH = 5;
constexpr int MM_TWIPS = 6;
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;

// Raster operation of bit_blt.
constexpr std::uint32_t SRCCOPY = 0x00CC0020;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1; ///< (192, 192, 192)
constexpr int GRAY_BRUSH = 2;   ///< (128, 128, 128)
constexpr int DKGRAY_BRUSH = 3; ///< (64, 64, 64)
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5; ///< draws no fill
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8; ///< draws no outline
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int SYSTEM_FIXED_FONT = 16;

// get_device_caps indexes.
constexpr int TECHNOLOGY = 2; ///< DT_RASDISPLAY on screens and images, DT_RASPRINTER on paper
constexpr int HORZSIZE = 4;   ///< millimetres
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8; ///< pixels across the device (the page on a printer)
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88; ///< dots per inch: 96 on screens and images, 300 on the printer
constexpr int LOGPIXELSY = 90;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;

// LOGFONT values.
constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_MEDIUM = 500;
constexpr int FW_BOLD = 700;
constexpr int DEFAULT_QUALITY = 0;
constexpr int DRAFT_QUALITY = 1;
constexpr int PROOF_QUALITY = 2;
constexpr int DEFAULT_PITCH = 0;
constexpr int FIXED_PITCH = 1;
constexpr int VARIABLE_PITCH = 2;
constexpr int FF_DONTCARE = 0x00;
constexpr int FF_ROMAN = 0x10;
constexpr int FF_SWISS = 0x20;
constexpr int FF_MODERN = 0x30;

// System colours (get_sys_color) and metrics (get_system_metrics).
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_WINDOW = 5;     ///< white
constexpr int COLOR_WINDOWTEXT = 8; ///< black
constexpr int COLOR_BTNFACE = 15;   ///< (192, 192, 192)
constexpr int COLOR_BTNSHADOW = 16; ///< (128, 128, 128)
constexpr int COLOR_HIGHLIGHT = 13; ///< dark blue
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4; ///< 20
constexpr int SM_CXBORDER = 5;  ///< 1
constexpr int SM_CYBORDER = 6;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFRAME = 32; ///< 4
constexpr int SM_CYFRAME = 33;

/// The fixed system colours of this platform (a Windows 3.1 default scheme).
ColorRef get_sys_color(int index);
/// Fixed system metrics; SM_CXSCREEN and SM_CYSCREEN come from the primary screen.
int get_system_metrics(int index);

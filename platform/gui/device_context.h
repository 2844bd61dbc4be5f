#pragma once

#include "platform/gui/gdi_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QImage;
class QPainter;
class QPaintDevice;
class QWidget;

/// Drawing objects. Each is a small value that shares its description; copying one copies the
/// reference, not the object. "Deleting" an object is letting the last copy go: a paint that
/// creates a brush, selects it, draws and selects the previous one back needs nothing more.
/// An empty (default-constructed) object selects nothing and is what select_object gives back
/// when nothing of the kind had been selected before.

class Pen {
  public:
    Pen() = default;
    /// A pen of the style (PS_SOLID, PS_DASH, PS_DOT, PS_NULL), width in device units (0 and 1
    /// both draw one pixel) and colour.
    Pen(int style, int width, ColorRef color);
    static Pen stock(int which); ///< WHITE_PEN, BLACK_PEN, NULL_PEN
    bool empty() const { return !d_; }
    int style() const;
    int width() const;
    ColorRef color() const;

  private:
    struct Data;
    std::shared_ptr<const Data> d_;
};

class Brush {
  public:
    Brush() = default;
    /// A solid brush of the colour (explicit or palette index).
    static Brush solid(ColorRef color);
    /// WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH.
    static Brush stock(int which);
    bool empty() const { return !d_; }
    bool is_null_brush() const;
    ColorRef color() const;

  private:
    struct Data;
    std::shared_ptr<const Data> d_;
};

/// A font description as the system fills one in. Height: negative asks for a character
/// height (the em size) of −height device pixels, positive for a cell height (ascent plus
/// descent) of height pixels, 0 for the device's default size. Weight 0 to 1000 (400 normal,
/// 700 bold). The face is matched against the machine's fonts: "Arial", "Helvetica" and
/// "MS Sans Serif" become DejaVu Sans, "Courier" and "Courier New" DejaVu Sans Mono,
/// "Times New Roman" DejaVu Serif; an empty or unknown face is chosen from the pitch and family
/// (FIXED_PITCH or FF_MODERN gives the monospaced face). Italic, underline and strike-out are
/// kept; width, escapement, orientation, character set, precisions and quality are not used.
struct LogFont {
    int height = 0;
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = 0;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    std::uint8_t char_set = 0;
    std::uint8_t out_precision = 0;
    std::uint8_t clip_precision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitch_and_family = 0;
    std::string face_name;
};

class Font {
  public:
    Font() = default;
    /// The font that best fits the description, on whatever device it is selected into.
    static Font from_logfont(const LogFont& lf);
    /// SYSTEM_FONT (DejaVu Sans bold at 12 pixels on screens and images; the device's default
    /// font on a printer), SYSTEM_FIXED_FONT, ANSI_FIXED_FONT, OEM_FIXED_FONT (DejaVu Sans Mono
    /// at 13 pixels), ANSI_VAR_FONT (DejaVu Sans at 12 pixels), DEVICE_DEFAULT_FONT (the
    /// device's default font).
    static Font stock(int which);
    bool empty() const { return !d_; }
    const LogFont& logfont() const;

  private:
    friend class DeviceContext;
    struct Data;
    std::shared_ptr<const Data> d_;
};

/// A bitmap: a picture that a memory device context can draw into and bit_blt can copy from.
class Bitmap {
  public:
    Bitmap() = default;
    /// A bitmap of the given size, filled white.
    Bitmap(int width, int height);
    /// The bitmap resource number n, the Qt resource ":/bitmaps/<n>.png"; an empty bitmap when
    /// there is no such resource.
    static Bitmap load(int resource_number);
    /// A copy of an image (tests, pictures made at run time).
    static Bitmap from_image(const QImage& image);
    bool empty() const { return !d_; }
    int width() const;
    int height() const;
    /// The pixels; shared with every copy of this Bitmap and with the memory device context it
    /// is selected into.
    QImage* image() const;

  private:
    std::shared_ptr<QImage> d_;
};

/// What get_text_metrics gives: the selected font's figures in device units, rounded to
/// integers the way the text is laid out, so that text_out of n characters of a fixed pitch
/// font advances n × ave_char_width.
struct TextMetrics {
    int tmHeight = 0;          ///< ascent + descent: the height of a line of text
    int tmAscent = 0;          ///< base line to the top of the cell
    int tmDescent = 0;         ///< base line to the bottom of the cell
    int tmInternalLeading = 0; ///< tmHeight − the em size
    int tmExternalLeading = 0; ///< extra space the font suggests between lines (≥ 0)
    int tmAveCharWidth = 0;    ///< average width of the characters (the width of "x" for
                               ///< proportional fonts, the pitch for fixed ones)
    int tmMaxCharWidth = 0;
    int tmWeight = 0;
    std::uint8_t tmPitchAndFamily = 0; ///< bit 0 set for variable pitch, as GDI reports it
};

/// A device context: the drawing surface of a window's paint, an image, the printer's page
/// or a memory bitmap, with the rules of the system's graphics interface:
///
/// - Coordinates are integers; MM_TEXT: one unit a device pixel, x right, y down; the
///   viewport origin moves logical (0, 0) to the given device point.
/// - Default state: black text on a white opaque background, a one-pixel black pen, a white
///   brush, the system font (DejaVu Sans bold, 12 pixels: digits 8 pixels wide, the space 4,
///   lines 14 high; on the printer DejaVu Sans Mono sized
///   so that tmAveCharWidth is 30 at 300 dots per inch), MM_TEXT, origin (0, 0), current
///   position (0, 0).
/// - text_out draws its text with its top-left corner at the point; with OPAQUE the cells
///   (text extent × tmHeight) are filled with the background colour first.
/// - line_to draws from the current position to the point, not drawing the point itself, and
///   makes the point the current position.
/// - rectangle, ellipse, pie and chord take a box whose right and bottom edges lie outside:
///   rectangle(0, 0, 10, 5) outlines x 0 to 9 and y 0 to 4 with the pen and fills the inside
///   with the brush.
/// - pie and chord take two points that define rays from the centre of the box and run
///   counter-clockwise on the screen from the first ray to the second; coinciding rays give
///   the whole ellipse.
/// - Texts are code page 437 bytes.
///
/// A device context never fails; drawing on one that has no surface (an information context
/// such as Window::info_dc) does nothing.
class DeviceContext {
  public:
    /// Draws on an image (pixels exactly as on the screen, at 96 dots per inch).
    explicit DeviceContext(QImage& image);
    /// Draws through a painter that is already active on its device (a widget's paint); the
    /// painter's state is saved now and put back when the context goes.
    DeviceContext(QPainter& painter, QPaintDevice& device);
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;
    ~DeviceContext();

    /// An information context for a widget: metrics and capabilities of the screen, no drawing.
    static std::unique_ptr<DeviceContext> info_for(QWidget* widget);
    /// A memory device context compatible with this one (same resolution and default font),
    /// with a 1 × 1 bitmap selected until another bitmap is selected into it.
    std::unique_ptr<DeviceContext> create_compatible() const;

    // ---- Attributes. Each setter returns the previous value.
    ColorRef set_text_color(ColorRef c);
    ColorRef text_color() const;
    ColorRef set_bk_color(ColorRef c);
    ColorRef bk_color() const;
    int set_bk_mode(int mode); ///< TRANSPARENT or OPAQUE
    int bk_mode() const;
    int set_map_mode(int mode);
    int map_mode() const;
    Point set_viewport_org(int x, int y);
    Point viewport_org() const;
    Point offset_viewport_org(int dx, int dy); ///< returns the previous origin

    // ---- Objects. Selecting one makes it current and returns the one it replaces.
    Pen select_object(const Pen& pen);
    Brush select_object(const Brush& brush);
    Font select_object(const Font& font);
    /// Only for memory device contexts (create_compatible): drawing then goes into the bitmap.
    Bitmap select_object(const Bitmap& bitmap);
    Pen current_pen() const;
    Brush current_brush() const;
    Font current_font() const;

    // ---- Drawing.
    Point move_to(int x, int y); ///< returns the previous current position
    Point current_position() const;
    void line_to(int x, int y);
    void rectangle(int left, int top, int right, int bottom);
    void ellipse(int left, int top, int right, int bottom);
    void pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
    void chord(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
    void arc(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
    /// Fills the rectangle (right and bottom outside) with the brush, without outline.
    void fill_rect(const Rect& r, const Brush& brush);
    void set_pixel(int x, int y, ColorRef c);
    ColorRef get_pixel(int x, int y) const; ///< images and memory bitmaps only; else 0
    void text_out(int x, int y, std::string_view cp437_text);
    /// Copies a block from another context's surface (memory bitmap or image) to this one.
    /// Only SRCCOPY is supported; other operations copy too.
    void bit_blt(int x, int y, int width, int height, const DeviceContext& source, int src_x,
                 int src_y, std::uint32_t rop = SRCCOPY);

    // ---- Measuring.
    TextMetrics get_text_metrics() const;
    /// Width and height (tmHeight) of the text in the current font.
    Size get_text_extent(std::string_view cp437_text) const;
    int get_device_caps(int index) const;

    /// The painter underneath while the context draws (nullptr for information contexts);
    /// for the platform's own widgets.
    QPainter* painter() const;

    struct Impl;

  private:
    explicit DeviceContext(std::unique_ptr<Impl> impl);
    friend class Printer;
    std::unique_ptr<Impl> d_;
};

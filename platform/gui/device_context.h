#pragma once

#include "platform/gui/drawing_objects.h"
#include "platform/gui/gdi_types.h"
#include "platform/gui/painter_state.h"

#include <cstdint>
#include <memory>
#include <string_view>

class QImage;
class QPainter;
class QPaintDevice;
class QWidget;

/// What get_text_metrics gives: the selected font's figures in device units, rounded to
/// integers the way the text is laid out, so that text_out of n characters of a fixed pitch
/// font advances n × ave_char_width.
struct TextMetrics {
    int tmHeight = 0;          ///< ascent + descent: the height of a line of text
    int tmAscent = 0;          ///< base line to the top of the cell
    int tmInternalLeading = 0; ///< tmHeight − the em size
    int tmExternalLeading = 0; ///< extra space the font suggests between lines (≥ 0)
    int tmAveCharWidth = 0;    ///< average width of the characters (the width of "x" for
                               ///< proportional fonts, the pitch for fixed ones)
    int tmMaxCharWidth = 0;
};

/// A device context: the drawing surface of a window's paint, an image, the printer's page
/// or a memory bitmap, with the rules of the system's graphics interface:
///
/// - Coordinates are integers; MM_TEXT: one unit a device pixel, x right, y down; the
///   viewport origin moves logical (0, 0) to the given device point.
/// - Default state: black text on a white opaque background, a white brush, the system font
///   (DejaVu Sans bold, 12 pixels: digits 8 pixels wide, the space 4, lines 14 high; on the
///   printer DejaVu Sans Mono sized so that tmAveCharWidth is 30 at 300 dots per inch),
///   origin (0, 0), current position (0, 0). The pen is one black pixel.
/// - text_out draws its text with its top-left corner at the point; with OPAQUE the cells
///   (text extent × tmHeight) are filled with the background colour first.
/// - line_to draws from the current position to the point, not drawing the point itself, and
///   makes the point the current position.
/// - rectangle, pie and chord take a box whose right and bottom edges lie outside:
///   rectangle(0, 0, 10, 5) outlines x 0 to 9 and y 0 to 4 with the pen and fills the inside
///   with the brush.
/// - pie and chord take two points that define rays from the centre of the box and run
///   counter-clockwise on the screen from the first ray to the second; coinciding rays give
///   the whole ellipse.
/// - Texts are code page 437 bytes.
///
/// A device context never fails; drawing on one that has no surface (an information context
/// such as Window::get_dc) does nothing.
class DeviceContext {
  public:
    /// Draws on an image (pixels exactly as on the screen, at 96 dots per inch).
    explicit DeviceContext(QImage& image);
    /// Draws through a painter that is already active on its device (a widget's paint); the
    /// painter's state is saved now and put back when the context goes, so the painter must
    /// stay active until then.
    DeviceContext(QPainter& painter, QPaintDevice& device);
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;
    ~DeviceContext();

    /// An information context for a widget: metrics and capabilities of the screen, no drawing.
    static std::unique_ptr<DeviceContext> info_for(QWidget* widget);
    /// A context for a paint of the device that hands a painter to each of its parts in turn
    /// and ends it after the last (a list view painting its items): it draws only while a
    /// PainterBinding binds it to a part's painter, and keeps its attributes and selected
    /// objects from one part to the next, as one context of the whole paint.
    static std::unique_ptr<DeviceContext> for_parts_of(QPaintDevice& device);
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
    /// MM_TEXT, or MM_ISOTROPIC: then a logical unit is min(viewport ext.cx / window ext.cx,
    /// viewport ext.cy / window ext.cy) device units on both axes (both extents 1 × 1 until
    /// set), text and line widths included; logical (0, 0) stays at the viewport origin.
    /// Setting MM_TEXT again puts one unit back to one device unit.
    int set_map_mode(int mode);
    Point set_viewport_org(int x, int y);
    Point viewport_org() const;
    /// The extents of MM_ISOTROPIC: logical units (window) that span device units (viewport).
    /// Each returns the previous extent; one that is not positive on both axes is ignored.
    Size set_window_ext(int cx, int cy);
    Size set_viewport_ext(int cx, int cy);

    // ---- Objects. Selecting one makes it current and returns the one it replaces.
    Brush select_object(const Brush& brush);
    Font select_object(const Font& font);
    /// Only for memory device contexts (create_compatible): drawing then goes into the bitmap.
    Bitmap select_object(const Bitmap& bitmap);
    Brush current_brush() const;
    Font current_font() const;

    // ---- Drawing.
    Point move_to(int x, int y); ///< returns the previous current position
    void line_to(int x, int y);
    void rectangle(int left, int top, int right, int bottom);
    void pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
    void chord(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
    /// Fills the rectangle (right and bottom outside) with the brush, without outline.
    void fill_rect(const Rect& r, const Brush& brush);
    ColorRef get_pixel(int x, int y) const; ///< images and memory bitmaps only; else 0
    void text_out(int x, int y, std::string_view cp437_text);
    /// The same for text in UTF-8 (names of the scan database).
    void text_out_utf8(int x, int y, std::string_view utf8_text);
    /// Copies a block from another context's surface (memory bitmap or image) to this one.
    /// Only SRCCOPY is supported; other operations copy too.
    void bit_blt(int x, int y, int width, int height, const DeviceContext& source, int src_x,
                 int src_y, std::uint32_t rop = SRCCOPY);

    // ---- Measuring.
    TextMetrics get_text_metrics() const;
    /// Width and height (tmHeight) of the text in the current font.
    Size get_text_extent(std::string_view cp437_text) const;
    Size get_text_extent_utf8(std::string_view utf8_text) const;
    /// The UTF-8 text as it fits in width pixels of the current font: whole when it fits,
    /// otherwise its longest beginning (whole characters) followed by "...".
    std::string clipped_utf8(std::string_view utf8_text, int width) const;
    /// LOGPIXELSY; 0 for any other index.
    int get_device_caps(int index) const;

    struct Impl;

  private:
    explicit DeviceContext(std::unique_ptr<Impl> impl);
    friend class Printer;
    friend class PainterBinding;
    std::unique_ptr<Impl> d_;
};

/// While it lives, a context made by DeviceContext::for_parts_of draws through the painter of
/// one part of the paint. The painter must be active on the context's device for the binding's
/// life, and the binding must end before the context: its state is saved when the binding
/// begins and put back when it ends, before the painter that the part was handed can end.
class PainterBinding {
  public:
    PainterBinding(DeviceContext& dc, QPainter& painter);
    ~PainterBinding();
    PainterBinding(const PainterBinding&) = delete;
    PainterBinding& operator=(const PainterBinding&) = delete;

  private:
    DeviceContext& dc_;
    PainterStateGuard saved_;
};

#pragma once

#include "platform/gui/gdi_types.h"

#include <cstdint>
#include <memory>
#include <string>

class QImage;

/// Drawing objects. Each is a small value that shares its description; copying one copies the
/// reference, not the object. "Deleting" an object is letting the last copy go: a paint that
/// creates a brush, selects it, draws and selects the previous one back needs nothing more.
/// An empty (default-constructed) object selects nothing and is what select_object gives back
/// when nothing of the kind had been selected before.

class Brush {
  public:
    Brush() = default;
    /// A solid brush of the colour (explicit or palette index).
    static Brush solid(ColorRef color);
    /// WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH (fills nothing).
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
/// 700 bold; 0 is normal). The face is matched against the machine's fonts: "Arial",
/// "Helvetica" and "MS Sans Serif" become DejaVu Sans, "Courier" and "Courier New" DejaVu Sans
/// Mono, "Times New Roman" DejaVu Serif; an empty or unknown face is chosen from the pitch and
/// family (FIXED_PITCH or FF_MODERN gives the monospaced face, FF_ROMAN the serif one).
struct LogFont {
    int height = 0;
    int weight = 0;
    std::uint8_t pitch_and_family = 0;
    std::string face_name;
};

class Font {
  public:
    Font() = default;
    /// The font that best fits the description, on whatever device it is selected into.
    static Font from_logfont(const LogFont& lf);
    /// SYSTEM_FONT (DejaVu Sans bold at 12 pixels on screens and images; the device's default
    /// font on a printer) or SYSTEM_FIXED_FONT (DejaVu Sans Mono at 13 pixels).
    static Font stock(int which);
    bool empty() const { return !d_; }
    const LogFont& logfont() const;

  private:
    struct Data;
    std::shared_ptr<const Data> d_;
};

/// A bitmap: a picture that a memory device context can draw into and bit_blt can copy from.
class Bitmap {
  public:
    Bitmap() = default;
    /// A bitmap of the given size, filled white.
    Bitmap(int width, int height);
    /// The bitmap resource number n, the Qt resource ":/bitmaps/<n>.png" (what the picture
    /// leaves transparent is white); an empty bitmap when there is no such resource.
    static Bitmap load(int resource_number);
    bool empty() const { return !d_; }
    int width() const;
    int height() const;
    /// The pixels; shared with every copy of this Bitmap and with the memory device context it
    /// is selected into.
    QImage* image() const;

  private:
    std::shared_ptr<QImage> d_;
};

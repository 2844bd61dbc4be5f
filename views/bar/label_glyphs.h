#pragma once

#include "platform/gui/device_context.h"

#include <array>
#include <memory>

/// The characters of the bar labels for one paint. A label is written one
/// character at a time, and a graph scrolled down to its labels shows hundreds
/// of them; each distinct character is drawn once into a memory bitmap, with
/// the target's font and colours and an opaque background, and copied from
/// there to each of its places. A character whose ink reaches outside its cell
/// (which a copy of the cell would cut off) is written with text_out instead,
/// so every place shows exactly what text_out would draw there.
/// The target's font, text colour and background colour must not change while
/// the object is used; it lives within one paint.
class LabelGlyphs {
  public:
    explicit LabelGlyphs(DeviceContext& target);

    /// What text_out(x, y, one character) draws, with an opaque background.
    void draw(int x, int y, unsigned char c);

  private:
    struct Glyph {
        bool made = false;
        bool copyable = false;
        int width = 0;
    };
    void make(unsigned char c);

    DeviceContext& target_;
    std::unique_ptr<DeviceContext> memory_;
    std::array<Glyph, 256> glyphs_{};
    int cell_height_ = 0;
    int slot_width_ = 0;
    int margin_ = 0;
};

/*
 * Renders each distinct byte once into its own slot of a wide memory bitmap and copies it from
 * there. draw calls make at a character's first use; make measures it, draws it and decides
 * whether a plain copy of its cell is enough. If not, draw writes the character directly each
 * time.
 */
#include "views/bar/label_glyphs.h"

#include <algorithm>
#include <string>

LabelGlyphs::LabelGlyphs(DeviceContext& target) : target_(target) {
    const TextMetrics tm = target.get_text_metrics();
    cell_height_ = tm.tmHeight;
    // Blank room on every side of the cell, where make can detect ink that sticks out.
    margin_ = std::max(4, tm.tmHeight / 2);
    slot_width_ = std::max(tm.tmMaxCharWidth, tm.tmHeight) + 2 * margin_;
}

void LabelGlyphs::make(unsigned char c) {
    Glyph& g = glyphs_[c];
    // Set before the early returns, so a character that cannot be copied is not tested again.
    g.made = true;
    if (!memory_) {
        memory_ = target_.create_compatible();
        memory_->select_object(Bitmap(256 * slot_width_, cell_height_ + 2 * margin_));
        memory_->select_object(target_.current_font());
        memory_->set_text_color(target_.text_color());
        memory_->set_bk_color(target_.bk_color());
        memory_->set_bk_mode(OPAQUE);
    }
    const std::string text(1, static_cast<char>(c));
    g.width = target_.get_text_extent(text).cx;
    const int left = c * slot_width_;
    if (g.width + 2 * margin_ > slot_width_) {
        return; // wider than a slot: written directly
    }
    // Read before the text is drawn, as the colour that blank pixels must match.
    const ColorRef paper = memory_->get_pixel(left, 0);
    memory_->text_out(left + margin_, margin_, text);
    // Any ink around the cell would be lost by copying the cell alone.
    for (int y = 0; y < cell_height_ + 2 * margin_; ++y) {
        for (int x = left; x < left + slot_width_; ++x) {
            const bool in_cell = x >= left + margin_ && x < left + margin_ + g.width &&
                                 y >= margin_ && y < margin_ + cell_height_;
            if (!in_cell && memory_->get_pixel(x, y) != paper) {
                return;
            }
        }
    }
    g.copyable = true;
}

void LabelGlyphs::draw(int x, int y, unsigned char c) {
    Glyph& g = glyphs_[c];
    if (!g.made) {
        make(c);
    }
    if (g.copyable) {
        // With a slot of 28 and a margin of 5, byte 65 is copied from x = 1825.
        target_.bit_blt(x, y, g.width, cell_height_, *memory_, c * slot_width_ + margin_, margin_);
    } else {
        target_.text_out(x, y, std::string(1, static_cast<char>(c)));
    }
}

/*
 * Measures and cuts UTF-8 text by the columns it takes on a terminal. Both public functions step
 * through the text with code_point_at and look up each code point's width in two range tables.
 * Ill-formed text is accepted: each step consumes at least one byte, so the loops end.
 */
#include "cli/terminal_text.h"

#include <cstdint>

namespace {

struct Range {
    uint32_t first;
    uint32_t last;
};

constexpr Range zero_width[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
};

constexpr Range double_width[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
    {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
    {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Both ends of a range are included, and the search is linear, so the tables need no particular
// order.
template <size_t N> bool in(const Range (&ranges)[N], uint32_t code) {
    for (const Range& range : ranges) {
        if (code >= range.first && code <= range.last) {
            return true;
        }
    }
    return false;
}

} // namespace

namespace {

/// The code point that starts at byte i, and the bytes it takes (a byte that begins none is one
/// character of its own).
uint32_t code_point_at(std::string_view utf8, size_t i, size_t& length) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const size_t bytes = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 1;
    // The mask keeps the lead byte's payload bits, 0x0F for three bytes. E2 82 AC starts as 0x2,
    // becomes 0x82, then 0x20AC.
    uint32_t code = bytes == 1 ? lead : lead & (0x7F >> bytes);
    size_t k = 1;
    for (; k < bytes && i + k < utf8.size(); ++k) {
        const auto next = static_cast<unsigned char>(utf8[i + k]);
        // The byte that breaks a sequence is not consumed; it starts the next character.
        if ((next & 0xC0) != 0x80) {
            break;
        }
        code = (code << 6) | (next & 0x3F);
    }
    length = k;
    return code;
}

size_t code_point_width(uint32_t code) {
    return in(zero_width, code) ? 0 : in(double_width, code) ? 2 : 1;
}

} // namespace

size_t display_width(std::string_view utf8) {
    size_t width = 0;
    for (size_t i = 0; i < utf8.size();) {
        size_t length = 0;
        width += code_point_width(code_point_at(utf8, i, length));
        i += length;
    }
    return width;
}

std::string clipped_to_width(std::string_view utf8, size_t width) {
    if (display_width(utf8) <= width) {
        return std::string(utf8);
    }
    const std::string dots = "...";
    // This also keeps the subtraction in the loop below from wrapping around.
    if (width < dots.size()) {
        return dots.substr(0, width);
    }
    std::string kept;
    size_t used = 0;
    for (size_t i = 0; i < utf8.size();) {
        size_t length = 0;
        const size_t w = code_point_width(code_point_at(utf8, i, length));
        // For "abcdef" in 5 columns, 2 remain beside the dots, giving "ab...". A double-width
        // character that would need a third column is left out, so the result can be one column
        // short.
        if (used + w > width - dots.size()) {
            break;
        }
        kept.append(utf8.substr(i, length));
        used += w;
        i += length;
    }
    return kept + dots;
}

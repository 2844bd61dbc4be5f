#pragma once

#include "platform/cp437.h"
#include "platform/visible_text.h"

#include <cstddef>
#include <string>
#include <string_view>

/// Text for a terminal: every control character (a byte below 0x20, or 0x7F, and in UTF-8 the
/// C1 controls U+0080 to U+009F) and every mark that steers the direction of text shown as '?',
/// as ls does, and as the windows show names (visible_text). Other bytes stay as they are.
inline std::string terminal_safe(const std::string& text) {
    return visible_text(text);
}

/// Code page 437 text from the tree file made safe for a terminal, as brimscan prints it:
/// UTF-8, with every control character shown as '?'.
inline std::string terminal_safe_utf8_from_cp437(std::string_view cp437) {
    std::string text(cp437);
    for (char& ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        if (code < 0x20 || code == 0x7F) {
            ch = '?';
        }
    }
    return utf8_from_cp437(text);
}

/// The columns a terminal gives UTF-8 text: one per character, two for the wide characters of
/// East Asian scripts and emoji, none for combining marks and zero-width characters.
size_t display_width(std::string_view utf8);

/// The UTF-8 text as it fits in width terminal columns: whole when it fits, otherwise cut
/// before a character and ended with "...", the whole within width (only dots below 3).
std::string clipped_to_width(std::string_view utf8, size_t width);

#pragma once

#include "platform/cp437.h"

#include <string>
#include <string_view>

/// Code page 437 text from the tree file made safe for a terminal, as brimscan prints it:
/// UTF-8, with every control character (a byte below 0x20, or 0x7F) shown as '?', as ls does.
/// A directory name may hold any of them, and printed as it is an escape sequence would reach
/// the terminal and a newline would split a row.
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

#include "platform/visible_text.h"

#include <cstddef>
#include <cstdint>

namespace {

// The code point a three-byte UTF-8 sequence starting at text[i] encodes; 0 when the bytes there
// are not one.
char32_t three_byte_code(const std::string& text, size_t i) {
    if (i + 2 >= text.size()) {
        return 0;
    }
    const auto b0 = static_cast<unsigned char>(text[i]);
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    const auto b2 = static_cast<unsigned char>(text[i + 2]);
    if ((b0 & 0xF0) != 0xE0 || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) {
        return 0;
    }
    return static_cast<char32_t>(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
}

bool steers_text(char32_t code) {
    return code == 0x200E || code == 0x200F || (code >= 0x2028 && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

} // namespace

std::string visible_text(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (code < 0x20 || code == 0x7F) {
            shown += '?';
        } else if (code == 0xC2 && next >= 0x80 && next <= 0x9F) {
            // A C1 control: some terminals take U+009B as the start of a sequence.
            shown += '?';
            ++i;
        } else if (code == 0xD8 && next == 0x9C) {
            // U+061C, the Arabic letter mark.
            shown += '?';
            ++i;
        } else if (steers_text(three_byte_code(text, i))) {
            shown += '?';
            i += 2;
        } else {
            shown += text[i];
        }
    }
    return shown;
}

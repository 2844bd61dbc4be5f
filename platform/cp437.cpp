/*
 * Converts names between UTF-8 and the one-byte code page 437. Bytes below 0x80 are the same in
 * both, and the upper 128 go through one table, indexed directly in one direction and searched in
 * the other. Towards CP437 information can be lost, as what has no byte becomes '?', so the result
 * may not lead back to the native name.
 */
#include "platform/cp437.h"

#include <array>

namespace {

// Entry k belongs to byte 0x80 + k, so the order of the entries is the mapping itself.
constexpr std::array<char32_t, 128> upper_half = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Decodes one UTF-8 sequence at text[i]; returns false for an invalid or overlong sequence.
bool decode_utf8(std::string_view text, size_t& i, char32_t& out) {
    // On failure i and out stay as they were, so the caller must move past the bad byte itself or
    // it would loop forever.
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b0 = byte(i);
    int extra;
    char32_t cp;
    if (b0 < 0x80) {
        out = b0;
        ++i;
        return true;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        return false;
    }
    // i + extra is the index of the last byte needed: a three-byte lead at 0 in a text of 2 gives
    // 2 >= 2 and is refused before reading past the end.
    if (i + extra >= text.size()) {
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            return false;
        }
        // Each continuation byte adds six bits: C3 A9 starts with 3 and gives (3 << 6) | 0x29 =
        // 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t min_for[] = {0, 0x80, 0x800, 0x10000};
    // min_for is indexed by the number of extra bytes. C0 AF decodes to 0x2F, below the 0x80 that
    // a two-byte form must reach, so an overlong '/' is refused.
    if (cp < min_for[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return false;
    }
    out = cp;
    i += extra + 1;
    return true;
}

// The reverse of the decoding: 0xE9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9. The code
// point is not checked here.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

char32_t unicode_from_cp437(unsigned char byte) {
    return byte < 0x80 ? char32_t{byte} : upper_half[byte - 0x80];
}

std::string cp437_from_utf8(std::string_view native) {
    std::string out;
    // Enough for the whole result, since each sequence or bad byte read yields exactly one byte.
    out.reserve(native.size());
    size_t i = 0;
    while (i < native.size()) {
        char32_t cp;
        if (!decode_utf8(native, i, cp)) {
            out += '?';
            // Only one byte is skipped, so a cut sequence such as E2 82 at the end gives two '?'.
            ++i;
            continue;
        }
        // A backslash is legal in a native name but separates directories in a DOS path, so it
        // must not pass through.
        if (cp == U'\\') {
            out += '?';
        } else if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else {
            char mapped = '?';
            for (size_t k = 0; k < upper_half.size(); ++k) {
                if (upper_half[k] == cp) {
                    mapped = static_cast<char>(0x80 + k);
                    break;
                }
            }
            out += mapped;
        }
    }
    return out;
}

std::string utf8_from_cp437(std::string_view cp437) {
    std::string out;
    // Only a lower bound: a byte from the upper half grows to two or three bytes, and the string
    // then reallocates.
    out.reserve(cp437.size());
    for (char c : cp437) {
        append_utf8(out, unicode_from_cp437(static_cast<unsigned char>(c)));
    }
    return out;
}

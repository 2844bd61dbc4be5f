#pragma once

#include <string>
#include <string_view>

/// Code page 437 is the encoding of every text the program handles: tree file names, window
/// titles, drawn texts. Native names are UTF-8 (or arbitrary bytes) and are converted here.

/// The code page 437 form of a native name: every character that code page 437 has becomes its
/// byte; every other character, every byte that is not valid UTF-8, and the DOS separator '\'
/// become '?'. Control characters 1 to 31 and 127 keep their byte.
std::string cp437_from_utf8(std::string_view native);

/// The UTF-8 form of a code page 437 text, for drawing and for the terminal. Bytes below 0x80
/// stay as they are; 0x80 to 0xFF become their code page 437 characters.
std::string utf8_from_cp437(std::string_view cp437);

/// The Unicode code point of one code page 437 byte.
char32_t unicode_from_cp437(unsigned char byte);

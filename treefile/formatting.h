#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// Column texts of byte counts and the attribute suffix of a tree map name. Every text is at
/// most 255 characters; a longer result is cut.

/// Groups the digits of an unsigned numeral in threes with commas, keeping leading spaces and a
/// fractional part: "1234" → "1,234", "  1234567" → "  1,234,567", "1234.5" → "1,234.5";
/// "999" and "456.78" stay as they are.
void insert_commas(std::string& text);

/// Prefixes spaces until the text has at least width characters.
void pad_left(std::string& text, int width);

/// The printer's padding: the same as pad_left.
void pad_size_print(std::string& text, int width);

/// pad_left to width, then one more space for each of 10,000,000, 1,000,000, 100,000, 10,000,
/// 1,000, 100 and 10 that value is below, so that proportional digits line up on the screen.
void pad_size_screen(std::string& text, int width, int32_t value);

/// Decimal text of value with commas, padded to 12 for the printer ("0" → 11 spaces and "0").
std::string format_size_print(int32_t value);

/// Decimal text of value with commas, padded to 12 for the screen ("0" → 18 spaces and "0").
std::string format_size_screen(int32_t value);

/// Removes leading spaces, never below one character (twelve spaces give one).
void strip_leading_spaces(std::string& text);

/// Removes every comma.
void remove_commas(std::string& text);

/// The suffix that follows a directory's name for its attribute character: " " for a plain
/// directory (0x10) and the root (0x20), " (AHRS)"-style letters in the order A, H, R, S for
/// the other directory attributes, " ?" for anything else.
std::string attr_suffix(unsigned char attr_code);
/// The same for the attr field's text (an empty field gives " ?").
std::string attr_suffix(std::string_view attr_field);

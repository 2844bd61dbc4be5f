/*
 * Turns 32-bit byte counts into right-aligned column texts and attribute codes into the suffix of
 * a directory name. The format functions convert the number, group its digits and then pad;
 * grouping comes first because the width counts the commas. The helpers edit the caller's string
 * in place and share no state.
 */
#include "treefile/formatting.h"

namespace {

constexpr size_t max_text = 255;

// Cuts at the end, so an over-long padded text keeps its spaces and loses its last characters.
void cut(std::string& text) {
    if (text.size() > max_text) {
        text.resize(max_text);
    }
}

void prefix_spaces(std::string& text, size_t count) {
    text.insert(0, count, ' ');
    cut(text);
}

} // namespace

void insert_commas(std::string& text) {
    // A text with nothing but spaces counts as all leading: substr would throw on npos, while at
    // size() it gives an empty rest.
    const size_t spaces = text.find_first_not_of(' ') == std::string::npos
                              ? text.size()
                              : text.find_first_not_of(' ');
    std::string rest = text.substr(spaces);
    const size_t stop = rest.find('.');
    std::string integer = stop == std::string::npos ? rest : rest.substr(0, stop);
    std::string fraction = stop == std::string::npos ? std::string() : rest.substr(stop);
    // The length includes the fraction, so "456.78" enters the loop too; it gets no comma because
    // its third digit from the right is also the first (i is 0).
    if (rest.size() > 3) {
        std::string grouped;
        int in_group = 0;
        for (size_t i = integer.size(); i-- > 0;) {
            grouped.insert(grouped.begin(), integer[i]);
            if (++in_group == 3 && i > 0) {
                grouped.insert(grouped.begin(), ',');
                in_group = 0;
            }
        }
        integer = grouped;
    }
    text = std::string(spaces, ' ') + integer + fraction;
    cut(text);
}

void pad_left(std::string& text, int width) {
    if (width > 0 && text.size() < static_cast<size_t>(width)) {
        prefix_spaces(text, static_cast<size_t>(width) - text.size());
    }
}

void pad_size_print(std::string& text, int width) {
    pad_left(text, width);
}

void pad_size_screen(std::string& text, int width, int32_t value) {
    pad_left(text, width);
    size_t extra = 0;
    // For 1234 the first four limits are larger, so "1,234", already padded to 12, grows to 16
    // characters.
    for (int32_t limit : {10000000, 1000000, 100000, 10000, 1000, 100, 10}) {
        if (value < limit) {
            ++extra;
        }
    }
    prefix_spaces(text, extra);
}

std::string format_size_print(int32_t value) {
    std::string text = std::to_string(value);
    insert_commas(text);
    pad_size_print(text, 12);
    return text;
}

std::string format_size_screen(int32_t value) {
    std::string text = std::to_string(value);
    insert_commas(text);
    pad_size_screen(text, 12, value);
    return text;
}

void strip_leading_spaces(std::string& text) {
    size_t leading = 0;
    while (leading < text.size() && text[leading] == ' ') {
        ++leading;
    }
    // A text of spaces only keeps one of them; an empty text stays empty.
    if (leading == text.size() && leading > 0) {
        --leading; // never below one character
    }
    text.erase(0, leading);
}

void remove_commas(std::string& text) {
    std::erase(text, ',');
}

std::string attr_suffix(unsigned char code) {
    if (code == 0x20) {
        return " ";
    }
    // Both ranges have bit 0x10 set and 0x08, 0x40 and 0x80 clear; they differ in 0x20. For
    // example, 0x33 gives " (AHR)" and 0x18 gives " ?".
    const bool directory = (code >= 0x10 && code <= 0x17) || (code >= 0x30 && code <= 0x37);
    if (!directory) {
        return " ?";
    }
    std::string letters;
    if (code & 0x20) {
        letters += 'A';
    }
    if (code & 0x02) {
        letters += 'H';
    }
    if (code & 0x01) {
        letters += 'R';
    }
    if (code & 0x04) {
        letters += 'S';
    }
    return letters.empty() ? " " : " (" + letters + ")";
}

std::string attr_suffix(std::string_view attr_field) {
    return attr_field.empty() ? " ?" : attr_suffix(static_cast<unsigned char>(attr_field[0]));
}

/*
 * Checks the column text helpers against tables of inputs and exact results, blanks included. The
 * helpers change a string in place, so small wrappers take a copy and return it, which leaves a
 * case's input intact for the message when its check fails. The last test holds padding to 255
 * characters.
 */
#include "treefile/formatting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

struct TextCase {
    std::string input, expected;
};
struct SizeCase {
    int32_t value;
    std::string expected;
};

std::string commas(std::string text) {
    insert_commas(text);
    return text;
}
std::string stripped(std::string text) {
    strip_leading_spaces(text);
    return text;
}
std::string without_commas(std::string text) {
    remove_commas(text);
    return text;
}

} // namespace

// Groups are counted from the decimal point, or from the end without one, and leading spaces stay:
// "1234.5" becomes "1,234.5".
TEST(Formatting, InsertCommas) {
    const TextCase cases[] = {
        {"0", "0"},
        {"12", "12"},
        {"999", "999"},
        {"1000", "1,000"},
        {"1234", "1,234"},
        {"  1234567", "  1,234,567"},
        {"2147483647", "2,147,483,647"},
        {"1234.5", "1,234.5"},
        {"456.78", "456.78"},
        {"100000", "100,000"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(commas(c.input), c.expected) << c.input;
    }
}

TEST(Formatting, FormatSizePrint) {
    const SizeCase cases[] = {
        {0, std::string(11, ' ') + "0"},
        {1234567, "   1,234,567"},
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(format_size_print(c.value), c.expected) << c.value;
    }
}

// The padding is not to a fixed width: 5 gets 18 spaces and 19 characters in all, while 12,345,678
// gets two spaces and 12 in all.
TEST(Formatting, FormatSizeScreen) {
    const SizeCase cases[] = {
        {0, std::string(18, ' ') + "0"},
        {5, std::string(11 + 7, ' ') + "5"},
        {12345678, "  12,345,678"},
        {2147483647, "2,147,483,647"},
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(format_size_screen(c.value), c.expected) << c.value;
    }
}

TEST(Formatting, PadLeftNeverCuts) {
    std::string padded = "abcdef";
    pad_left(padded, 4);
    EXPECT_EQ(padded, "abcdef");
}

// The text already fills the width of 3, so all five spaces are added beyond that width.
TEST(Formatting, PadSizeScreen) {
    std::string screen = "456";
    pad_size_screen(screen, 3, 456);
    EXPECT_EQ(screen, "     456");
}

// A field of nothing but blanks keeps one space instead of becoming empty.
TEST(Formatting, StripLeadingSpaces) {
    const TextCase cases[] = {
        {std::string(12, ' '), " "},
        {"   1,234", "1,234"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(stripped(c.input), c.expected) << '"' << c.input << '"';
    }
}

TEST(Formatting, RemoveCommas) {
    const TextCase cases[] = {
        {"1,234,567", "1234567"},
        // a blank size field, stripped first, as the readers of the cumulative text do
        {stripped(std::string(12, ' ')), " "},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(without_commas(c.input), c.expected) << '"' << c.input << '"';
    }
}

// 0x20 alone gives a blank, yet 0x30 gives (A); 0x08 gives a question mark even with 0x10 set.
TEST(Formatting, AttrSuffix) {
    const struct {
        unsigned char attr;
        std::string expected;
    } cases[] = {
        {0x10, " "},       {0x20, " "},      {0x11, " (R)"}, {0x15, " (RS)"},
        {0x16, " (HS)"},   {0x17, " (HRS)"}, {0x30, " (A)"}, {0x33, " (AHR)"},
        {0x37, " (AHRS)"}, {0x08, " ?"},     {0x18, " ?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(attr_suffix(c.attr), c.expected) << int(c.attr);
    }
    // A space is character 0x20, so the text overload must agree with the 0x20 case above.
    EXPECT_EQ(attr_suffix(std::string_view(" ")), " ");
}

TEST(Formatting, TextsNeverGrowBeyond255) {
    std::string text = "1";
    pad_left(text, 400);
    EXPECT_EQ(text.size(), 255u);
    pad_size_screen(text, 255, 1);
    EXPECT_EQ(text.size(), 255u);
}

#include <gtest/gtest.h>

#include "treefile/formatting.h"

namespace {
std::string commas(std::string text) {
    insert_commas(text);
    return text;
}
std::string stripped(std::string text) {
    strip_leading_spaces(text);
    return text;
}
} // namespace

TEST(Formatting, TableOfCases) {
    struct Case {
        std::string actual, expected;
    };
    std::string padded = "abcdef";
    pad_left(padded, 4);
    std::string screen = "456";
    pad_size_screen(screen, 3, 456);
    std::string blank_as_number = std::string(12, ' ');
    strip_leading_spaces(blank_as_number);
    remove_commas(blank_as_number);
    std::string no_commas = "1,234,567";
    remove_commas(no_commas);
    const Case cases[] = {
        {commas("0"), "0"},
        {commas("12"), "12"},
        {commas("999"), "999"},
        {commas("1000"), "1,000"},
        {commas("1234"), "1,234"},
        {commas("  1234567"), "  1,234,567"},
        {commas("2147483647"), "2,147,483,647"},
        {commas("1234.5"), "1,234.5"},
        {commas("456.78"), "456.78"},
        {commas("100000"), "100,000"},
        {format_size_print(0), std::string(11, ' ') + "0"},
        {format_size_screen(0), std::string(18, ' ') + "0"},
        {format_size_print(1234567), "   1,234,567"},
        {format_size_screen(5), std::string(11 + 7, ' ') + "5"},
        {format_size_screen(12345678), "  12,345,678"},
        {format_size_screen(2147483647), "2,147,483,647"},
        {padded, "abcdef"},
        {screen, "     456"},
        {stripped(std::string(12, ' ')), " "},
        {stripped("   1,234"), "1,234"},
        {blank_as_number, " "},
        {no_commas, "1234567"},
        {attr_suffix(0x10), " "},
        {attr_suffix(0x20), " "},
        {attr_suffix(0x11), " (R)"},
        {attr_suffix(0x15), " (RS)"},
        {attr_suffix(0x16), " (HS)"},
        {attr_suffix(0x17), " (HRS)"},
        {attr_suffix(0x30), " (A)"},
        {attr_suffix(0x33), " (AHR)"},
        {attr_suffix(0x37), " (AHRS)"},
        {attr_suffix(0x08), " ?"},
        {attr_suffix(0x18), " ?"},
        {attr_suffix(std::string_view(" ")), " "},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].actual, cases[i].expected) << "case " << i;
    }
}

TEST(Formatting, TextsNeverGrowBeyond255) {
    std::string text = "1";
    pad_left(text, 400);
    EXPECT_EQ(text.size(), 255u);
    pad_size_screen(text, 255, 1);
    EXPECT_EQ(text.size(), 255u);
}

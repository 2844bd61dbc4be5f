#include "platform/cp437.h"

#include <gtest/gtest.h>

TEST(CodePage437, NativeNamesBecomeTheirBytesOrQuestionMarks) {
    struct Case {
        std::string native, dos;
    };
    const Case cases[] = {
        {"plain.txt", "plain.txt"},
        {"caf\xC3\xA9", "caf\x82"},               // é
        {"\xE2\x94\x82\xE2\x94\x9C", "\xB3\xC3"}, // │├ box drawing
        {"euro\xE2\x82\xAC", "euro?"},            // € is not in the code page
        {"a\\b", "a?b"},                          // the DOS separator
        {"bad\xFF\xFEutf8", "bad??utf8"},         // not UTF-8
        {"cut\xC3", "cut?"},                      // truncated sequence
        {"\xC0\xAF", "??"},                       // overlong form of '/'
        {"line\nbreak", "line\nbreak"},           // control bytes stay
        {"\xF0\x9F\x98\x80", "?"},                // outside the BMP
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp437_from_utf8(c.native), c.dos) << c.native;
    }
}

TEST(CodePage437, EveryByteRoundTripsThroughUtf8) {
    std::string all;
    for (int b = 1; b < 256; ++b) {
        if (b != '\\') {
            all += static_cast<char>(b);
        }
    }
    EXPECT_EQ(cp437_from_utf8(utf8_from_cp437(all)), all);
    EXPECT_EQ(utf8_from_cp437("\xC0\xC4"), "\xE2\x94\x94\xE2\x94\x80"); // └─
}

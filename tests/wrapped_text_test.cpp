// Wrapping printed text within a column, in the system font on an image (digits 8 pixels wide,
// the space 4).
#include "views/common/wrapped_text.h"

#include "platform/gui/device_context.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs a table of texts through wrap_utf8 and compares the returned lines exactly. The edge rows
// pin that empty text still gives one empty line, and that a width too small for any character
// still puts one whole character, not one byte, on each line.
TEST(WrappedText, BreaksAfterSpacesAndSlashesAndInsideWordsOnlyWhenItMust) {
    QImage image(10, 10, QImage::Format_RGB32);
    DeviceContext dc(image);
    struct Case {
        std::string text;
        // Both in pixels; indent narrows the lines after the first. With 48 and 16, "11 22" (36)
        // fits the first line, but "33 44" (also 36) exceeds the remaining 32 and is split.
        int width, indent;
        // Expected without the space at a break or at the end of the text, which also doesn't
        // count towards the width: "1234 " fits in 32.
        std::vector<std::string> lines;
    };
    // "1234 " is 36 pixels wide, "1234" 32.
    for (const Case& c : std::vector<Case>{
             {"", 40, 0, {""}},
             {"1234 5678", 72, 0, {"1234 5678"}},
             {"1234 5678", 40, 0, {"1234", "5678"}},
             {"1234 5678 ", 32, 0, {"1234", "5678"}},
             {"12/34/56/78", 48, 0, {"12/34/", "56/78"}},
             {"123456789012", 40, 0, {"12345", "67890", "12"}},
             {"11 22 33 44", 48, 16, {"11 22", "33", "44"}},
             {"1 1234567", 40, 0, {"1", "12345", "67"}},
             {"\u00e9\u00e9\u00e9\u00e9", 1, 0, {"\u00e9", "\u00e9", "\u00e9", "\u00e9"}},
         }) {
        EXPECT_EQ(wrap_utf8(dc, c.text, c.width, c.indent), c.lines)
            << "\"" << c.text << "\" in " << c.width;
    }
}

} // namespace

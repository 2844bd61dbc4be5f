// The rows of the tree map drawn on an offscreen image: the tree lines pixel by pixel, and each
// column's text compared with the same text drawn alone where that column belongs.
#include "platform/gui/device_context.h"
#include "treemap_fixture.h"
#include "views/common/visible_records.h"
#include "views/treemap/listing_source.h"
#include "views/treemap/tree_row.h"

#include <QImage>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

constexpr int image_width = 640;
constexpr int image_height = 60;
constexpr int row_y = 15;

QImage blank_image() {
    QImage image(image_width, image_height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QImage drawn_row(const TreeRecord& record) {
    QImage image = blank_image();
    DeviceContext dc(image);
    draw_screen_row(dc, directory_of(record), row_y);
    return image;
}

/// The text drawn by itself at (x, row_y), as a column of the row should look.
QImage drawn_text(int x, const std::string& text) {
    QImage image = blank_image();
    DeviceContext dc(image);
    dc.text_out(x, row_y, text);
    return image;
}

bool same_pixels(const QImage& a, const QImage& b, int left, int right) {
    for (int y = 0; y < image_height; ++y) {
        for (int x = left; x < right; ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return false;
            }
        }
    }
    return true;
}

bool blank_between(const QImage& a, int left, int right) {
    return same_pixels(a, blank_image(), left, right);
}

/// The black pixels of the prefix area x 0 .. right − 1 of the row.
std::set<std::pair<int, int>> black_pixels(const QImage& image, int right) {
    std::set<std::pair<int, int>> black;
    for (int y = 0; y < image_height; ++y) {
        for (int x = 0; x < right; ++x) {
            if (image.pixel(x, y) == qRgb(0, 0, 0)) {
                black.insert({x, y - row_y});
            } else {
                EXPECT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << "at " << x << ", " << y;
            }
        }
    }
    return black;
}

void add_vertical(std::set<std::pair<int, int>>& s, int x, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
        s.insert({x, y});
    }
}
void add_horizontal(std::set<std::pair<int, int>>& s, int x0, int x1, int y) {
    for (int x = x0; x < x1; ++x) {
        s.insert({x, y});
    }
}

std::string spaces(int n) {
    return std::string(static_cast<size_t>(n), ' ');
}

} // namespace

TEST(TreeMapRow, TreeLinesOfEachBoxDrawingByte) {
    // Column i spans x = 8(i − 1) + 5 to 8i + 5; the row is 15 pixels high, the horizontal at
    // y + 8, and no line draws its end point.
    struct Case {
        std::string tree_line;
        std::set<std::pair<int, int>> expected;
    };
    std::set<std::pair<int, int>> tee, corner, bar_space_corner, bars;
    add_vertical(tee, 5, 0, 15);    // 0xC3: the whole vertical...
    add_horizontal(tee, 5, 13, 8);  // ...and the horizontal
    add_horizontal(tee, 13, 21, 8); // 0xC4
    add_vertical(corner, 5, 0, 8);  // 0xC0: upper half, joined to the horizontal
    add_horizontal(corner, 5, 13, 8);
    add_horizontal(corner, 13, 21, 8);
    add_vertical(bar_space_corner, 5, 0, 15); // 0xB3, then a space that draws nothing
    add_vertical(bar_space_corner, 21, 0, 8);
    add_horizontal(bar_space_corner, 21, 29, 8);
    add_horizontal(bar_space_corner, 29, 37, 8);
    add_vertical(bars, 5, 0, 15);
    add_vertical(bars, 21, 0, 15);
    add_horizontal(bars, 21, 29, 8);
    add_horizontal(bars, 29, 37, 8);
    const Case cases[] = {
        {"\xC3\xC4"
         "DOS",
         tee},
        {"\xC0\xC4"
         "BRIM",
         corner},
        {"\xB3 \xC0\xC4"
         "TEMP",
         bar_space_corner},
        {"\xB3 \xC3\xC4"
         "SYSTEM",
         bars},
        {"\\ (ROOT)", {}},
    };
    for (const Case& c : cases) {
        const TreeRecord record = make_record({c.tree_line, "C:\\X", 0, spaces(12), 0x10, 0, 1});
        const int j = prefix_length(record.tree_line.view());
        const QImage row = drawn_row(record);
        EXPECT_EQ(black_pixels(row, 8 * j + 5), c.expected) << c.tree_line;
        // No line runs on into the name: the name area looks like the name drawn alone.
        EXPECT_TRUE(same_pixels(row, drawn_text(8 * j + 5, row_name(directory_of(record), j)),
                                8 * j + 5, 190))
            << c.tree_line;
    }
}

TEST(TreeMapRow, EachColumnHoldsItsTextWhereItBelongs) {
    struct Case {
        FixtureRow row;
        int name_x;
        std::string name, own, cum, files, subdirs; // empty cum / subdirs: nothing drawn
    };
    const Case cases[] = {
        // The root: no prefix, name at 5, every column filled.
        {{"\\ (ROOT)", "C:\\", 1234, "   1,357,912", 0x20, 7, 6},
         5,
         "\\ (ROOT) ",
         spaces(11) + "1,234",
         spaces(4) + "1,357,912",
         spaces(10) + "7",
         spaces(10) + "6"},
        // A leaf: blank cumulative size and no subdirectory count.
        {{"\xC3\xC4"
          "DOS",
          "C:\\DOS", 45678, spaces(12), 0x10, 12, 1},
         21,
         "DOS ",
         spaces(9) + "45,678",
         "",
         spaces(8) + "12",
         ""},
        // A hidden directory with a single subdirectory shows 2.
        {{"\xB3 \xC3\xC4"
          "WIN",
          "C:\\A\\WIN", 10000000, "  10,500,000", 0x12, 300, 2},
         37,
         "WIN (H)",
         spaces(2) + "10,000,000",
         spaces(2) + "10,500,000",
         spaces(6) + "300",
         spaces(10) + "2"},
        // A cumulative size beyond 32 bits is shown in full.
        {{"\xC0\xC4"
          "BIG",
          "C:\\BIG", 2147483647, "5,000,000,000", 0x30, 32767, 32767},
         21,
         "BIG (A)",
         "2,147,483,647",
         "5,000,000,000",
         spaces(3) + "32767",
         spaces(3) + "32767"},
        // A name that starts with a byte above 0xB2 loses it to the prefix.
        {{"\xC3\xC4\xE0"
          "BC",
          "C:\\\xE0"
          "BC",
          5, spaces(12), 0x10, 0, 1},
         29,
         "BC ",
         spaces(18) + "5",
         "",
         spaces(10) + "0",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.tree_line);
        const QImage row = drawn_row(make_record(c.row));
        EXPECT_TRUE(same_pixels(row, drawn_text(c.name_x, c.name), c.name_x, 190));
        EXPECT_TRUE(same_pixels(row, drawn_text(190, c.own), 190, 285));
        if (c.cum.empty()) {
            EXPECT_TRUE(blank_between(row, 285, 385));
        } else {
            EXPECT_TRUE(same_pixels(row, drawn_text(285, c.cum), 285, 385));
        }
        EXPECT_TRUE(same_pixels(row, drawn_text(385, c.files), 385, 455));
        if (c.subdirs.empty()) {
            EXPECT_TRUE(blank_between(row, 455, image_width));
        } else {
            EXPECT_TRUE(same_pixels(row, drawn_text(455, c.subdirs), 455, image_width));
        }
    }
}

TEST(TreeMapRow, ByteAboveB2AtTheStartOfANameDrawsNoLine) {
    const TreeRecord record = make_record({"\xC3\xC4\xE0"
                                           "BC",
                                           "C:\\X", 0, spaces(12), 0x10, 0, 1});
    EXPECT_EQ(prefix_length(record.tree_line.view()), 3);
    const QImage row = drawn_row(record);
    EXPECT_TRUE(blank_between(row, 21, 29)); // the third prefix column
}

TEST(TreeMapRow, NameIsCutTo63WithTheSuffix) {
    const std::string long_name = "\xC0\xC4" + std::string(61, 'N');
    TreeRecord record = make_record({long_name, "C:\\N", 0, spaces(12), 0x11, 0, 1});
    EXPECT_EQ(row_name(directory_of(record), 2), std::string(61, 'N')); // no room left for " (R)"
    record = make_record({"\xC0\xC4"
                          "AB",
                          "C:\\AB", 0, spaces(12), 0x11, 0, 1});
    EXPECT_EQ(row_name(directory_of(record), 2), "AB (R)");
}

TEST(TreeMapRow, DamagedFieldsReadWithinTheRecord) {
    TreeRecord record = make_record({"\xC3\xC4"
                                     "X",
                                     "C:\\X", 0, "  12,x45", 0x10, 0, 1});
    EXPECT_EQ(directory_of(record).cumulative_size, 0); // not a number
    record.tree_line.length = 255;                      // reads as the capacity, 63 characters
    record.cum_size_text.length = 200;
    record.attr.length = 9;
    EXPECT_EQ(row_name(directory_of(record), 2).size(), 61u);
    EXPECT_EQ(directory_of(record).cumulative_size, 0);
    drawn_row(record); // draws, reading nothing beyond the record
}

TEST(TreeMapRow, ADamagedCumulativeSizeIsDrawnBlank) {
    // The same field that brimscan tree shows blank (cli listing test).
    const TreeRecord damaged =
        make_record({"\xC3\xC4X", "C:\\X", 12, damaged_cum_size_text, 0x10, 0, 1});
    const TreeRecord blank = make_record({"\xC3\xC4X", "C:\\X", 12, spaces(12), 0x10, 0, 1});
    EXPECT_EQ(drawn_row(damaged), drawn_row(blank));
}

TEST(TreeMapRow, RecordsMeetingABand) {
    struct Case {
        int64_t top, bottom, count;
        int extent;
        int64_t first, last;
    };
    // Record k lies at y = 15(k + 1) .. 15(k + 1) + extent − 1.
    const Case cases[] = {
        {0, 15, 10, 15, 0, -1}, // above the first row
        {0, 16, 10, 15, 0, 0},  // the first pixel row of record 0
        {0, 300, 10, 15, 0, 9}, // all of a short file
        {29, 30, 10, 15, 0, 0}, // the last pixel row of record 0
        {30, 31, 10, 15, 1, 1},
        {30, 31, 10, 16, 0, 1}, // record 0's text hangs one pixel into record 1
        {1500, 1800, 1000000, 16, 98, 118},
        {15000000, 15000300, 1000000, 16, 999998, 999999},
        {0, 300, 0, 15, 0, -1}, // no records
    };
    for (const Case& c : cases) {
        const RecordSpan span = records_meeting(c.top, c.bottom, c.count, c.extent);
        EXPECT_EQ(span.first, c.first) << c.top << ".." << c.bottom;
        EXPECT_EQ(span.size(), c.last - c.first + 1) << c.top << ".." << c.bottom;
    }
}

TEST(TreeMapRow, UnitsKeepTheUsualColumnsThatBytesWiden) {
    QImage probe(1, 1, QImage::Format_RGB32);
    const DeviceContext dc(probe);
    // Sizes no byte column holds at its usual width: in bytes the columns widen and move right.
    ListingFigures figures;
    figures.own = int64_t{1} << 62;
    figures.cumulative = INT64_MAX;
    figures.files = 3;
    figures.subtree = 2;
    const RowLayout bytes = screen_layout(dc, figures, Measure::apparent);
    EXPECT_GT(bytes.cum_x, screen_cum_size_x);

    const RowLayout units = screen_layout(dc, figures, Measure::apparent, SizeUnits::binary);
    EXPECT_EQ(units.own_x, screen_own_size_x);
    EXPECT_EQ(units.cum_x, screen_cum_size_x);
    EXPECT_EQ(units.files_x, screen_files_x);
    EXPECT_EQ(units.subdirs_x, screen_subdirs_x);
    EXPECT_EQ(units.right, screen_listing_right);
    // Unit texts end where eight digits end, and the widest one stays inside its column.
    const int eight_digits = dc.get_text_extent(screen_size_text(10'000'000)).cx;
    EXPECT_EQ(units.own_right, screen_own_size_x + eight_digits);
    EXPECT_EQ(units.cum_right, screen_cum_size_x + eight_digits);
    const int widest = dc.get_text_extent("1023.9 MB").cx;
    EXPECT_GE(units.own_right - widest, screen_own_size_x);
    EXPECT_GE(units.cum_right - widest, screen_cum_size_x);

    // On paper the same: the usual columns, texts ending after 12 characters.
    const RowLayout paper =
        print_layout(dc, figures, Measure::apparent, 30, 50, 2400, 0, SizeUnits::binary);
    const int char_width = 30;
    EXPECT_EQ(paper.own_x, 18 * char_width);
    EXPECT_EQ(paper.cum_x, 36 * char_width);
    EXPECT_EQ(paper.own_right,
              18 * char_width + dc.get_text_extent(print_size_text(10'000'000)).cx);
}

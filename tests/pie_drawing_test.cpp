// The pie drawn on an offscreen image: slice colours near their mid-angles,
// legend boxes and gaps, the raised first slice, the small-window box, the
// radius drawn for an empty slice, the total line; and the legend texts.
#include "views/pie/pie_drawing.h"

#include "chart_pixels.h"
#include "charts/pie_legend_text.h"
#include "platform/gui/device_context.h"
#include "views/common/chart_colours.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

ColorRef row_colour(int row) {
    return chart_colours[static_cast<size_t>((row + 2) % 16)];
}

PieSelection rows_of(const std::vector<double>& percentages) {
    PieSelection sel;
    for (size_t i = 0; i < percentages.size(); ++i) {
        sel.percentages[i] = percentages[i];
        if (percentages[i] > 0) {
            sel.names[i] = "DIR" + std::to_string(i);
            sel.byte_counts[i] = static_cast<int64_t>(percentages[i] * 1000);
        }
    }
    return sel;
}

struct Drawn {
    QImage image{760, 340, QImage::Format_RGB32};
    int64_t total = 0;
    Drawn(const PieSelection& sel, PieGeometry g) {
        image.fill(Qt::white);
        DeviceContext dc(image);
        total = draw_pie(dc, sel, g);
    }
};

// The screen layout on a client of 350 × 300: R = r = 130, centre (140, 150),
// legend column at 290.
constexpr PieGeometry normal{350, 300, 1};
constexpr int cx = 140, cy = 150, lx = 290;

// A point at 0.6 of the radius on the device angle (degrees, clockwise).
QPoint inner(double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    return {static_cast<int>(std::lround(cx + 78 * std::cos(a))),
            static_cast<int>(std::lround(cy + 78 * std::sin(a)))};
}

TEST(PieDrawing, SlicesRunCounterClockwiseFromThreeOClockInRowColours) {
    const std::vector<double> pct = {40, 25, 15, 10, 0, 5, 5};
    Drawn d(rows_of(pct), normal);
    double before = 0;
    for (size_t i = 0; i < pct.size(); ++i) {
        if (pct[i] > 0) {
            // Counter-clockwise on the screen is towards smaller device angles.
            const QPoint p = inner(-(before + pct[i] / 2) / 100 * 360);
            EXPECT_EQ(pixel(d.image, p.x(), p.y()), row_colour(int(i))) << "row " << i;
        }
        before += pct[i];
    }
}

TEST(PieDrawing, EveryRowHasItsColourAndLegendBox) {
    Drawn d(rows_of(std::vector<double>(16, 6.25)), normal);
    for (int i = 0; i < 16; ++i) {
        const QPoint p = inner(-(i + 0.5) * 22.5);
        EXPECT_EQ(pixel(d.image, p.x(), p.y()), row_colour(i)) << "slice " << i;
        const int ly = 14 * i + 20;
        EXPECT_EQ(pixel(d.image, lx + 18, ly + 6), row_colour(i)) << "box " << i;
        EXPECT_EQ(pixel(d.image, lx + 10, ly + 6), black) << "box outline " << i;
    }
    EXPECT_EQ(row_colour(14), black);
    EXPECT_EQ(row_colour(15), white);
}

TEST(PieDrawing, ZeroPercentRowsLeaveAGapInTheLegend) {
    Drawn d(rows_of({50, 0, 30, 20}), normal);
    const int gap_y = 14 * 1 + 20;
    for (int y = gap_y - 2; y < gap_y + 12; ++y) {
        for (int x = lx; x < lx + 420; ++x) {
            ASSERT_EQ(pixel(d.image, x, y), white) << x << "," << y;
        }
    }
    EXPECT_EQ(pixel(d.image, lx + 18, 20 + 6), row_colour(0));
    EXPECT_EQ(pixel(d.image, lx + 18, 14 * 2 + 20 + 6), row_colour(2));
}

TEST(PieDrawing, OneDirectoryFillsNearlyTheWholeRaisedEllipse) {
    Drawn d(rows_of({100}), normal);
    // The first slice's box is 20 wider and 10 lower-topped: it reaches
    // beyond the radius on the right.
    EXPECT_EQ(pixel(d.image, cx + 135, cy - 30), row_colour(0));
    for (double a : {-90.0, -180.0, 90.0, 135.0, 45.0}) {
        const QPoint p = inner(a);
        EXPECT_EQ(pixel(d.image, p.x(), p.y()), row_colour(0)) << a;
    }
    // Start raised by 2, end turned on by 2 degrees: a thin wedge stays open
    // just below three o'clock.
    EXPECT_EQ(pixel(d.image, cx + 110, cy), white);
}

TEST(PieDrawing, AnEmptyArcIsDrawnAsARadiusNotAFullEllipse) {
    // 0.1 percent is less than half a degree: start and end round alike.
    Drawn d(rows_of({99.9, 0.1}), normal);
    int green = 0;
    for (int y = 0; y < d.image.height(); ++y) {
        for (int x = 0; x < lx; ++x) {
            green += pixel(d.image, x, y) == row_colour(1);
        }
    }
    EXPECT_EQ(green, 0);
    EXPECT_EQ(pixel(d.image, cx + 60, cy), black); // the radius in the pen
    EXPECT_EQ(pixel(d.image, lx + 18, 14 + 20 + 6), row_colour(1));
}

TEST(PieDrawing, SmallWindowsWidenEverySliceBy6) {
    // Client 170 × 140: R = r = 50, centre (60, 70); every box is
    // (10, 20, 116, 117), row 0 loses its offset of 20.
    const PieGeometry small{170, 140, 1};
    Drawn d(rows_of({50, 50}), small);
    EXPECT_EQ(pixel(d.image, 113, 75), row_colour(1)); // lower half, beyond r
    EXPECT_EQ(pixel(d.image, 120, 60), white);         // where e = 20 would reach
    EXPECT_EQ(pixel(d.image, 100, 40), row_colour(0));
    Drawn big(rows_of({50, 50}), PieGeometry{180, 150, 1});
    // At 180 × 150 the offsets are the normal ones: row 1 is a plain circle.
    EXPECT_EQ(pixel(big.image, 10 + 55 + 55 + 3, 75 + 5), white);
}

TEST(PieDrawing, TotalLineUnderTheLegend) {
    Drawn d(rows_of({60, 40}), normal);
    const int ly = 14 * 15 + 20;
    EXPECT_EQ(pixel(d.image, lx + 35, ly + 19), black);
    EXPECT_EQ(pixel(d.image, lx + 419, ly + 19), black);
    EXPECT_EQ(pixel(d.image, lx + 420, ly + 19), white);
    EXPECT_EQ(d.total, 100000);
}

TEST(PieDrawing, InUnitsTheByteCountsEndWhereTenDigitsEnd) {
    QImage image(760, 340, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        DeviceContext dc(image);
        draw_pie(dc, rows_of({60, 40}), normal, -1, SizeUnits::binary);
    }
    struct Cell {
        int y;
        std::string text;
    };
    // Rows 0 and 1 (60,000 and 40,000 bytes) and the total line (100,000).
    for (const Cell& c :
         {Cell{18, "58.6 KB"}, Cell{32, "39.1 KB"}, Cell{14 * 15 + 20 + 25, "97.7 KB"}}) {
        QImage expected(image.size(), QImage::Format_RGB32);
        expected.fill(Qt::white);
        DeviceContext dc(expected);
        const int right = lx + 315 + dc.get_text_extent(pie_byte_count_text(1'000'000'000, 1)).cx;
        dc.text_out(right - dc.get_text_extent(c.text).cx, c.y, c.text);
        const QRect cell(lx + 300, c.y, 120, 14);
        EXPECT_EQ(image.copy(cell), expected.copy(cell)) << c.text;
    }
}

TEST(PieDrawing, LeavesTheContextAsItFoundIt) {
    QImage image(760, 340, QImage::Format_RGB32);
    DeviceContext dc(image);
    const Brush brush = Brush::solid(rgb(1, 2, 3));
    dc.select_object(brush);
    draw_pie(dc, rows_of({70, 30}), normal);
    EXPECT_EQ(dc.current_brush().color(), rgb(1, 2, 3));
    EXPECT_EQ(dc.text_color(), black);
    EXPECT_EQ(dc.bk_mode(), OPAQUE);
}

struct TextCase {
    const char* label;
    std::string got;
    std::string want;
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.label; }
};

std::string spaces(int n) {
    return std::string(static_cast<size_t>(n), ' ');
}

class LegendTexts : public ::testing::TestWithParam<TextCase> {};
TEST_P(LegendTexts, AreFormattedToTheLetter) {
    EXPECT_EQ(GetParam().got, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LegendTexts,
    ::testing::Values(
        TextCase{"pct_small_screen", pie_percentage_text(5.5, 1), "  5.50 %"},
        TextCase{"pct_small_paper", pie_percentage_text(5.5, 5), " 5.50 %"},
        TextCase{"pct_ten", pie_percentage_text(10.0, 1), "10.00 %"},
        TextCase{"pct_hundred", pie_percentage_text(100.0, 1), "100.00 %"},
        TextCase{"pct_tiny", pie_percentage_text(0.004, 1), "  0.00 %"},
        // 13 spaces and "0", two fewer below a thousand, 13 again in front.
        TextCase{"bytes_zero_screen", pie_byte_count_text(0, 1), spaces(24) + "0"},
        TextCase{"bytes_zero_paper", pie_byte_count_text(0, 5), spaces(18) + "0"},
        TextCase{"bytes_999", pie_byte_count_text(999, 1), spaces(20) + "999"},
        TextCase{"bytes_1000", pie_byte_count_text(1000, 1), spaces(17) + "1,000"},
        TextCase{"bytes_999999", pie_byte_count_text(999999, 1), spaces(13) + "999,999"},
        TextCase{"bytes_million", pie_byte_count_text(1234567, 1), spaces(10) + "1,234,567"},
        TextCase{"bytes_million_paper", pie_byte_count_text(1234567, 5), spaces(8) + "1,234,567"},
        TextCase{"bytes_largest", pie_byte_count_text(2147483647, 1), spaces(2) + "2,147,483,647"},
        TextCase{"bytes_wide", pie_byte_count_text(100000000000, 1), "100,000,000,000"},
        TextCase{"bytes_wide_paper", pie_byte_count_text(100000000000, 5), " 100,000,000,000"},
        TextCase{"total_zero", pie_total_text(0), spaces(26) + "0"},
        TextCase{"total_5000", pie_total_text(5000), spaces(18) + "5,000"},
        TextCase{"total_wide", pie_total_text(12345678901234), "12,345,678,901,234"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace

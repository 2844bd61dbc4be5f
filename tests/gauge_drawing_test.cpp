// The gauge paint, read back from the pixels of an image: where each gauge stands, how the
// dial splits into free and used parts, where its texts go, and the scale factor rules.
#include "views/gauge/gauge_drawing.h"

#include "charts/gauge_table.h"
#include "gauge_drives.h"
#include "gauge_pixels.h"
#include "platform/gui/device_context.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

GaugeTable table_of(const std::vector<std::pair<char, double>>& gauges) {
    GaugeTable table;
    for (const auto& [letter, percentage] : gauges) {
        table.entries[static_cast<size_t>(table.gauge_count++)] = {letter, percentage};
    }
    return table;
}

// Paints the gauges on a fresh image. With hollow frames the frames are drawn with a null
// brush, so that the white cells of the texts inside them show against the backdrop.
QImage painted(const GaugeTable& table, int scale_factor, int width, int height,
               bool hollow_frames = false) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(backdrop | 0xFF000000);
    DeviceContext dc(image);
    if (hollow_frames) {
        dc.select_object(Brush::stock(NULL_BRUSH));
    }
    paint_gauges(dc, table, scale_factor);
    return image;
}

} // namespace

TEST(GaugeDrawing, ThreeGaugesStandTwoToARow) {
    GaugeDrives drives;
    drives.set_first(3, 20'000'000'000, 50);
    const QImage image = painted(table_of({{'C', 50}, {'D', 25}, {'E', 75}}), 1, 450, 330);
    keep(image, "three_gauges");

    struct Origin {
        int x0, y;
    };
    for (const Origin o : {Origin{40, 20}, Origin{240, 20}, Origin{40, 170}}) {
        SCOPED_TRACE(testing::Message() << "gauge at " << o.x0 << ", " << o.y);
        // The frame from (x0 − 5, y) to (x0 + 155, y + 100), right and bottom outside.
        EXPECT_EQ(at(image, o.x0 - 5, o.y), black);
        EXPECT_EQ(at(image, o.x0 + 154, o.y + 99), black);
        EXPECT_EQ(at(image, o.x0 - 6, o.y + 50), backdrop);
        EXPECT_EQ(at(image, o.x0 + 155, o.y + 50), backdrop);
        EXPECT_EQ(at(image, o.x0, o.y + 10), white); // the frame's inside, beside the dial
        // "Drive X" in blue on grey below the frame.
        EXPECT_TRUE(cell_starts_at(image, o.x0 + 50, o.y + 105, label_grey));
    }
    // Nothing stands right of the third gauge.
    EXPECT_EQ(at(image, 235, 170), backdrop);
    EXPECT_EQ(at(image, 300, 220), backdrop);

    int blue_ink = 0;
    for (int x = 90; x < 150; ++x) {
        for (int y = 125; y < 140; ++y) {
            blue_ink += at(image, x, y) == blue;
        }
    }
    EXPECT_GT(blue_ink, 20) << "the drive label is written in blue";
}

TEST(GaugeDrawing, DialSplitsIntoFreeAndUsedParts) {
    GaugeDrives drives;
    drives.set('C', 0, 1'000'000'000);
    // Centre of the dial: (115, 117). Points left and right of it in the upper half, and two
    // close beside the top, where half free puts the boundary.
    struct Case {
        double percentage;
        QRgb right, near_top_right, near_top_left, left;
    };
    const std::vector<Case> cases = {
        {0.0, magenta, magenta, magenta, magenta}, {25.0, green, magenta, magenta, magenta},
        {50.0, green, green, magenta, magenta},    {75.0, green, green, green, magenta},
        {100.0, green, green, green, green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percentage << " % free");
        const QImage image = painted(table_of({{'C', c.percentage}}), 1, 450, 330);
        keep(image, "dial_" + std::to_string(static_cast<int>(c.percentage)));
        EXPECT_EQ(at(image, 170, 105), c.right);
        EXPECT_EQ(at(image, 118, 50), c.near_top_right);
        EXPECT_EQ(at(image, 112, 50), c.near_top_left);
        EXPECT_EQ(at(image, 60, 105), c.left);
        // Only the upper half of the ellipse is a dial; below its rays the frame stays white.
        EXPECT_EQ(at(image, 60, 118), white);
        EXPECT_EQ(at(image, 170, 118), white);
        // The hub: a small white circle outlined in black at the dial's centre.
        EXPECT_EQ(at(image, 115, 113), white);
        EXPECT_EQ(at(image, 111, 116), black);
    }
}

TEST(GaugeDrawing, TextsStandAtTheirPlaces) {
    GaugeDrives drives;
    drives.set('C', 1'234'567'890, 20'000'000'000); // "(1234M free)", "20000M"
    drives.set('D', 5'000'000, 5'000'000);          // "(5M free)", "5M"
    struct Case {
        double percentage;
        int percentage_x; // relative to x0
    };
    // Exactly 100.0 % moves its wider text 5 pixels left; 99.96 % reads the same but stays.
    for (const Case c : {Case{0.0, 55}, Case{45.3, 55}, Case{100.0, 50}, Case{99.96, 55}}) {
        SCOPED_TRACE(testing::Message() << c.percentage << " % free");
        const QImage image =
            painted(table_of({{'C', c.percentage}, {'D', c.percentage}}), 1, 450, 330, true);
        for (const int x0 : {40, 240}) {
            const int y = 20;
            EXPECT_TRUE(cell_starts_at(image, x0 + c.percentage_x, y + 3, white));
            EXPECT_TRUE(cell_starts_at(image, x0 - 5, y + 100, white));   // "E"
            EXPECT_TRUE(cell_starts_at(image, x0 + 145, y + 100, white)); // "F"
            EXPECT_TRUE(cell_starts_at(image, x0 + 45, y - 18, white));   // free text
        }
        // The size text is right-aligned at x0 + 150 for 8-pixel characters.
        EXPECT_TRUE(cell_starts_at(image, 40 + 150 - 8 * 6, 20 + 113, white));  // "20000M"
        EXPECT_TRUE(cell_starts_at(image, 240 + 150 - 8 * 2, 20 + 113, white)); // "5M"
    }
}

// The grey cell of "Drive X" and the white cell of the size text, as rectangles of the image.
QRect cell_of(const QImage& image, int x, int y, QRgb c) {
    int right = x;
    while (at(image, right + 1, y) == c) {
        ++right;
    }
    int bottom = y;
    while (at(image, x, bottom + 1) == c) {
        ++bottom;
    }
    return QRect(QPoint(x, y), QPoint(right, bottom));
}

TEST(GaugeDrawing, ALargeDrivesSizeMovesBelowTheDrivesName) {
    for (const int scale : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        GaugeDrives drives;
        drives.set('C', 4'000'000'000'000, 20'000'000'000'000); // "20000000M"
        drives.set('D', 4'000'000'000, 20'000'000'000);         // "20000M"
        const QImage image =
            painted(table_of({{'C', 20}, {'D', 20}}), scale, 450 * scale, 330 * scale, true);
        keep(image, "large_drive_" + std::to_string(scale));
        const int s = scale;
        const int y = 20 + (s > 1 ? 20 * s : 0);
        for (const int x0 : {40 * s, 240 * s}) {
            const QRect label = cell_of(image, x0 + 50 * s, y + 105 * s, label_grey);
            ASSERT_GT(label.width(), 20);
            const int size_x = x0 + (150 - 8 * (x0 == 40 * s ? 9 : 6)) * s;
            // The size text's cell starts right-aligned, either at its place or just below the
            // name, and never covers it.
            const int size_y = cell_starts_at(image, size_x, y + 113 * s, white)
                                   ? y + 113 * s
                                   : label.bottom() + 1;
            ASSERT_TRUE(cell_starts_at(image, size_x, size_y, white)) << x0;
            const QRect size = cell_of(image, size_x, size_y, white);
            EXPECT_FALSE(size.intersects(label)) << x0;
            // On the screen the 20 TB drive's figure starts left of the name's end: it had to
            // move; the 20 GB one stays where it always stood, as does everything on paper,
            // where the places grow with the scale and the screen font does not.
            EXPECT_EQ(size_y == y + 113 * s, s > 1 || x0 != 40 * s) << x0;
        }
    }
}

TEST(GaugeDrawing, ScaleFactorZeroDrawsLikeTheScreen) {
    GaugeDrives drives;
    drives.set_first(3, 20'000'000'000, 30);
    const GaugeTable table = table_of({{'C', 30}, {'D', 0.5}, {'E', 100}});
    EXPECT_EQ(painted(table, 0, 450, 330), painted(table, 1, 450, 330));
}

TEST(GaugeDrawing, AboveScreenScaleAlmostFullDrivesShowNoFreePart) {
    GaugeDrives drives;
    drives.set('C', 10'000'000, 1'000'000'000);
    struct Case {
        int scale_factor;
        double percentage;
        bool free_part;
    };
    for (const Case c : {Case{2, 1.0, false}, Case{2, 1.1, true}, Case{5, 0.0, false},
                         Case{5, 1.05, true}, Case{1, 1.0, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "scale " << c.scale_factor << ", " << c.percentage << " % free");
        const QImage image = painted(table_of({{'C', c.percentage}}), c.scale_factor,
                                     450 * c.scale_factor, 200 * c.scale_factor);
        EXPECT_EQ(count_of(image, green) > 0, c.free_part);
        EXPECT_GT(count_of(image, magenta), 0);
    }
}

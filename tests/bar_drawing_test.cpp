// The bar graph drawn on an offscreen image from a fixture tree file: bar
// geometry and colours, 1-pixel bars, labels character by character, the
// scale legend, rescaling on scroll, the decided cases (reference size 0, a
// record beyond the end of the file) and paints limited to the update area.
#include "views/bar/bar_drawing.h"

#include "chart_pixels.h"
#include "pie_tree_fixture.h"
#include "platform/gui/device_context.h"
#include "scan/drive_source.h"
#include "views/bar/label_glyphs.h"
#include "views/common/chart_colours.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

LogFont bar_font() {
    LogFont f;
    f.height = -9;
    f.weight = 500;
    f.pitch_and_family = 2;
    f.face_name = "Arial";
    return f;
}

QImage blank(int w = 900, int h = 400) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

struct Graph {
    SizeTable bars;
    QImage image = blank();
    int64_t reference = 0;
    SizeUnits units = SizeUnits::bytes;

    void draw(long scroll_x, Rect update = {-100000, -100000, 100000, 100000}) {
        DeviceContext dc(image);
        dc.set_viewport_org(static_cast<int>(-8 * scroll_x), 0);
        BarGraphView view;
        view.bars = &bars;
        const std::unique_ptr<DriveSource> source =
            open_drive_source('C', ScanOptions{},
                              SourceRequest{.without_tree_file = WithoutTreeFile::show_recorded,
                                            .tree_file_only = true});
        view.source = source.get();
        view.text_colour = black;
        view.font = bar_font();
        view.scroll_x = scroll_x;
        view.units = units;
        reference = draw_bar_graph(dc, view, update);
    }
};

// The label as a person reads it: each character drawn alone at its place.
QImage label_reference(int bar, const std::string& label) {
    QImage img = blank();
    DeviceContext dc(img);
    dc.select_object(Font::from_logfont(bar_font()));
    for (size_t j = 1; j <= label.size(); ++j) {
        dc.text_out(20 * bar + 5, 150 + 9 * static_cast<int>(j), std::string(1, label[j - 1]));
    }
    return img;
}

// The legend text as drawn alone at (50, 0) in the bar font.
QImage legend_reference(const std::string& text) {
    QImage img = blank();
    DeviceContext dc(img);
    dc.select_object(Font::from_logfont(bar_font()));
    dc.text_out(50, 0, text);
    return img;
}

void expect_same_region(const QImage& a, const QImage& b, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            ASSERT_EQ(pixel(a, x, y), pixel(b, x, y)) << "at " << x << "," << y;
        }
    }
}

class BarDrawing : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<FixtureDir> dirs = {{"C:\\", 0}, {"C:\\DOS", 0}, {"C:\\DOS\\UTIL", 0}};
        for (int i = 3; i < 40; ++i) {
            dirs.push_back({"C:\\D" + std::to_string(i), 0});
        }
        drive.write(dirs);
        // Sorted already: every bar 1000 bytes but bars 5 and 6, just below
        // and at 2/150 of the reference. Bar 0 is the root, bar 1 DOS\UTIL.
        for (int i = 0; i < 40; ++i) {
            const int32_t record = i == 0 ? 0 : i == 1 ? 2 : i == 2 ? 1 : i;
            graph.bars.push_back({record, i == 5 ? 13 : i == 6 ? 14 : 1000});
        }
    }
    FixtureDrive drive;
    Graph graph;
};

TEST_F(BarDrawing, BarsStandOnTheBaselineInTheirColours) {
    graph.draw(0);
    EXPECT_EQ(graph.reference, 1000);
    // Bar 0: exactly 150 pixels from y = 5 to y = 154, x 0 to 17.
    EXPECT_EQ(pixel(graph.image, 9, 4), white);
    EXPECT_EQ(pixel(graph.image, 9, 5), black);
    EXPECT_EQ(pixel(graph.image, 9, 154), black);
    EXPECT_EQ(pixel(graph.image, 9, 155), white);
    EXPECT_EQ(pixel(graph.image, 17, 100), black);
    EXPECT_EQ(pixel(graph.image, 18, 100), white);
    for (int i = 0; i < 40; ++i) {
        if (i == 5 || i == 6) {
            continue;
        }
        EXPECT_EQ(pixel(graph.image, 20 * i + 9, 100), chart_colours[static_cast<size_t>(i % 16)])
            << "bar " << i;
        EXPECT_EQ(pixel(graph.image, 20 * i, 100), black) << "outline of bar " << i;
    }
    EXPECT_EQ(pixel(graph.image, 16 * 20 + 9, 100), black);
    EXPECT_EQ(pixel(graph.image, 32 * 20 + 9, 100), black);
    EXPECT_EQ(pixel(graph.image, 17 * 20 + 9, 100), white);
}

TEST_F(BarDrawing, BarsBelowTwoHundredFiftiethsAreOnePixelAndBlack) {
    graph.draw(0);
    EXPECT_EQ(pixel(graph.image, 5 * 20 + 9, 154), black);
    EXPECT_EQ(pixel(graph.image, 5 * 20 + 9, 153), white);
    EXPECT_EQ(pixel(graph.image, 6 * 20 + 9, 153), black); // 2 pixels: both rows outline
    EXPECT_EQ(pixel(graph.image, 6 * 20 + 9, 152), white);
    EXPECT_EQ(bar_height(13, 1000), 1);
    EXPECT_EQ(bar_height(14, 1000), 2);
    EXPECT_EQ(bar_height(1000, 1000), 150);
}

TEST_F(BarDrawing, LabelsRunDownOneCharacterEveryNinePixels) {
    graph.draw(0);
    expect_same_region(graph.image, label_reference(0, "ROOT"), 0, 156, 20, 220);
    expect_same_region(graph.image, label_reference(1, "DOS\\UTIL"), 20, 156, 40, 250);
    expect_same_region(graph.image, label_reference(2, "DOS"), 40, 156, 60, 250);
}

TEST_F(BarDrawing, ScaleLegendStaysAtTheTopLeft) {
    Graph one;
    one.bars = {{0, 1234567}};
    one.draw(0);
    EXPECT_EQ(pixel(one.image, 25, 7), black);
    EXPECT_EQ(pixel(one.image, 199, 7), black);
    EXPECT_EQ(pixel(one.image, 200, 7), white);
    // "Scale 1,234,567" covers the line from x = 50 with its background.
    int gaps = 0;
    for (int x = 50; x < 120; ++x) {
        gaps += pixel(one.image, x, 7) == white;
    }
    EXPECT_GT(gaps, 10);
    expect_same_region(one.image, legend_reference("Scale 1,234,567"), 50, 0, 140, 7);
    // Scrolled, the legend is drawn at the same place of the client area.
    Graph scrolled{one.bars};
    scrolled.draw(2);
    expect_same_region(scrolled.image, one.image, 20, 0, 201, 14);
}

TEST_F(BarDrawing, InUnitsTheScaleLegendGivesTheReferenceInUnits) {
    Graph one;
    one.bars = {{0, 1234567}};
    one.units = SizeUnits::binary;
    one.draw(0);
    expect_same_region(one.image, legend_reference("Scale 1.2 MB"), 50, 0, 140, 7);
}

TEST_F(BarDrawing, ScrollingThreeUnitsMakesTheNextBarTheReference) {
    graph.bars[0].size = 2000;
    graph.draw(0);
    EXPECT_EQ(pixel(graph.image, 29, 79), white); // bar 1 is 75 tall at first
    EXPECT_EQ(pixel(graph.image, 29, 80), black);
    Graph scrolled{graph.bars};
    scrolled.draw(3);
    EXPECT_EQ(scrolled.reference, 1000);
    // Bar 1 (x 20 to 37) now lies at -4 to 13 on the device, 150 tall.
    EXPECT_EQ(pixel(scrolled.image, 5, 4), white);
    EXPECT_EQ(pixel(scrolled.image, 5, 5), black);
}

TEST_F(BarDrawing, AReferenceOfZeroDrawsEveryBarOnePixelTall) {
    for (SizeEntry& e : graph.bars) {
        e.size = e.size == 1000 ? 0 : e.size;
    }
    graph.bars[0].size = 0;
    graph.draw(0);
    EXPECT_EQ(graph.reference, 0);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(pixel(graph.image, 20 * i + 9, 154), black) << i;
        EXPECT_EQ(pixel(graph.image, 20 * i + 9, 153), white) << i;
    }
}

TEST_F(BarDrawing, RecordsBeyondTheEndOfTheFileHaveNoLabel) {
    // The file was regenerated with fewer directories since the table was made.
    drive.write({{"C:\\", 0}, {"C:\\DOS", 0}});
    graph.draw(0);
    expect_same_region(graph.image, label_reference(0, "ROOT"), 0, 156, 20, 220);
    expect_same_region(graph.image, label_reference(2, "DOS"), 40, 156, 60, 250);
    expect_same_region(graph.image, blank(), 20, 156, 40, 250); // record 2 is gone
    expect_same_region(graph.image, blank(), 60, 156, 800, 400);
}

TEST_F(BarDrawing, PaintingPartOfTheGraphGivesTheSamePixelsThere) {
    graph.draw(0);
    for (Rect update : {Rect{333, 0, 517, 300}, Rect{0, 160, 45, 200}, Rect{781, 0, 800, 400}}) {
        Graph part{graph.bars};
        part.draw(0, update);
        expect_same_region(part.image, graph.image, update.left, update.top, update.right,
                           update.bottom);
        // Bars well away from the area are not drawn at all.
        if (update.left > 100) {
            EXPECT_EQ(pixel(part.image, 9, 100), white);
        }
    }
}

// Label characters are copied from a bitmap where each was drawn once; the
// copies must be exactly what text_out draws, for every byte a path can hold,
// on both kinds of surface a paint meets.
TEST(LabelGlyphs, CopiesAreExactlyWhatTextOutDraws) {
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage copied(1400, 400, format);
        QImage written(1400, 400, format);
        copied.fill(Qt::white);
        written.fill(Qt::white);
        {
            DeviceContext a(copied);
            DeviceContext b(written);
            for (DeviceContext* dc : {&a, &b}) {
                dc->select_object(Font::from_logfont(bar_font()));
                dc->set_text_color(rgb(0, 0, 0));
            }
            LabelGlyphs glyphs(a);
            for (int c = 1; c < 256; ++c) {
                // Columns of 30 characters, 9 pixels apart, as the labels stand.
                const int x = 20 * (c / 30) + 5;
                const int y = 159 + 9 * (c % 30) - 150;
                glyphs.draw(x, y, static_cast<unsigned char>(c));
                b.text_out(x, y, std::string(1, static_cast<char>(c)));
            }
        }
        ASSERT_EQ(copied, written) << "format " << format;
    }
}

TEST(BarLabel, FollowsThePathRule) {
    EXPECT_EQ(bar_label("C:\\"), "ROOT");
    EXPECT_EQ(bar_label("C:\\DOS\\UTIL"), "DOS\\UTIL");
    EXPECT_EQ(bar_label("  \x01\xFF"
                        "C:\\X"),
              "X");
    EXPECT_EQ(bar_label(""), "ROOT");
    EXPECT_EQ(bar_label("C:"), "ROOT");
    EXPECT_EQ(bar_label("C:\\{A}"), "{A}"); // only leading characters are dropped
}

} // namespace

// The growth graph drawn on an image: bars up and down from the zero line, rescaled to the
// leftmost bar on the screen as it scrolls, and its labels and list rows.
#include "platform/gui/device_context.h"
#include "views/growth/growth_graph.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

GrowthGraph four_bars() {
    GrowthGraph graph;
    graph.heading = {"Drive C growth since 2026-12-01 10:00:00 to 2026-12-18 10:00:00",
                     "Whole drive +700 bytes, +3 files, +1 directory"};
    graph.bars = {
        {"docs", "/srv/docs", 1000, 1000, GrowthKind::changed},
        {"old", "/srv/old", -800, -800, GrowthKind::removed},
        {"new", "/srv/new", 400, 100, GrowthKind::added},
        {std::string(30, 'x'), "/srv/" + std::string(30, 'x'), -100, 0, GrowthKind::changed},
    };
    graph.change_width = 6;
    graph.own_width = 6;
    graph.longest_label = 29;
    return graph;
}

ColorRef at(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return rgb(static_cast<uint8_t>(qRed(p)), static_cast<uint8_t>(qGreen(p)),
               static_cast<uint8_t>(qBlue(p)));
}

// The graph as a window scrolled to scroll_x shows it in a 400 × 400 client area.
QImage drawn(const GrowthGraph& graph, long scroll_x, int64_t& reference) {
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    DeviceContext dc(image);
    const int shift = static_cast<int>(8 * scroll_x);
    dc.set_viewport_org(-shift, 0);
    LogFont font;
    font.height = -9;
    font.face_name = "Arial";
    reference = draw_growth_graph(dc, graph, scroll_x, font, Rect{shift, 0, shift + 400, 400});
    return image;
}

TEST(GrowthDrawing, BarsRiseAndHangFromTheZeroLineAndRescaleAsTheGraphScrolls) {
    const GrowthGraph graph = four_bars();
    const int zero = growth_zero_line(graph);
    EXPECT_EQ(zero, 2 * 16 + 24 + 150);
    int64_t reference = 0;
    QImage image = drawn(graph, 0, reference);
    EXPECT_EQ(reference, 1000);
    // docs: 150 pixels up; old: 120 down; new: 60 up; the last: 15 down.
    const std::vector<std::tuple<int, int, ColorRef>> expected = {
        {9, zero - 149, growth_colour},       {9, zero - 151, rgb(255, 255, 255)},
        {29, zero + 2, shrinkage_colour},     {29, zero + 119, shrinkage_colour},
        {29, zero + 122, rgb(255, 255, 255)}, {49, zero - 59, growth_colour},
        {49, zero - 61, rgb(255, 255, 255)},  {69, zero + 14, shrinkage_colour},
        {69, zero + 17, rgb(255, 255, 255)},
    };
    for (const auto& [x, y, colour] : expected) {
        EXPECT_EQ(at(image, x, y), colour) << x << ", " << y;
    }

    // Scrolled by 5 units (40 pixels): new is the leftmost bar, drawn full height.
    image = drawn(graph, 5, reference);
    EXPECT_EQ(reference, 400);
    EXPECT_EQ(at(image, 9, zero - 149), growth_colour);
    EXPECT_EQ(at(image, 29, zero + 36), shrinkage_colour); // 100 / 400 × 150 = 37
    EXPECT_EQ(at(image, 29, zero + 39), rgb(255, 255, 255));
}

TEST(GrowthDrawing, LabelsAndRowsGiveTheSignedChangeAndTheName) {
    const GrowthGraph graph = four_bars();
    EXPECT_EQ(growth_label(graph.bars[0]), "+1,000 docs");
    EXPECT_EQ(growth_label(graph.bars[3]), "-100 xxxxxxxxxxxxxxxxxxxxx...");
    EXPECT_EQ(growth_list_row(graph, 0), "+1,000  +1,000           /srv/docs");
    EXPECT_EQ(growth_list_row(graph, 1), "  -800    -800  removed  /srv/old");
    EXPECT_EQ(growth_list_row(graph, 2), "  +400    +100  new      /srv/new");
    EXPECT_EQ(growth_bar_height(0, 0), 1);
    EXPECT_EQ(growth_bar_height(-1, 1000), 1);
    EXPECT_EQ(growth_bar_height(INT64_MIN, 1), 100000);
}

} // namespace

// The space map's labels drawn on a real image: which tiles get a name and a size, that nothing
// is drawn outside a tile, the cut of a long name and the colour that stands out on the tile.
#include "views/spacemap/space_map_labels.h"

#include "charts/cushion.h"
#include "charts/space_layout.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The root (10 bytes of its own files) with "Documents and Settings" (6,000 bytes), "tmp"
// (3,000), "x" (2) and "Long name of a narrow directory" (1,200); nodes 1 to 4.
SpaceTree fixture_tree() {
    return SpaceTree({{-1, 0, 10212, 10},
                      {0, 1, 6000, 6000},
                      {0, 1, 3000, 3000},
                      {0, 1, 2, 2},
                      {0, 1, 1200, 1200}});
}

const std::map<int32_t, std::string> names = {{0, "/srv"},
                                              {1, "Documents and Settings"},
                                              {2, "tmp"},
                                              {3, "x"},
                                              {4, "Long name of a narrow directory"}};

QImage picture_of(const RgbImage& image) {
    QImage out(image.width, image.height, QImage::Format_RGB32);
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(out.scanLine(y), image.pixels.data() + static_cast<size_t>(y) * image.width,
                    static_cast<size_t>(image.width) * 4);
    }
    return out;
}

struct Drawn {
    SpaceLayout layout;
    QImage before;
    QImage after;
    std::vector<int32_t> asked;
};

Drawn draw(const SpaceTree& tree, int width, int height) {
    Drawn d;
    d.layout = lay_out_space(tree, 0, width, height);
    RgbImage image;
    shade_space_map(d.layout, image);
    d.before = picture_of(image);
    d.after = d.before.copy();
    DeviceContext dc(d.after);
    draw_space_labels(dc, 0, 0, d.layout, image, [&](const SpaceTile& tile) {
        d.asked.push_back(tile.node);
        return TileLabel{tile_name(tile, names.at(tile.node)),
                         label_size_text(tree.weight(tile.node))};
    });
    return d;
}

const SpaceTile& tile_of(const SpaceLayout& layout, int32_t node) {
    for (const SpaceTile& tile : layout.tiles) {
        if (tile.node == node && !tile.files) {
            return tile;
        }
    }
    ADD_FAILURE() << "no tile of node " << node;
    return layout.tiles.front();
}

// The pixels of rectangle r that the labels changed.
int changed_in(const Drawn& d, const PixelRect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            n += d.before.pixel(x, y) != d.after.pixel(x, y);
        }
    }
    return n;
}

// The changed pixels that lie outside their tile's margins.
int changed_outside_tiles(const Drawn& d) {
    int outside = 0;
    for (int y = 0; y < d.after.height(); ++y) {
        for (int x = 0; x < d.after.width(); ++x) {
            if (d.before.pixel(x, y) == d.after.pixel(x, y)) {
                continue;
            }
            const SpaceTile* tile = d.layout.tile_at(x, y);
            if (tile == nullptr) {
                ++outside;
                continue;
            }
            const PixelRect p = pixels_of(tile->rect);
            outside += x < p.left + label_margin || x >= p.right - label_margin ||
                       y < p.top + label_margin || y >= p.bottom - label_margin;
        }
    }
    return outside;
}

TEST(SpaceMapLabels, LargeTilesAreNamedSmallOnesAreNot) {
    const Drawn d = draw(fixture_tree(), 400, 200);
    EXPECT_EQ(changed_outside_tiles(d), 0);
    // The largest tile has a name and a size on the line under it: white on blue.
    const PixelRect big = pixels_of(tile_of(d.layout, 1).rect);
    const PixelRect name_line{big.left, big.top, big.right, big.top + label_margin + 14};
    const PixelRect size_line{big.left, big.top + label_margin + 14, big.right,
                              big.top + label_margin + 28};
    EXPECT_GT(changed_in(d, name_line), 40);
    EXPECT_GT(changed_in(d, size_line), 20);
    int white = 0;
    for (int y = name_line.top; y < name_line.bottom; ++y) {
        for (int x = name_line.left; x < name_line.right; ++x) {
            white += (d.after.pixel(x, y) & 0xFFFFFF) == 0xFFFFFFu;
        }
    }
    EXPECT_GT(white, 20);
    // The two bytes of "x" have a tile too small for a line: nothing drawn, its name not read.
    const PixelRect small = pixels_of(tile_of(d.layout, 3).rect);
    ASSERT_FALSE(small.empty());
    EXPECT_EQ(changed_in(d, small), 0);
    EXPECT_EQ(std::count(d.asked.begin(), d.asked.end(), 3), 0);
}

TEST(SpaceMapLabels, ANarrowTileCutsItsNameWithinTheTile) {
    // 120 pixels across: the long name does not fit its tile, whose label ends in "...".
    const Drawn d = draw(fixture_tree(), 120, 300);
    const PixelRect narrow = pixels_of(tile_of(d.layout, 4).rect);
    ASSERT_LT(narrow.right - narrow.left, 150);
    EXPECT_EQ(changed_outside_tiles(d), 0);
    // Cut, not left out: the name's beginning and its "..." run to the tile's margin.
    int rightmost = -1;
    for (int y = narrow.top; y < narrow.top + label_margin + 14; ++y) {
        for (int x = narrow.left; x < narrow.right; ++x) {
            if (d.before.pixel(x, y) != d.after.pixel(x, y)) {
                rightmost = std::max(rightmost, x);
            }
        }
    }
    EXPECT_GE(rightmost, narrow.right - label_margin - 12);
    // Sizes are written with commas.
    EXPECT_EQ(label_size_text(1200), "1,200");
    EXPECT_EQ(label_size_text(1234567890), "1,234,567,890");
}

TEST(SpaceMapLabels, DarkTextOnALightTile) {
    // The root's own files take the whole of a map whose one directory holds nothing: white.
    const SpaceTree tree({{-1, 0, 5000, 5000}, {0, 1, 0, 0}});
    SpaceLayout layout = lay_out_space(tree, 0, 200, 100);
    ASSERT_EQ(layout.tiles.size(), 1u);
    layout.tiles.front().colour = 1; // the root's own files are white
    RgbImage image;
    shade_space_map(layout, image);
    QImage picture = picture_of(image);
    const QImage before = picture.copy();
    DeviceContext dc(picture);
    draw_space_labels(dc, 0, 0, layout, image, [](const SpaceTile& tile) {
        return TileLabel{tile_name(tile, "/srv"), "5,000"};
    });
    int dark = 0;
    int changed = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            if (picture.pixel(x, y) != before.pixel(x, y)) {
                ++changed;
                dark += qRed(picture.pixel(x, y)) < 100;
            }
        }
    }
    EXPECT_GT(changed, 40);
    EXPECT_GT(dark, changed / 3);
    EXPECT_EQ(tile_name(SpaceTile{0, true, 1, {}, {}}, "usr"), "usr (files)");
    EXPECT_EQ(tile_name(SpaceTile{0, false, 1, {}, {}}, "usr"), "usr");
}

} // namespace

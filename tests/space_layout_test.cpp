// The space map's layout: the squarified cut on the example worked by hand, and the invariants
// every map keeps (areas in proportion, no overlap and no gap, every rectangle inside its
// parent's) on hand-made and random trees.
#include "charts/space_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

constexpr double eps = 1e-9;

/// A tree from (depth, cumulative, own) triples in pre-order; parents from the depths.
SpaceTree tree_of(const std::vector<std::array<int64_t, 3>>& rows) {
    std::vector<int32_t> depths;
    for (const auto& row : rows) {
        depths.push_back(static_cast<int32_t>(row[0]));
    }
    const std::vector<int32_t> parents = parents_of_preorder(depths);
    std::vector<SpaceNode> nodes;
    for (size_t i = 0; i < rows.size(); ++i) {
        nodes.push_back({parents[i], depths[i], rows[i][1], rows[i][2]});
    }
    return SpaceTree(std::move(nodes));
}

double aspect(const SpaceRect& r) {
    return std::max(r.width() / r.height(), r.height() / r.width());
}

bool inside(const SpaceRect& inner, const SpaceRect& outer) {
    return inner.x0 >= outer.x0 - eps && inner.y0 >= outer.y0 - eps && inner.x1 <= outer.x1 + eps &&
           inner.y1 <= outer.y1 + eps;
}

/// Checks what every layout must keep; `where` names the case in failures. With files, a file
/// tile stands for its file's bytes and the rest of its directory's files for what is left.
void expect_sound(const SpaceTree& tree, const SpaceLayout& layout, const std::string& where,
                  const SpaceFileSizes* files = nullptr) {
    SCOPED_TRACE(where);
    std::unordered_map<int32_t, int64_t> in_file_tiles;
    for (const SpaceTile& tile : layout.tiles) {
        if (tile.file >= 0) {
            ASSERT_NE(files, nullptr);
            in_file_tiles[tile.node] += files->at(tile.node).at(static_cast<size_t>(tile.file));
        }
    }
    const auto weight_of = [&](const SpaceTile& tile) {
        if (tile.file >= 0) {
            return files->at(tile.node).at(static_cast<size_t>(tile.file));
        }
        const int64_t whole = tile.files ? tree.files_weight(tile.node) : tree.weight(tile.node);
        const auto found = in_file_tiles.find(tile.node);
        return whole - (found == in_file_tiles.end() ? 0 : found->second);
    };
    const double total = static_cast<double>(tree.weight(layout.root));
    const double map_area = double(layout.width) * layout.height;
    // Each pixel belongs to exactly one tile: no overlap and, with every weight above 0, no gap.
    std::vector<int> owners(static_cast<size_t>(layout.width * layout.height), 0);
    double tiled = 0;
    for (const SpaceTile& tile : layout.tiles) {
        const int64_t weight = weight_of(tile);
        const double expected = static_cast<double>(weight) / total * map_area;
        const double w = tile.rect.width();
        const double h = tile.rect.height();
        EXPECT_NEAR(w * h, expected, 1e-6 * map_area) << "tile of node " << tile.node;
        const PixelRect p = pixels_of(tile.rect);
        const double pixels = double(p.right - p.left) * (p.bottom - p.top);
        // Each edge moves by at most half a pixel when rounded.
        EXPECT_LE(pixels, (w + 1) * (h + 1) + eps) << "tile of node " << tile.node;
        EXPECT_GE(pixels, std::max(w - 1, 0.0) * std::max(h - 1, 0.0) - eps)
            << "tile of node " << tile.node;
        tiled += w * h;
        for (int y = std::max(p.top, 0); y < std::min(p.bottom, layout.height); ++y) {
            for (int x = std::max(p.left, 0); x < std::min(p.right, layout.width); ++x) {
                ++owners[static_cast<size_t>(y * layout.width + x)];
            }
        }
        const SpaceBox* box = layout.box_of(tile.node);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(inside(tile.rect, box->rect)) << "tile of node " << tile.node;
    }
    EXPECT_NEAR(tiled, total > 0 ? map_area : 0, 1e-6 * map_area);
    const int most = owners.empty() ? 0 : *std::max_element(owners.begin(), owners.end());
    EXPECT_LE(most, 1) << "overlapping tiles";
    if (total > 0) {
        EXPECT_EQ(std::count(owners.begin(), owners.end(), 0), 0) << "pixels without a tile";
    }
    for (const SpaceBox& box : layout.boxes) {
        const double expected = static_cast<double>(tree.weight(box.node)) / total * map_area;
        EXPECT_NEAR(box.rect.width() * box.rect.height(), expected, 1e-6 * map_area)
            << "box of node " << box.node;
        if (box.node != layout.root) {
            const SpaceBox* parent = layout.box_of(tree.node(box.node).parent);
            ASSERT_NE(parent, nullptr) << "box of node " << box.node;
            EXPECT_TRUE(inside(box.rect, parent->rect)) << "box of node " << box.node;
        }
    }
}

TEST(SpaceLayout, SquarifiesTheWorkedExampleIntoItsRows) {
    // Sizes 6, 6, 4, 3, 2, 2, 1 in a 6 × 4 rectangle: the column (6, 6) at the left, the row
    // (4, 3) across the top of the rest, then 2, 2 and 1 each a column of its own.
    const std::vector<int64_t> sizes = {6, 6, 4, 3, 2, 2, 1};
    const std::vector<SpaceRect> rects = squarify(sizes, {0, 0, 6, 4});
    const std::vector<SpaceRect> expected = {
        {0, 0, 3, 2},
        {0, 2, 3, 4},
        {3, 0, 3 + 12.0 / 7, 7.0 / 3},
        {3 + 12.0 / 7, 0, 6, 7.0 / 3},
        {3, 7.0 / 3, 4.2, 4},
        {4.2, 7.0 / 3, 5.4, 4},
        {5.4, 7.0 / 3, 6, 4},
    };
    ASSERT_EQ(rects.size(), expected.size());
    for (size_t i = 0; i < rects.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_NEAR(rects[i].x0, expected[i].x0, eps);
        EXPECT_NEAR(rects[i].y0, expected[i].y0, eps);
        EXPECT_NEAR(rects[i].x1, expected[i].x1, eps);
        EXPECT_NEAR(rects[i].y1, expected[i].y1, eps);
    }
    // The aspect ratios the method settles for: 3/2, 3/2, 49/36, 81/49 ... and 25/9 for the last.
    EXPECT_NEAR(aspect(rects[0]), 1.5, eps);
    EXPECT_NEAR(aspect(rects[2]), (7.0 / 3) / (12.0 / 7), eps);
    EXPECT_NEAR(aspect(rects[3]), (7.0 / 3) / (9.0 / 7), eps);
    EXPECT_NEAR(aspect(rects[4]), (5.0 / 3) / 1.2, eps);
    EXPECT_NEAR(aspect(rects[6]), (5.0 / 3) / 0.6, eps);
}

TEST(SpaceLayout, LaysTheWorkedExampleOutAsATree) {
    // The same sizes as the children of a root without files of its own, 100 pixels a unit.
    const SpaceTree tree = tree_of(
        {{0, 24, 0}, {1, 2, 2}, {1, 6, 6}, {1, 1, 1}, {1, 4, 4}, {1, 6, 6}, {1, 3, 3}, {1, 2, 2}});
    const SpaceLayout layout = lay_out_space(tree, 0, 600, 400);
    expect_sound(tree, layout, "worked example");
    // Largest first, equal sizes in pre-order: node 2 then node 5 down the left column.
    ASSERT_EQ(layout.tiles.size(), 7u);
    const SpaceBox* first = layout.box_of(2);
    const SpaceBox* second = layout.box_of(5);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(pixels_of(first->rect).right, 300);
    EXPECT_EQ(pixels_of(first->rect).bottom, 200);
    EXPECT_EQ(pixels_of(second->rect).top, 200);
    const SpaceBox* smallest = layout.box_of(3);
    ASSERT_TRUE(smallest);
    EXPECT_EQ(pixels_of(smallest->rect).left, 540);
    EXPECT_EQ(pixels_of(smallest->rect).top, 233);
}

TEST(SpaceLayout, HandMadeTreesKeepTheInvariants) {
    struct Case {
        const char* name;
        std::vector<std::array<int64_t, 3>> rows;
        int width, height;
    };
    const std::vector<Case> cases = {
        {"one child", {{0, 100, 0}, {1, 100, 100}}, 200, 100},
        {"one child under files", {{0, 100, 30}, {1, 70, 70}}, 200, 100},
        {"equal children",
         {{0, 400, 0}, {1, 100, 100}, {1, 100, 100}, {1, 100, 100}, {1, 100, 100}},
         400,
         400},
        {"a child of zero size", {{0, 10, 4}, {1, 0, 0}, {1, 6, 6}, {2, 0, 0}}, 50, 30},
        {"only files", {{0, 123, 123}}, 64, 48},
        {"deep chain", {{0, 8, 0}, {1, 8, 0}, {2, 8, 0}, {3, 8, 1}, {4, 7, 7}}, 30, 20},
        {"cumulative short of its parts", {{0, 5, 10}, {1, 1, 20}}, 90, 60},
        {"one pixel high", {{0, 10, 0}, {1, 5, 5}, {1, 5, 5}}, 300, 1},
    };
    for (const Case& c : cases) {
        const SpaceTree tree = tree_of(c.rows);
        expect_sound(tree, lay_out_space(tree, 0, c.width, c.height), c.name);
    }
}

TEST(SpaceLayout, HandMadeTreesGiveTheirTiles) {
    {
        // Equal children of a square: four squares of a quarter each.
        const SpaceTree tree =
            tree_of({{0, 400, 0}, {1, 100, 100}, {1, 100, 100}, {1, 100, 100}, {1, 100, 100}});
        const SpaceLayout layout = lay_out_space(tree, 0, 400, 400);
        ASSERT_EQ(layout.tiles.size(), 4u);
        for (const SpaceTile& tile : layout.tiles) {
            EXPECT_NEAR(tile.rect.width(), 200, eps);
            EXPECT_NEAR(tile.rect.height(), 200, eps);
        }
    }
    {
        // A child of zero size gets no rectangle; the own files get a tile of their own.
        const SpaceTree tree = tree_of({{0, 10, 4}, {1, 0, 0}, {1, 6, 6}});
        const SpaceLayout layout = lay_out_space(tree, 0, 100, 100);
        EXPECT_EQ(layout.box_of(1), nullptr);
        ASSERT_EQ(layout.tiles.size(), 2u);
        const SpaceTile* child = layout.tile_at(30, 50);
        const SpaceTile* files = layout.tile_at(90, 50);
        ASSERT_TRUE(child && files);
        EXPECT_EQ(child->node, 2);
        EXPECT_FALSE(child->files);
        EXPECT_EQ(files->node, 0);
        EXPECT_TRUE(files->files);
        EXPECT_NEAR(files->rect.x0, 60, eps);
    }
    {
        // A directory of files alone is one tile filling the map.
        const SpaceTree tree = tree_of({{0, 123, 123}});
        const SpaceLayout layout = lay_out_space(tree, 0, 64, 48);
        ASSERT_EQ(layout.tiles.size(), 1u);
        EXPECT_FALSE(layout.tiles[0].files);
        const PixelRect p = pixels_of(layout.tiles[0].rect);
        EXPECT_EQ(p.right - p.left, 64);
        EXPECT_EQ(p.bottom - p.top, 48);
    }
    {
        // A drive of no bytes has nothing to draw.
        const SpaceTree tree = tree_of({{0, 0, 0}, {1, 0, 0}});
        EXPECT_TRUE(lay_out_space(tree, 0, 64, 48).tiles.empty());
    }
}

TEST(SpaceLayout, DirectoriesUnderThreePixelsAreNotDivided) {
    // A is 2 pixels wide: one tile for A, nothing of its children. B, 98 wide, is divided.
    const SpaceTree tree = tree_of(
        {{0, 100, 0}, {1, 2, 0}, {2, 1, 1}, {2, 1, 1}, {1, 98, 0}, {2, 49, 49}, {2, 49, 49}});
    const SpaceLayout layout = lay_out_space(tree, 0, 100, 10);
    expect_sound(tree, layout, "narrow");
    EXPECT_NE(layout.box_of(1), nullptr);
    EXPECT_EQ(layout.box_of(2), nullptr);
    EXPECT_EQ(layout.box_of(3), nullptr);
    EXPECT_NE(layout.box_of(5), nullptr);
    EXPECT_NE(layout.box_of(6), nullptr);
}

TEST(SpaceLayout, ZoomedInLaysOutTheDirectoryAlone) {
    const SpaceTree tree = tree_of({{0, 100, 0}, {1, 60, 10}, {2, 50, 50}, {1, 40, 40}});
    const SpaceLayout layout = lay_out_space(tree, 1, 120, 60);
    expect_sound(tree, layout, "zoomed");
    ASSERT_EQ(layout.boxes.front().node, 1);
    EXPECT_NEAR(layout.boxes.front().rect.width(), 120, eps);
    EXPECT_EQ(layout.box_of(3), nullptr);
    ASSERT_EQ(layout.tiles.size(), 2u);
}

TEST(SpaceLayout, ColoursGoByTopLevelDirectory) {
    const SpaceTree tree =
        tree_of({{0, 100, 10}, {1, 20, 5}, {2, 15, 15}, {1, 70, 0}, {2, 70, 70}});
    const SpaceLayout layout = lay_out_space(tree, 0, 200, 100);
    for (const SpaceTile& tile : layout.tiles) {
        SCOPED_TRACE("tile of node " + std::to_string(tile.node));
        // The largest top-level directory (node 3) in entry 2, the next (node 1) in entry 3,
        // the root's own files white.
        const int expected = tile.node == 0 ? 1 : tile.node >= 3 ? 2 : 3;
        EXPECT_EQ(tile.colour, expected);
        EXPECT_EQ(space_colour(tree, tile.node), tile.node == 0 ? 1 : expected);
    }
    // Zoomed in, every tile keeps its top-level directory's colour, its own files too.
    for (const int32_t zoomed : {1, 2, 3, 4}) {
        const int expected = zoomed >= 3 ? 2 : 3;
        const SpaceLayout inside = lay_out_space(tree, zoomed, 200, 100);
        ASSERT_FALSE(inside.tiles.empty());
        for (const SpaceTile& tile : inside.tiles) {
            EXPECT_EQ(tile.colour, expected) << "zoomed into " << zoomed << ", node " << tile.node;
        }
    }
    // Past 14 top-level directories the colours come round again.
    std::vector<std::array<int64_t, 3>> wide = {{0, 0, 0}};
    for (int k = 0; k < 16; ++k) {
        wide.push_back({1, 100 - k, 100 - k});
    }
    const SpaceTree many = tree_of(wide);
    EXPECT_EQ(space_colour(many, 1), 2);
    EXPECT_EQ(space_colour(many, 14), 15);
    EXPECT_EQ(space_colour(many, 15), 2);
    EXPECT_EQ(space_colour(many, 16), 3);
}

TEST(SpaceLayout, TheLargestFilesGetTilesInsideTheirDirectory) {
    // A: 100 bytes of its own and A1 of 50 below it; B: 40 bytes.
    const SpaceTree tree = tree_of({{0, 190, 0}, {1, 150, 100}, {2, 50, 50}, {1, 40, 40}});
    // A's files of 60 and 30 fit its 100 bytes, 10 left; A1's 40 fits, its 20 no more does.
    const SpaceFileSizes files = {{1, {60, 30}}, {2, {40, 20}}};
    const SpaceLayout layout = lay_out_space(tree, 0, 190, 100, {}, &files);
    expect_sound(tree, layout, "files", &files);
    std::vector<std::tuple<int32_t, bool, int32_t>> tiles;
    for (const SpaceTile& tile : layout.tiles) {
        tiles.emplace_back(tile.node, tile.files, tile.file);
        if (tile.node == 1 || tile.node == 2) {
            EXPECT_EQ(tile.colour, 2) << "node " << tile.node;
        }
    }
    using Tiles = std::vector<std::tuple<int32_t, bool, int32_t>>;
    EXPECT_EQ(tiles, (Tiles{{1, true, 0},
                            {1, true, 1},
                            {1, true, -1},
                            {2, true, 0},
                            {2, false, -1},
                            {3, false, -1}}));
    // Each file's tile lies inside its directory's own files: A's inside A, A1's inside A1.
    for (const SpaceTile& tile : layout.tiles) {
        EXPECT_TRUE(inside(tile.rect, layout.box_of(tile.node)->rect));
    }
    // Without the list, or in a rectangle under three pixels, the files have no tiles.
    EXPECT_EQ(lay_out_space(tree, 0, 190, 100).tiles.size(), 3u);
    for (const SpaceTile& tile : lay_out_space(tree, 0, 190, 2, {}, &files).tiles) {
        EXPECT_EQ(tile.file, -1);
    }
}

TEST(SpaceLayout, RandomTreesKeepTheInvariants) {
    std::mt19937_64 random(18);
    for (int round = 0; round < 200; ++round) {
        const int n = 1 + static_cast<int>(random() % 300);
        std::vector<SpaceNode> nodes(static_cast<size_t>(n));
        for (int i = 1; i < n; ++i) {
            // Any earlier node is a possible parent: pre-order holds when the tree is listed
            // depth first, so list it so below.
            nodes[static_cast<size_t>(i)].parent = static_cast<int32_t>(random() % i);
        }
        // Own sizes from 0 up, a third of them zero, some very large.
        std::vector<int64_t> own(static_cast<size_t>(n));
        for (auto& o : own) {
            const uint64_t pick = random() % 3;
            o = pick == 0   ? 0
                : pick == 1 ? int64_t(random() % 1000)
                            : int64_t(random() % (1LL << 40));
        }
        // Put the random forest into pre-order.
        std::vector<std::vector<int>> kids(static_cast<size_t>(n));
        for (int i = 1; i < n; ++i) {
            kids[static_cast<size_t>(nodes[static_cast<size_t>(i)].parent)].push_back(i);
        }
        std::vector<int> order;
        std::vector<int> new_index(static_cast<size_t>(n));
        std::vector<int> todo = {0};
        while (!todo.empty()) {
            const int k = todo.back();
            todo.pop_back();
            new_index[static_cast<size_t>(k)] = static_cast<int>(order.size());
            order.push_back(k);
            for (auto it = kids[static_cast<size_t>(k)].rbegin();
                 it != kids[static_cast<size_t>(k)].rend(); ++it) {
                todo.push_back(*it);
            }
        }
        std::vector<SpaceNode> pre(static_cast<size_t>(n));
        for (int j = 0; j < n; ++j) {
            const int k = order[static_cast<size_t>(j)];
            const int parent = nodes[static_cast<size_t>(k)].parent;
            pre[static_cast<size_t>(j)] = {k == 0 ? -1 : new_index[static_cast<size_t>(parent)], 0,
                                           0, own[static_cast<size_t>(k)]};
        }
        const SpaceTree tree(std::move(pre));
        const int width = 1 + static_cast<int>(random() % 400);
        const int height = 1 + static_cast<int>(random() % 300);
        const SpaceLayout layout = lay_out_space(tree, 0, width, height);
        expect_sound(tree, layout, "round " + std::to_string(round));
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

TEST(SpaceLayout, ParentsComeFromDepths) {
    const std::vector<int32_t> depths = {0, 1, 2, 2, 1, 2, 3, 1};
    EXPECT_EQ(parents_of_preorder(depths), (std::vector<int32_t>{-1, 0, 1, 1, 0, 4, 5, 0}));
}

} // namespace

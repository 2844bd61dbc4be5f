// The space map's shading: pixels of small maps at known places.
#include "charts/cushion.h"
#include "charts/space_colours.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

int red(uint32_t p) {
    return (p >> 16) & 0xFF;
}
int green(uint32_t p) {
    return (p >> 8) & 0xFF;
}
int blue(uint32_t p) {
    return p & 0xFF;
}

SpaceTree two_directories() {
    // root: A of 75 bytes and B of 25, nothing of its own.
    return SpaceTree({{-1, 0, 100, 0}, {0, 1, 75, 75}, {0, 1, 25, 25}});
}

TEST(SpaceCushion, TheBiggestTileShowsItsColourAtItsCentre) {
    const SpaceTree tree = two_directories();
    const SpaceLayout layout = lay_out_space(tree, 0, 200, 100);
    RgbImage image;
    shade_space_map(layout, image);
    ASSERT_EQ(image.width, 200);
    ASSERT_EQ(image.height, 100);
    // A takes the left 150 pixels in entry 2 (blue), B the rest in entry 3 (green).
    const uint32_t a = image.at(75, 50);
    EXPECT_EQ(red(a), 0);
    EXPECT_EQ(green(a), 0);
    EXPECT_GE(blue(a), 230);
    // B, at the root's right edge, slopes away from the light with it: darker, still green.
    const uint32_t b = image.at(175, 50);
    EXPECT_EQ(red(b), 0);
    EXPECT_GE(green(b), 100);
    EXPECT_EQ(blue(b), 0);
    // Every pixel is opaque.
    EXPECT_EQ(a >> 24, 0xFFu);
}

TEST(SpaceCushion, LightFallsFromTheUpperLeft) {
    const SpaceTree tree = two_directories();
    const SpaceLayout layout = lay_out_space(tree, 0, 200, 100);
    RgbImage image;
    shade_space_map(layout, image);
    // In A: brighter near its upper-left corner than near its lower-right one, and brightest
    // inside, past the middle towards the light.
    const int upper_left = blue(image.at(3, 3));
    const int lower_right = blue(image.at(146, 96));
    EXPECT_GT(upper_left, lower_right + 60);
    // Across the edge between A and B the shade jumps: the edge shows without a border line.
    EXPECT_LT(blue(image.at(149, 50)), 200);
    EXPECT_GT(green(image.at(150, 50)), 200);
}

TEST(SpaceCushion, NestingShowsInsideADirectory) {
    // One top-level directory holding two equal ones, both in its colour: where they meet,
    // the left one slopes down away from the light and the right one rises towards it, so the
    // line between them shows as a step in brightness that a flat fill would not have.
    const SpaceTree tree({{-1, 0, 100, 0}, {0, 1, 100, 0}, {1, 2, 50, 50}, {1, 2, 50, 50}});
    const SpaceLayout layout = lay_out_space(tree, 0, 200, 100);
    RgbImage image;
    shade_space_map(layout, image);
    const int before = blue(image.at(99, 50));
    const int after = blue(image.at(100, 50));
    EXPECT_GT(after, before + 25);
    for (int x : {50, 99, 100, 150}) {
        EXPECT_EQ(red(image.at(x, 50)), 0);
        EXPECT_EQ(green(image.at(x, 50)), 0);
    }
}

TEST(SpaceCushion, AnEmptyDriveIsBackground) {
    const SpaceTree tree({{-1, 0, 0, 0}});
    RgbImage image;
    shade_space_map(lay_out_space(tree, 0, 8, 4), image);
    ASSERT_EQ(image.pixels.size(), 32u);
    for (uint32_t p : image.pixels) {
        EXPECT_EQ(p, space_background);
    }
}

} // namespace

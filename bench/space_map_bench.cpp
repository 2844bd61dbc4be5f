// The space map's layout and shading of a full-screen map, on a synthetic tree of 1,000,000
// directories (or the newest complete scan of a drive in the scan database):
//
//   build/bench/space_map_bench [DIRECTORIES] [WIDTH HEIGHT]
//   build/bench/space_map_bench --drive C [WIDTH HEIGHT]
//   build/bench/space_map_bench --wide DIRECTORIES [WIDTH HEIGHT]   (all of them in the root)
//
// With SPACE_MAP_PICTURE=FILE.ppm set, the last map is also written to that file.
//
// Prints the median and slowest of 9 runs of each step.
#include "bench/space_map_tree.h"
#include "charts/cushion.h"
#include "charts/space_layout.h"
#include "db/scan_database.h"
#include "db/scan_reader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Loads the newest complete scan of a drive as nodes in row order. The order matters because a
// node's parent is an index into this same vector, as in synthetic_tree. A database that won't
// open or a drive with no complete scan ends the program with exit code 1, so the caller needs no
// check.
std::vector<SpaceNode> scanned_tree(char drive) {
    std::string error;
    auto database = ScanDatabase::open_for_reading(scan_database_path(), error);
    if (!database) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    auto scan = newest_complete_scan(*database, drive, error);
    if (!scan) {
        std::fprintf(stderr, "no complete scan of drive %c: %s\n", drive, error.c_str());
        std::exit(1);
    }
    ScanRows source(*database, scan->id);
    std::vector<SpaceNode> nodes;
    // A negative count becomes 0 here; cast to size_t it would be a huge number and reserve would
    // throw.
    nodes.reserve(static_cast<size_t>(std::max<int64_t>(source.count(), 0)));
    source.read(0, source.count(), [&](int64_t, const ScannedDirectory& d) {
        nodes.push_back({static_cast<int32_t>(d.parent), d.depth, d.cum_apparent, d.own_apparent});
        return true;
    });
    return nodes;
}

struct Times {
    double median = 0;
    double slowest = 0;
};

// Times each call of step on its own. At least one run is needed, since an empty vector has no
// middle or last element.
template <typename Step> Times time_runs(int runs, Step step) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    // After sorting, 9 runs give ms[4] as the median and 3 runs give ms[1]; an even count would
    // give the upper of the two middle values.
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char** argv) {
    int32_t directories = 1'000'000;
    int width = 1920;
    int height = 1080;
    // Index of the first argument after those that choose the tree, where WIDTH is looked for.
    int next = 1;
    std::vector<SpaceNode> nodes;
    if (argc > 2 && std::strcmp(argv[1], "--drive") == 0) {
        nodes = scanned_tree(argv[2][0]);
        next = 3;
    } else if (argc > 2 && std::strcmp(argv[1], "--wide") == 0) {
        // The count includes the root and is at least 1, so 1000 makes the root and 999 children.
        const int32_t n = std::max<int32_t>(static_cast<int32_t>(std::atol(argv[2])), 1);
        nodes.push_back({-1, 0, 0, 0});
        for (int32_t i = 1; i < n; ++i) {
            // Sizes run from 1000 to 1976 and repeat every 977 directories. A child has no
            // subdirectories, so its own and cumulative sizes are equal.
            nodes.push_back({0, 1, 1000 + i % 977, 1000 + i % 977});
            nodes[0].cumulative += nodes.back().cumulative;
        }
        next = 3;
    } else {
        if (argc > 1) {
            directories = static_cast<int32_t>(std::atol(argv[1]));
            next = 2;
        }
        nodes = synthetic_tree(std::max(directories, 1));
    }
    // Both numbers must be there, or the default size stays. With "5000 800 600", next is 2 and
    // argc is 4, so the map is 800 x 600.
    if (argc > next + 1) {
        width = std::atoi(argv[next]);
        height = std::atoi(argv[next + 1]);
    }
    const size_t count = nodes.size();
    SpaceTree tree;
    const Times build = time_runs(3, [&] { tree = SpaceTree(nodes); });
    SpaceLayout layout;
    RgbImage image;
    const Times lay_out = time_runs(9, [&] { layout = lay_out_space(tree, 0, width, height); });
    // Shades the layout left by the last run above, so it has to come after that step.
    const Times shade = time_runs(9, [&] { shade_space_map(layout, image); });
    // Timed as a pair because the sum of two medians need not be the median of the sums; this
    // figure decides the exit code.
    const Times both = time_runs(9, [&] {
        layout = lay_out_space(tree, 0, width, height);
        shade_space_map(layout, image);
    });
    std::printf("directories %zu, map %d x %d, %zu tiles, %zu rectangles\n", count, width, height,
                layout.tiles.size(), layout.boxes.size());
    std::printf("tree (children sorted, once per scan): median %.1f ms, slowest %.1f ms\n",
                build.median, build.slowest);
    std::printf("layout: median %.1f ms, slowest %.1f ms\n", lay_out.median, lay_out.slowest);
    std::printf("shading: median %.1f ms, slowest %.1f ms\n", shade.median, shade.slowest);
    std::printf("layout + shading: median %.1f ms, slowest %.1f ms (target 500 ms)\n", both.median,
                both.slowest);
    if (const char* picture = std::getenv("SPACE_MAP_PICTURE")) {
        if (FILE* out = std::fopen(picture, "wb")) {
            std::fprintf(out, "P6\n%d %d\n255\n", image.width, image.height);
            for (uint32_t p : image.pixels) {
                // Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7, and each cast drops
                // the higher bits: 0x336699 is written as 0x33, 0x66, 0x99.
                const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                              static_cast<unsigned char>(p >> 8),
                                              static_cast<unsigned char>(p)};
                std::fwrite(rgb, 1, 3, out);
            }
            std::fclose(out);
        }
    }
    // Only the median counts: one slow run or a picture file that can't be opened doesn't change
    // the result.
    return both.median <= 500 ? 0 : 1;
}

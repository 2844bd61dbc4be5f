// The space map's layout and shading of a full-screen map, on a synthetic tree of 1,000,000
// directories (or the newest complete scan of a drive in the scan database):
//
//   build/bench/space_map_bench [DIRECTORIES] [WIDTH HEIGHT]
//   build/bench/space_map_bench --drive C [WIDTH HEIGHT]
//
// Prints the median and slowest of 9 runs of each step.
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
#include <random>
#include <string>
#include <vector>

namespace {

/// A pre-order tree of n directories: each new directory hangs below the one before it or
/// below one of that one's ancestors, up to 14 levels deep; own sizes spread over many orders
/// of magnitude, a fifth of them empty.
std::vector<SpaceNode> synthetic_tree(int32_t n) {
    std::mt19937_64 random(1'000'000);
    std::lognormal_distribution<double> size(9.0, 3.0);
    std::vector<SpaceNode> nodes;
    nodes.reserve(static_cast<size_t>(n));
    nodes.push_back({-1, 0, 0, 0});
    std::vector<int32_t> path = {0};
    for (int32_t i = 1; i < n; ++i) {
        const uint64_t pick = random() % 100;
        if (pick < 45 && path.size() < 14) {
            // Below the previous directory: path already ends with it.
        } else {
            const size_t up = 1 + random() % std::min<size_t>(path.size(), 4);
            path.resize(std::max<size_t>(path.size() - up + 1, 1));
            if (path.size() > 1 && pick >= 45) {
                path.pop_back();
            }
        }
        const int32_t parent = path.back();
        const int64_t own = random() % 5 == 0 ? 0 : static_cast<int64_t>(size(random));
        nodes.push_back({parent, static_cast<int32_t>(path.size()), 0, own});
        path.push_back(i);
    }
    for (size_t i = nodes.size(); i-- > 0;) {
        nodes[i].cumulative += nodes[i].own;
        if (nodes[i].parent >= 0) {
            nodes[static_cast<size_t>(nodes[i].parent)].cumulative += nodes[i].cumulative;
        }
    }
    return nodes;
}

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
    ScanDirectorySource source(*database, scan->id);
    std::vector<SpaceNode> nodes;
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
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char** argv) {
    int32_t directories = 1'000'000;
    int width = 1920;
    int height = 1080;
    int next = 1;
    std::vector<SpaceNode> nodes;
    if (argc > 2 && std::strcmp(argv[1], "--drive") == 0) {
        nodes = scanned_tree(argv[2][0]);
        next = 3;
    } else {
        if (argc > 1) {
            directories = static_cast<int32_t>(std::atol(argv[1]));
            next = 2;
        }
        nodes = synthetic_tree(std::max(directories, 1));
    }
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
    const Times shade = time_runs(9, [&] { shade_space_map(layout, image); });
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
    return both.median <= 500 ? 0 : 1;
}

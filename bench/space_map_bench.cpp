// The space map's layout and shading of a full-screen map, on a synthetic tree of 1,000,000
// directories (or the newest complete scan of a drive in the scan database):
//
//   build/bench/space_map_bench [DIRECTORIES] [WIDTH HEIGHT]
//   build/bench/space_map_bench --drive C [WIDTH HEIGHT]
//
// With SPACE_MAP_PICTURE=FILE.ppm set, the last map is also written to that file.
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

/// A pre-order tree of n directories, made depth first: 24 top-level directories, each with a
/// share of the n that varies from a fifth to twice the mean, and below them directories of 0 to
/// 7 subdirectories (fewer deeper down) down to 12 levels, each subtree cut short once it has
/// its share. Own sizes spread over many orders of magnitude; a fifth of them are empty.
std::vector<SpaceNode> synthetic_tree(int32_t n) {
    std::mt19937_64 random(1'000'000);
    std::lognormal_distribution<double> size(9.0, 3.0);
    std::uniform_real_distribution<double> share(0.2, 2.0);
    std::vector<SpaceNode> nodes;
    nodes.reserve(static_cast<size_t>(n));
    struct Open {
        int32_t node;
        int children_left;
    };
    const auto add = [&](int32_t parent, int32_t depth) {
        const int64_t own = random() % 5 == 0 ? 0 : static_cast<int64_t>(size(random));
        nodes.push_back({parent, depth, 0, own});
        const int most = depth >= 12 ? 0 : std::max(7 - depth / 2, 1);
        return Open{static_cast<int32_t>(nodes.size() - 1),
                    static_cast<int>(random() % (most + 1))};
    };
    nodes.push_back({-1, 0, 0, 1000});
    constexpr int top_level = 24;
    for (int t = 0; t < top_level && static_cast<int32_t>(nodes.size()) < n; ++t) {
        const int64_t left = n - static_cast<int64_t>(nodes.size());
        const int64_t budget =
            t + 1 == top_level
                ? left
                : std::min<int64_t>(left,
                                    static_cast<int64_t>(left / (top_level - t) * share(random)));
        const size_t end = nodes.size() + static_cast<size_t>(std::max<int64_t>(budget, 1));
        const Open top = add(0, 1);
        std::vector<Open> path = {top};
        while (nodes.size() < end) {
            if (path.back().children_left == 0) {
                if (path.size() == 1) {
                    // Short of its share: the top-level directory takes more subdirectories.
                    path.back().children_left = 4;
                } else {
                    path.pop_back();
                }
                continue;
            }
            --path.back().children_left;
            path.push_back(add(path.back().node, static_cast<int32_t>(path.size() + 1)));
        }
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
    if (const char* picture = std::getenv("SPACE_MAP_PICTURE")) {
        if (FILE* out = std::fopen(picture, "wb")) {
            std::fprintf(out, "P6\n%d %d\n255\n", image.width, image.height);
            for (uint32_t p : image.pixels) {
                const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                              static_cast<unsigned char>(p >> 8),
                                              static_cast<unsigned char>(p)};
                std::fwrite(rgb, 1, 3, out);
            }
            std::fclose(out);
        }
    }
    return both.median <= 500 ? 0 : 1;
}

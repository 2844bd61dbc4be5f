#pragma once

// The synthetic drive of the space map benchmarks.

#include "charts/space_layout.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

/// A pre-order tree of n directories, made depth first: 24 top-level directories, each with a
/// share of the n that varies from a fifth to twice the mean, and below them directories of 0 to
/// 7 subdirectories (fewer deeper down) down to 12 levels, each subtree cut short once it has
/// its share. Own sizes spread over many orders of magnitude; a fifth of them are empty.
inline std::vector<SpaceNode> synthetic_tree(int32_t n) {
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

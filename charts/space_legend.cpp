/*
 * Builds legend rows from the same space_colour that the map's tiles take, so that legend and map
 * agree; a root out of range or without weight gives no rows.
 */
#include "charts/space_legend.h"

std::vector<SpaceLegendEntry> space_legend(const SpaceTree& tree, int32_t root) {
    std::vector<SpaceLegendEntry> entries;
    if (root < 0 || root >= tree.size() || tree.weight(root) <= 0) {
        return entries;
    }
    if (root != 0) {
        int32_t top = root;
        // Climbs until the parent is node 0 or −1, so top ends as a top-level directory and never
        // as node 0.
        while (tree.node(top).parent > 0) {
            top = tree.node(top).parent;
        }
        entries.push_back({space_colour(tree, top), top, false});
        return entries;
    }
    for (const int32_t k : tree.children(0)) {
        if (tree.weight(k) > 0) {
            entries.push_back({space_colour(tree, k), k, false});
        }
    }
    if (entries.empty()) {
        entries.push_back({2, 0, false}); // the root alone, one tile
    } else if (tree.files_weight(0) > 0) {
        entries.push_back({1, 0, true});
    }
    return entries;
}

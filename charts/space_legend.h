#pragma once

#include "charts/space_layout.h"

#include <cstdint>
#include <vector>

/// One colour of a space map's legend: the chart colour entry (charts/space_colours.h) and the
/// directory it stands for.
struct SpaceLegendEntry {
    int colour = 0;
    int32_t node = 0;
    /// The colour of the root's own files (white), not of a directory below it.
    bool root_files = false;
};

/// The colours a map of the tree zoomed into directory root shows, as its legend lists them:
/// zoomed into the drive's root, each top-level directory that holds bytes in its colour,
/// largest first, then white for the root's own files when they hold bytes and the root is
/// divided; zoomed in further, the one colour of the top-level directory above root.
std::vector<SpaceLegendEntry> space_legend(const SpaceTree& tree, int32_t root);

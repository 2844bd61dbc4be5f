#pragma once

#include "charts/size_table.h"
#include "treefile/directory_source.h"

#include <cstdint>

/// How a directory is weighed in the size table.
enum class Weighing {
    /// Every directory by its `own_size`.
    own_size,
    /// The root by its `own_size`, each top-level directory by the bytes of its
    /// whole subtree, every deeper directory by 0: the weights do not overlap
    /// and add up to the whole drive.
    cumulative,
};

/// Fills `table` with one entry per directory of the source, up to the chart record limit:
/// entry r is (r, weight of directory r). The source is read once, from directory 0 in order,
/// whatever the weighing. Returns the sum of all weights, held at INT64_MAX (add_saturated); a
/// cumulative weight is held there too.
///
/// The cumulative weight of a top-level directory k is what `subtree_total(k)`
/// gives: the own sizes of records k, k + 1, ... up to the first one that
/// `in_subtree` rejects for the path of k. It is computed in the same single
/// pass, so a damaged file cannot make it quadratic.
/// From a source of exact figures (the scan database) a top-level directory weighs its
/// subtree's bytes as the source holds them, which is the same sum.
/// Sizes are in the measure; a source without disk usage weighs apparent bytes.
/// A source that cannot be read or a failed read (a short one included) ends the program with
/// the run-time error report.
int64_t fill_size_table(DirectorySource& source, Weighing weighing, SizeTable& table,
                        Measure measure = Measure::apparent);

#pragma once

#include "charts/pie_selection.h"
#include "charts/size_table.h"
#include "treefile/directory_source.h"

#include <cstdint>
#include <functional>
#include <string>

/// The cumulative pie of one directory's subtree: the directory `top` stands where the root
/// stands in the drive's cumulative pie, weighed by its own bytes (the files directly in it),
/// each of its children by its whole subtree and every deeper directory by 0, so the weights
/// add up to the directory's cumulative size. The table holds one entry per directory of the
/// subtree (record = its index in the source), so the "ALL OTHER (n)" count is the subtree's
/// directories less 15. The root's subtree is the drive's cumulative pie.
///
/// Sizes are in the measure (apparent from a source without disk usage). name_of gives the
/// name of a directory that ends up in a slot, written and cut as naming says. A source that
/// cannot be read ends the program with the run-time error report, as the drive's pies do.
PieSelection select_largest_below(DirectorySource& source, int64_t top, Measure measure,
                                  SizeTable& table,
                                  const std::function<std::string(int32_t record)>& name_of,
                                  PieNaming naming = {});

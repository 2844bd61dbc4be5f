#pragma once

#include "charts/pie_selection.h"
#include "charts/size_table.h"
#include "charts/size_table_fill.h"
#include "treefile/tree_file.h"

/// Reduces the open tree file to the 16 slices of a pie chart, each directory weighed as
/// `weighing` says. `table` is the caller's size table; it is refilled (one entry per record),
/// sorted, and left to the caller to drop. The tree file stays open.
/// Each record is read once for the weights, and once more only for the
/// names of the directories that end up in a slot.
/// A failed read ends the program (run-time error report for the weights,
/// the record access diagnostic for names). With `marks_cuts` a name cut to the slot's
/// capacity ends in "...".
PieSelection select_largest(TreeFile& file, Weighing weighing, SizeTable& table,
                            bool marks_cuts = false);

/// The same from any source, each directory weighed in the measure; name_of(record) gives the
/// name of a directory that ends up in a slot, written and cut as naming says.
PieSelection select_largest(DirectorySource& source, Weighing weighing, Measure measure,
                            SizeTable& table,
                            const std::function<std::string(int32_t record)>& name_of,
                            PieNaming naming = {});

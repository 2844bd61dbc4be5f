#pragma once

#include "charts/pie_selection.h"
#include "charts/size_table.h"

/// Reduces the tree file open in the shared tree file handle to the 16 slices
/// of a pie chart. The weighing is cumulative when the shared cumulative mode flag
/// is set, else by own size; the flag is cleared before returning.
/// `table` is the caller's size table; it is refilled (one entry per record),
/// sorted, and left to the caller to drop. The tree file stays open.
/// Each record is read once for the weights, and once more only for the
/// names of the directories that end up in a slot.
/// A failed read ends the program (run-time error report for the weights,
/// the record access diagnostic for names).
PieSelection select_largest(SizeTable& table);

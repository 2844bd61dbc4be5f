#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/// One directory's weight: the number of its record in the tree file and the
/// bytes it stands for. Record numbers are 32-bit so that tree files of more
/// than 32,767 records work; sizes are 64-bit so that cumulative weights of
/// large top-level directories and totals never wrap.
struct SizeEntry {
    int32_t record = 0;
    int64_t size = 0;
};

/// The size table a view fills while it is being built: one entry per record
/// of the tree file, so it grows with the file and has no fixed capacity.
/// Before sorting, entry r describes record r; afterwards the record number is
/// what ties an entry to its directory. The view that builds it owns it and
/// drops it as soon as it has copied what it needs.
using SizeTable = std::vector<SizeEntry>;

/// The most records a chart reads from one tree file: 16,777,216 directories, a 2.6 GB tree
/// file and a 256 MB size table. A file that claims more (a damaged or planted sparse file, or a
/// drive beyond any real one) is charted from its first records only, so that no table grows
/// with a number the file claims and no chart reads for minutes.
constexpr int64_t chart_record_limit = 16'777'216;

/// The number of records a chart of a file of `count` records reads: `count` up to the limit.
/// Beyond it the user is told, in a message box, how many of the directories the chart shows
/// (its text through core_text).
int64_t chart_record_count(int64_t count);

/// Sorts entries first..last (both included) of `table` into descending order
/// of size with the partition-exchange sort the pie and the bar graph share.
/// The sort is not stable: entries equal to the pivot stop both scans and are
/// exchanged. The order it leaves among equal sizes decides which directory
/// wins a tie in the pie and the order of equal bars, so the partition steps
/// are fixed: pivot is the size at (first + last) div 2, the left scan skips
/// sizes above it, the right scan skips sizes below it, and an exchange
/// happens whenever the scans have not crossed.
/// Stack depth is logarithmic whatever the input. Does nothing when
/// first >= last; positions outside the table are the caller's fault.
void sort_size_table(SizeTable& table, int64_t first, int64_t last);

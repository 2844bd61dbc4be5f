// The pie chart's reading of the tree file: the largest 16 directories by own size and, for
// the cumulative chart, the root and top-level directories by their subtrees. The input is the
// whole tree file; both weighings run on it.
#include "charts/pie_selection.h"
#include "charts/select_largest.h"
#include "charts/size_table.h"
#include "tests/fuzz/fuzz_drive.h"
#include "treefile/shared_tree_file.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void check(const PieSelection& s) {
    for (int k = 0; k < PieSelection::slot_count; ++k) {
        if (s.names[k].size() > pie_name_capacity || std::isnan(s.percentages[k])) {
            std::abort();
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzDrive& drive = FuzzDrive::get();
    drive.write_tree_file(data, size);
    for (bool cumulative : {false, true}) {
        TreeFile& shared = shared_tree_file();
        if (shared.open(drive.letter(), true) != 0) {
            std::abort();
        }
        SizeTable table;
        check(
            select_largest(shared, cumulative ? Weighing::cumulative : Weighing::own_size, table));
        if (table.size() != size / 157) {
            std::abort();
        }
        shared.close();
    }
    return 0;
}

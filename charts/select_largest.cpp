#include "charts/select_largest.h"

#include "treefile/shared_state.h"
#include "treefile/shared_tree_file.h"
#include "scan/tree_access.h"
#include "charts/size_table_fill.h"

PieSelection select_largest(SizeTable& table) {
    const Weighing weighing =
        shared_state().cumulative_mode ? Weighing::cumulative : Weighing::own_size;
    const int64_t total = fill_size_table(shared_tree_file(), weighing, table);
    sort_size_table(table, 0, static_cast<int64_t>(table.size()) - 1);
    PieSelection selection =
        select_slices(table, total, [](int32_t record) { return get_dir_name(record); });
    shared_state().cumulative_mode = false;
    return selection;
}

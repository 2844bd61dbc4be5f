#include "charts/select_largest.h"

#include "scan/tree_access.h"

PieSelection select_largest(TreeFile& file, Weighing weighing, SizeTable& table) {
    const int64_t total = fill_size_table(file, weighing, table);
    sort_size_table(table, 0, static_cast<int64_t>(table.size()) - 1);
    return select_slices(table, total,
                         [&file](int32_t record) { return get_dir_name(file, record); });
}

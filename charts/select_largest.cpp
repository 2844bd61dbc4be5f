#include "charts/select_largest.h"

#include "scan/tree_access.h"
#include "treefile/tree_file_source.h"

PieSelection select_largest(TreeFile& file, Weighing weighing, SizeTable& table) {
    TreeFileSource source(file);
    const int64_t total = fill_size_table(source, weighing, table);
    sort_size_table(table, 0, static_cast<int64_t>(table.size()) - 1);
    return select_slices(table, total,
                         [&file](int32_t record) { return get_dir_name(file, record); });
}

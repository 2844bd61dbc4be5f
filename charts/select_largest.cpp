/*
 * Joins the steps from directory records to pie slices: fill the table, sort it, select from it.
 * The tree file form wraps the file as a source and hands over to the general one, with apparent
 * sizes.
 */
#include "charts/select_largest.h"

#include "scan/tree_access.h"
#include "treefile/tree_file_source.h"

PieSelection select_largest(TreeFile& file, Weighing weighing, SizeTable& table, bool marks_cuts) {
    TreeFileSource source(file);
    return select_largest(
        source, weighing, Measure::apparent, table,
        [&file](int32_t record) { return get_dir_name(file, record); },
        PieNaming{NameEncoding::cp437, marks_cuts});
}

PieSelection select_largest(DirectorySource& source, Weighing weighing, Measure measure,
                            SizeTable& table,
                            const std::function<std::string(int32_t record)>& name_of,
                            PieNaming naming) {
    const int64_t total = fill_size_table(source, weighing, table, measure);
    // Selection needs the descending order; an empty table gives last = -1, which sorts nothing.
    sort_size_table(table, 0, static_cast<int64_t>(table.size()) - 1);
    return select_slices(table, total, name_of, naming);
}

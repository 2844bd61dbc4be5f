/*
 * Weighs one directory's subtree for a pie: a single read that begins at the top fills the table,
 * which is then summed, sorted and handed to select_slices. A source whose records are exact gives
 * levels and subtree sizes ready made; for others both are worked out from the paths, adding bytes
 * to the entry of the child last met. That relies on a child coming before the directories below
 * it.
 */
#include "charts/subtree_selection.h"

#include "charts/size_table_fill.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"
#include "platform/saturating_sum.h"
#include "treefile/tree_paths.h"

#include <string>

PieSelection select_largest_below(DirectorySource& source, int64_t top, Measure measure,
                                  SizeTable& table,
                                  const std::function<std::string(int32_t record)>& name_of,
                                  PieNaming naming) {
    if (top == 0) {
        const int64_t total = fill_size_table(source, Weighing::cumulative, table, measure);
        sort_size_table(table, 0, static_cast<int64_t>(table.size()) - 1);
        return select_slices(table, total, name_of, naming);
    }
    const int64_t count = chart_record_count(source.count());
    if (count < 0) {
        run_time_error(io::not_open);
    }
    table.clear();
    int top_level = 0;
    std::string top_path;
    std::string child_path; // the tree file path of the child whose subtree is being summed
    size_t child = 0;       // its entry
    bool exact = false;
    const int code = source.read(top, count, [&](int64_t r, const Directory& d) {
        if (r == top) {
            exact = d.exact;
            top_level = d.level;
            top_path = d.path;
            table.push_back({static_cast<int32_t>(r), d.own(measure)});
            return true;
        }
        // The subtree ends at the first directory that is no deeper than its top.
        const bool inside = exact ? d.level > top_level : in_subtree(top_path, d.path);
        if (!inside) {
            return false;
        }
        // Without exact levels, depth is counted in the path, one more than the top's for a child.
        const bool is_child =
            exact ? d.level == top_level + 1 : path_depth(d.path) == path_depth(top_path) + 1;
        if (is_child) {
            // Taken before the push, so it is the index of the entry about to be added.
            child = table.size();
            child_path = d.path;
            table.push_back({static_cast<int32_t>(r), exact ? d.subtree(measure) : 0});
        } else {
            table.push_back({static_cast<int32_t>(r), 0});
        }
        // Two deeper directories of 5 and 7 bytes raise their child's entry by 12 and stay at 0
        // themselves, so no byte is counted twice.
        if (!exact && !child_path.empty() && in_subtree(child_path, d.path)) {
            table[child].size = add_saturated(table[child].size, d.own(measure));
        }
        return true;
    });
    if (code != io::ok) {
        run_time_error(code);
    }
    int64_t total = 0;
    for (const SizeEntry& e : table) {
        total = add_saturated(total, e.size);
    }
    // Sorting has to wait until the read is over, since child is an index into the unsorted table.
    sort_size_table(table, 0, static_cast<int64_t>(table.size()) - 1);
    return select_slices(table, total, name_of, naming);
}

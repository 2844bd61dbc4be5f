#include "scan/tree_format.h"

#include "scan/scan_pump.h"
#include "treefile/record_blocks.h"
#include "treefile/shared_tree_file.h"
#include "treefile/tree_paths.h"

#include <vector>

std::string provisional_tree_line(int depth, std::string_view name) {
    std::string line;
    line.reserve(static_cast<size_t>(2 * depth) + name.size());
    for (int m = 1; m < depth; ++m) {
        line += tree_glyph::vertical;
        line += ' ';
    }
    line += tree_glyph::branch;
    line += tree_glyph::horizontal;
    line += name;
    if (line.size() > decltype(TreeRecord::tree_line)::capacity) {
        line.resize(decltype(TreeRecord::tree_line)::capacity);
    }
    return line;
}

void format_tree(TreeFile& file, int64_t n) {
    // Going backwards, later_at_depth[m] tells whether a record of depth m has been met since
    // the last record shallower than m: exactly whether the directory of depth m above (or at)
    // the current record has a later sibling.
    std::vector<bool> later_at_depth(2, false);
    rewrite_backwards(file, 1, n, [&](int64_t, TreeRecord& record) {
        scan_pump();
        const int depth = path_depth(record.path.view());
        if (depth < 1) {
            return;
        }
        if (later_at_depth.size() <= static_cast<size_t>(depth)) {
            later_at_depth.resize(static_cast<size_t>(depth) + 1, false);
        }
        // Changed in place: the bytes after the line stay as they are.
        char* line = record.tree_line.chars.data();
        const size_t length = record.tree_line.size();
        for (int m = 1; m <= depth; ++m) {
            const size_t column = static_cast<size_t>(2 * m - 2);
            if (column >= length || later_at_depth[static_cast<size_t>(m)]) {
                continue;
            }
            if (m < depth && line[column] == tree_glyph::vertical) {
                line[column] = ' ';
            } else if (m == depth && line[column] == tree_glyph::branch) {
                line[column] = tree_glyph::last_branch;
            }
        }
        later_at_depth[static_cast<size_t>(depth)] = true;
        std::fill(later_at_depth.begin() + depth + 1, later_at_depth.end(), false);
    });
}

void format_tree(int64_t n) {
    format_tree(shared_tree_file(), n);
}

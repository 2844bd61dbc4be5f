#include "scan/tree_format.h"

#include "scan/scan_pump.h"
#include "treefile/record_blocks.h"
#include "treefile/shared_tree_file.h"
#include "treefile/tree_paths.h"

#include <algorithm>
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

void TreeLineFinisher::operator()(TreeRecord& record) {
    const int depth = path_depth(record.path.view());
    if (depth < 1) {
        return;
    }
    if (later_at_depth_.size() <= static_cast<size_t>(depth)) {
        later_at_depth_.resize(static_cast<size_t>(depth) + 1, false);
    }
    // Changed in place: the bytes after the line stay as they are.
    char* line = record.tree_line.chars.data();
    const size_t length = record.tree_line.size();
    for (int m = 1; m <= depth; ++m) {
        const size_t column = static_cast<size_t>(2 * m - 2);
        if (column >= length || later_at_depth_[static_cast<size_t>(m)]) {
            continue;
        }
        if (m < depth && line[column] == tree_glyph::vertical) {
            line[column] = ' ';
        } else if (m == depth && line[column] == tree_glyph::branch) {
            line[column] = tree_glyph::last_branch;
        }
    }
    later_at_depth_[static_cast<size_t>(depth)] = true;
    std::fill(later_at_depth_.begin() + depth + 1, later_at_depth_.end(), false);
}

void format_tree(TreeFile& file, int64_t n) {
    TreeLineFinisher finish;
    rewrite_backwards(file, 1, n, [&](int64_t, TreeRecord& record) {
        scan_pump();
        finish(record);
    });
}

void format_tree(int64_t n) {
    format_tree(shared_tree_file(), n);
}

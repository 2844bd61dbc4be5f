/*
 * Builds the tree-drawing prefix of each record's line in two steps. The first writes a
 * provisional line as if every ancestor and the directory itself had a later sibling, since that
 * is not known yet. The second visits the records from last to first, when later siblings have
 * already been seen, and corrects single bytes in place, so a line never changes length.
 */
#include "scan/tree_format.h"

#include "scan/scan_pump.h"
#include "treefile/record_blocks.h"
#include "treefile/shared_tree_file.h"
#include "treefile/tree_paths.h"

#include <algorithm>
#include <vector>

namespace {

constexpr size_t line_capacity = decltype(TreeRecord::tree_line)::capacity;

// Writes the provisional line into `line`, which has room for line_capacity characters; its
// length.
size_t write_provisional_line(int depth, std::string_view name, char* line) {
    size_t n = 0;
    const auto put = [&](char c) {
        if (n < line_capacity) {
            line[n++] = c;
        }
    };
    // Very deep directories can fill the line with ancestor groups alone; put() drops what does
    // not fit, so n stays within line_capacity and the subtraction below cannot wrap.
    for (int m = 1; m < depth && n < line_capacity; ++m) {
        put(tree_glyph::vertical);
        put(' ');
    }
    put(tree_glyph::branch);
    put(tree_glyph::horizontal);
    const size_t shown = std::min(name.size(), line_capacity - n);
    std::copy_n(name.data(), shown, line + n);
    return n + shown;
}

} // namespace

std::string provisional_tree_line(int depth, std::string_view name) {
    char line[line_capacity];
    return std::string(line, write_provisional_line(depth, name, line));
}

void set_provisional_tree_line(TreeRecord& record, int depth, std::string_view name) {
    char line[line_capacity];
    record.tree_line.set(std::string_view(line, write_provisional_line(depth, name, line)));
}

// For A (depth 1), its child B (depth 2) and then C (depth 1), the calls come as C, B, A. C finds
// no later sibling and gets the last-branch glyph; B keeps the vertical for A, because C was seen,
// but is itself last; A keeps its branch.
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
        // Each level takes two characters, so level 1 is at column 0 and level 3 at column 4. A
        // cut line may lack the column.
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
    // Deeper marks belong to children of this directory; the records met next lie under other
    // parents and must not see them.
    std::fill(later_at_depth_.begin() + depth + 1, later_at_depth_.end(), false);
}

void format_tree(TreeFile& file, int64_t n) {
    TreeLineFinisher finish;
    // The range starts at 1, which leaves record 0 out.
    rewrite_backwards(file, 1, n, [&](int64_t, TreeRecord& record) {
        scan_pump();
        finish(record);
    });
}

void format_tree(int64_t n) {
    format_tree(shared_tree_file(), n);
}

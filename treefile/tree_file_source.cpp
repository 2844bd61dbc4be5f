/*
 * Turns the fixed-layout records of a tree file into Directory values and hands them to a visitor.
 * read lets for_each_record walk the range, and directory_of converts each record on the way,
 * working out the prefix length and the level once. name() and depth() then answer from those
 * stored values.
 */
#include "treefile/tree_file_source.h"

#include "treefile/record_blocks.h"
#include "treefile/tree_paths.h"

#include <algorithm>

int Directory::depth() const {
    return path.empty() ? std::max(level, 1) : path_depth(path);
}

std::string_view Directory::name() const {
    if (level == 0) {
        return {};
    }
    if (!path.empty()) {
        return last_component(path);
    }
    // Clamped to 0 up to the line's size, because substr throws when its start lies beyond the
    // end.
    return tree_line.substr(
        std::min(static_cast<size_t>(std::max(tree_prefix, 0)), tree_line.size()));
}

int tree_prefix_length(std::string_view tree_line) {
    int j = 0;
    while (static_cast<size_t>(j) < tree_line.size()) {
        const auto b = static_cast<unsigned char>(tree_line[static_cast<size_t>(j)]);
        if (b > 0x20 && b <= 0xB2) {
            break;
        }
        ++j;
    }
    return j;
}

// "   1,234" gives 1234. A blank field, which the record uses for "equal to the own size", gives
// 0, not the own size.
int64_t cumulative_size_of(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    int64_t value = 0;
    for (char c : text) {
        if (c == ',') {
            continue;
        }
        if (c < '0' || c > '9') {
            return 0;
        }
        value = value * 10 + (c - '0'); // at most 15 digits: no overflow
    }
    return value;
}

Directory directory_of(const TreeRecord& record) {
    Directory directory;
    directory.tree_line = record.tree_line.view();
    directory.tree_prefix = tree_prefix_length(directory.tree_line);
    directory.path = record.path.view();
    // The root needs its own case: "C:\" and "C:\DOS" both hold one backslash, and name() returns
    // nothing at level 0.
    directory.level = is_root_path(directory.path) ? 0 : path_depth(directory.path);
    directory.attr = record.attr.view();
    directory.own_size = record.own_size.get();
    directory.cumulative_size = cumulative_size_of(record.cum_size_text.view());
    directory.file_count = record.file_count.get();
    directory.subtree_count = record.subtree_count.get();
    return directory;
}

int TreeFileSource::read(int64_t first, int64_t end, const Visit& visit) {
    return for_each_record(file_, first, end, [&](int64_t k, const TreeRecord& record) {
        return visit(k, directory_of(record));
    });
}

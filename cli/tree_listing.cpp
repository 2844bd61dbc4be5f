#include "cli/tree_listing.h"

#include "cli/terminal_text.h"
#include "platform/cp437.h"
#include "treefile/formatting.h"
#include "treefile/record_blocks.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <vector>

namespace {

constexpr size_t printout_name_width = 18;

std::string printed_name(const TreeRecord& record) {
    std::string name = record.tree_line.str() + attr_suffix(record.attr.view());
    if (name.size() > 63) {
        name.resize(63);
    }
    return name;
}

std::string right(std::string text, size_t width) {
    if (text.size() < width) {
        text.insert(0, width - text.size(), ' ');
    }
    return text;
}

std::string with_commas(int64_t value) {
    std::string text = std::to_string(value);
    insert_commas(text);
    return text;
}

std::string cumulative_column(const TreeRecord& record) {
    std::string text = record.cum_size_text.str();
    strip_leading_spaces(text);
    remove_commas(text);
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return value == 0 ? std::string() : with_commas(value);
}

void drop_trailing_spaces(std::string& text) {
    const size_t end = text.find_last_not_of(' ');
    text.resize(end == std::string::npos ? 0 : end + 1);
}

// Reads every record in blocks and hands each to visit.
template <typename Visit> void each_record(TreeFile& file, Visit&& visit) {
    const int64_t n = file.count();
    std::vector<TreeRecord> block;
    for (int64_t begin = 0; begin < n; begin += static_cast<int64_t>(records_per_block)) {
        const auto count = static_cast<size_t>(std::min<int64_t>(n - begin, records_per_block));
        read_block(file, begin, count, block);
        for (const TreeRecord& record : block) {
            visit(record);
        }
    }
}

} // namespace

std::string tree_listing_row(const TreeRecord& record, size_t name_width) {
    std::string name = printed_name(record);
    std::string row =
        name + std::string(name_width > name.size() ? name_width - name.size() : 1, ' ');
    row += right(with_commas(record.own_size.get()), 12);
    row += "   " + right(cumulative_column(record), 15);
    row += "      " + right(std::to_string(record.file_count.get()), 4);
    const int subtree = record.subtree_count.get();
    row += "    " + right(subtree > 1 ? std::to_string(subtree) : std::string(), 4);
    drop_trailing_spaces(row);
    return row;
}

std::string tree_listing_caption(size_t name_width) {
    std::string caption(name_width + 48, ' ');
    auto put = [&](size_t at, std::string_view text) { caption.replace(at, text.size(), text); };
    put(0, "Directory");
    put(name_width + 5, "Size");
    put(name_width + 20, "Cum. Size");
    put(name_width + 34, "Files");
    put(name_width + 41, "Subdirs");
    drop_trailing_spaces(caption);
    return caption;
}

size_t tree_listing_name_width(TreeFile& file) {
    size_t width = printout_name_width;
    each_record(file, [&](const TreeRecord& record) {
        width = std::max(width, printed_name(record).size() + 1);
    });
    return width;
}

void write_tree_listing(TreeFile& file, std::ostream& out) {
    const size_t width = tree_listing_name_width(file);
    out << tree_listing_caption(width) << '\n';
    each_record(file, [&](const TreeRecord& record) {
        out << terminal_safe_utf8_from_cp437(tree_listing_row(record, width)) << '\n';
    });
    out.flush();
}

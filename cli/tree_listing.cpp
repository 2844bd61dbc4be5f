#include "cli/tree_listing.h"

#include "cli/terminal_text.h"
#include "platform/cp437.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"
#include "treefile/formatting.h"
#include "treefile/tree_file_source.h"

#include <algorithm>
#include <ostream>

namespace {

constexpr size_t printout_name_width = 18;

std::string printed_name(const Directory& directory) {
    std::string name = std::string(directory.tree_line) + attr_suffix(directory.attr);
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

std::string cumulative_column(const Directory& directory) {
    return directory.cumulative_size == 0 ? std::string() : with_commas(directory.cumulative_size);
}

void drop_trailing_spaces(std::string& text) {
    const size_t end = text.find_last_not_of(' ');
    text.resize(end == std::string::npos ? 0 : end + 1);
}

// Reads every directory in order and hands each to visit; a failed read ends the program with
// the run time's error report.
template <typename Visit> void each_directory(TreeFile& file, Visit&& visit) {
    TreeFileSource source(file);
    const int code = source.read(0, std::max<int64_t>(source.count(), 0),
                                 [&](int64_t, const Directory& directory) {
                                     visit(directory);
                                     return true;
                                 });
    if (code != io::ok) {
        run_time_error(code);
    }
}

} // namespace

std::string tree_listing_row(const Directory& directory, size_t name_width) {
    std::string name = printed_name(directory);
    std::string row =
        name + std::string(name_width > name.size() ? name_width - name.size() : 1, ' ');
    row += right(with_commas(directory.own_size), 12);
    row += "   " + right(cumulative_column(directory), 15);
    row += "      " + right(std::to_string(directory.file_count), 4);
    const int64_t subtree = directory.subtree_count;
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
    each_directory(file, [&](const Directory& directory) {
        width = std::max(width, printed_name(directory).size() + 1);
    });
    return width;
}

void write_tree_listing(TreeFile& file, std::ostream& out) {
    const size_t width = tree_listing_name_width(file);
    out << tree_listing_caption(width) << '\n';
    each_directory(file, [&](const Directory& directory) {
        out << terminal_safe_utf8_from_cp437(tree_listing_row(directory, width)) << '\n';
    });
    out.flush();
}

/*
 * Builds a drive's tree file in separate passes over the shared handle. The walk appends one
 * record per directory, parents before their children, so a subtree is always a contiguous run of
 * records; the later passes depend on that order. Formatting then turns the provisional line marks
 * into final ones, and the size pass fills in cumulative sizes and counts. The exact sizes and the
 * mount points found by the walk stay in namespace variables until the size pass, so they must
 * belong to the same scan.
 */
#include "reference_scan.h"

#include "platform/dir_search.h"
#include "platform/drives.h"
#include "platform/run_time.h"
#include "treefile/formatting.h"
#include "treefile/shared_tree_file.h"
#include "treefile/tree_file.h"
#include "treefile/tree_paths.h"

#include <set>
#include <string>
#include <vector>

namespace {

// The drive of the scan under way.
char drive_letter = 'C';

constexpr uint8_t search_all = 0x3F;
// Each mark is a single byte, so column k of a tree line, counted from 1, is chars[k - 1].
constexpr char vertical = '\xB3';
constexpr char branch = '\xC3';
constexpr char last_branch = '\xC0';

// Real own sizes by record number; the file's 32-bit field saturates.
std::vector<int64_t> real_own;
// Holds paths as they are recorded, with no trailing backslash; lookups must use the same form.
std::set<std::string> mount_points;

void check(int code) {
    if (code != 0) {
        run_time_error(code);
    }
}

TreeFile& file() {
    return shared_tree_file();
}

std::string drive_root_path() {
    return std::string(1, drive_letter) + ":\\";
}

bool is_dots(const std::string& name) {
    return name == "." || name == "..";
}

// dir: "C:" for the root, "C:\DOS" below it.
int64_t folded_size(const std::string& dir);
int64_t folded_files(const std::string& dir);

// Everything below a directory too deep for a record.
void unrecorded_totals(const std::string& dir, int64_t& bytes, int64_t& files) {
    // Adds to the caller's totals without resetting them. The directory's own entry is not
    // included, because the caller has already counted it.
    DirSearch search;
    DirEntry entry;
    for (bool more = search.find_first(dir + "\\*.*", search_all, entry); more;
         more = search.find_next(entry)) {
        if (is_dots(entry.name)) {
            continue;
        }
        // Directories and mount points count with the size of their own entry, even where their
        // contents are not entered.
        bytes += entry.size;
        if (is_recorded_directory(entry.attr)) {
            if (!entry.mount_point) {
                unrecorded_totals(dir + "\\" + entry.name, bytes, files);
            }
        } else if (entry.attr != 0x08) {
            ++files;
        }
    }
}

// Sums the sizes of the entries listed in dir, the dot entries included, plus everything below
// subdirectories whose path is too long for a record. With a dir of 60 characters, a name of 5
// gives 60 + 1 + 5 = 66 and keeps its own record, while a name of 6 gives 67 and is folded in
// here. The limit must match the one in walk_tree, or a directory would be counted twice or not at
// all.
int64_t folded_size(const std::string& dir) {
    if (mount_points.count(dir) != 0) {
        return 0;
    }
    int64_t total = 0;
    int64_t unused = 0;
    DirSearch search;
    DirEntry entry;
    for (bool more = search.find_first(dir + "\\*.*", search_all, entry); more;
         more = search.find_next(entry)) {
        total += entry.size;
        if (!is_dots(entry.name) && is_recorded_directory(entry.attr) &&
            dir.size() + 1 + entry.name.size() > 66 && !entry.mount_point) {
            unrecorded_totals(dir + "\\" + entry.name, total, unused);
        }
    }
    return total;
}

int64_t folded_files(const std::string& dir_in) {
    std::string dir = dir_in;
    if (dir.back() == '\\') {
        dir.pop_back();
    }
    if (mount_points.count(dir) != 0) {
        return 0;
    }
    int64_t files = 0;
    int64_t unused = 0;
    DirSearch search;
    DirEntry entry;
    for (bool more = search.find_first(dir + "\\*.*", search_all, entry); more;
         more = search.find_next(entry)) {
        if (is_dots(entry.name) || entry.attr == 0x08) {
            continue;
        }
        if (!is_recorded_directory(entry.attr)) {
            ++files;
        } else if (dir.size() + 1 + entry.name.size() > 66 && !entry.mount_point) {
            unrecorded_totals(dir + "\\" + entry.name, unused, files);
        }
    }
    return files;
}

// The record gets the saturated size while real_own keeps the full one, so subtree sums stay exact
// beyond the field's range. Only memory changes here; the caller still has to write the record.
void put_own_size(TreeRecord& record, size_t k, int64_t bytes) {
    record.own_size.set(saturate_size(bytes));
    if (real_own.size() <= k) {
        real_own.resize(k + 1);
    }
    real_own[k] = bytes;
}

// The pattern must end in *.*, since its last three characters are cut off to get the base:
// C:\DOS\*.* gives C:\DOS\. Each record is written before the recursion, which is what puts a
// parent directly ahead of its subtree.
void walk_tree(const std::string& pattern) {
    DirSearch search;
    DirEntry entry;
    const std::string base = pattern.substr(0, pattern.size() - 3);
    for (bool more = search.find_first(pattern, search_all, entry); more;
         more = search.find_next(entry)) {
        if (is_dots(entry.name) || !is_recorded_directory(entry.attr)) {
            continue;
        }
        const std::string path = base + entry.name;
        if (path.size() > 66) {
            continue; // folded into the parent's own size by folded_size
        }
        // Must come before folded_size below, which returns 0 for a path in this set.
        if (entry.mount_point) {
            mount_points.insert(path);
        }
        TreeRecord record{};
        record.path.set(path);
        record.attr.set(std::string(1, static_cast<char>(entry.attr)));
        std::string line;
        // Each level takes two columns, so a directory at depth 3 gets two bars in columns 1 to 4
        // and its branch in column 5.
        for (int m = 1; m < path_depth(path); ++m) {
            line += "\xB3 ";
        }
        line += "\xC3\xC4";
        line += last_component(path);
        record.tree_line.set(line);
        const int64_t k = file().count();
        put_own_size(record, static_cast<size_t>(k), folded_size(path));
        check(file().write(k, record));
        if (!entry.mount_point) {
            walk_tree(path + "\\*.*");
        }
    }
}

int depth_of(int64_t r) {
    TreeRecord record;
    check(file().read(r, record));
    return path_depth(record.path.view());
}

// Column k belongs to level (k + 1) / 2, so columns 3 and 4 both mean level 2. Deeper records are
// skipped as descendants; the first record at that level is a later sibling, and a shallower one
// or the end of the file means there is none.
bool no_later_sibling(int k, int64_t r, int64_t n) {
    const int depth = (k + 1) / 2;
    for (int64_t s = r + 1; s < n; ++s) {
        const int d = depth_of(s);
        if (d == depth) {
            return false;
        }
        if (d < depth) {
            return true;
        }
    }
    return true;
}

// Works on the whole line, the name included, so a name that contains the byte changes as well.
void replace_all(PString<63>& line, char from, char to) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (line.chars[i] == from) {
            line.chars[i] = to;
        }
    }
}

struct Subtree {
    std::string text;
    int64_t total = 0;
    int64_t count = 0;
};

Subtree subtree_total(int64_t k) {
    Subtree result;
    TreeRecord first;
    check(file().read(k, first));
    const std::string prefix = first.path.str();
    check(file().seek(k));
    TreeRecord record;
    int64_t r = k;
    while (!file().eof()) {
        check(file().read_next(record));
        const std::string path = record.path.str();
        // The root is tested apart because its path already ends in a backslash. For the others,
        // the backslash check keeps C:\DOS2 out of C:\DOS.
        const bool inside = prefix == drive_root_path() || path == prefix ||
                            (path.size() > prefix.size() && path.starts_with(prefix) &&
                             path[prefix.size()] == '\\');
        if (!inside) {
            break;
        }
        result.total += real_own[static_cast<size_t>(r)];
        ++result.count;
        ++r;
    }
    std::string text = std::to_string(std::min<int64_t>(result.total, 999'999'999'999));
    insert_commas(text);
    pad_left(text, 12);
    // The text is left blank when the directories below add no bytes to this one's own size. The
    // comparison uses the uncapped total.
    if (result.total == real_own[static_cast<size_t>(k)]) {
        text = std::string(12, ' ');
    }
    result.text = text;
    return result;
}

void calc_sizes(int64_t n) {
    const std::string tree_dir = tree_dir_path(drive_letter);
    int64_t tree_dir_index = 0;
    for (int64_t i = 0; i < n; ++i) {
        TreeRecord record;
        check(file().read(i, record));
        // Index 0 is the root, so a tree_dir_index still at 0 after the loop means that no record
        // matched.
        if (record.path.str() == tree_dir) {
            tree_dir_index = i;
        }
        const Subtree subtree = subtree_total(i);
        record.cum_size_text.set(subtree.text);
        record.subtree_count.set(saturate_count(subtree.count));
        record.file_count.set(saturate_count(folded_files(record.path.str())));
        check(file().write(i, record));
    }
    check(file().close());
    check(file().open(drive_letter));

    TreeRecord record;
    check(file().read(tree_dir_index, record));
    // The root is passed as C: because folded_size, unlike folded_files, does not strip a trailing
    // backslash.
    const std::string dir =
        tree_dir_index == 0 ? std::string(1, drive_letter) + ":" : record.path.str();
    put_own_size(record, static_cast<size_t>(tree_dir_index), folded_size(dir));
    record.file_count.set(saturate_count(folded_files(dir)));
    check(file().write(tree_dir_index, record));
    if (tree_dir_index != 0) {
        // The directory's cumulative size follows its refreshed own size.
        record.cum_size_text.set(subtree_total(tree_dir_index).text);
        check(file().write(tree_dir_index, record));
    }

    // The root's total covers the own size just refreshed, so it is worked out again last.
    check(file().read(0, record));
    const Subtree root = subtree_total(0);
    record.cum_size_text.set(root.text);
    record.subtree_count.set(saturate_count(root.count));
    check(file().write(0, record));
    check(file().close());
}

} // namespace

// Needs the shared file open and n equal to its record count, at least 1, since record n - 1 is
// read. Paths are never changed, so depths stay valid while lines are rewritten.
void reference_format_tree(int64_t n) {
    TreeRecord record;
    for (int64_t r = 0; r + 1 < n; ++r) {
        check(file().read(r, record));
        // The next record is shallower, so this one is the last in its directory.
        if (depth_of(r) > depth_of(r + 1)) {
            replace_all(record.tree_line, branch, last_branch);
        }
        for (int k = 3; k <= static_cast<int>(record.tree_line.size()); ++k) {
            char& c = record.tree_line.chars[static_cast<size_t>(k - 1)];
            if ((c == branch || c == vertical) && no_later_sibling(k, r, n)) {
                c = c == branch ? last_branch : ' ';
            }
        }
        check(file().write(r, record));
    }
    check(file().read(n - 1, record));
    replace_all(record.tree_line, branch, last_branch);
    check(file().write(n - 1, record));
    // Column 1 was left out of the column loop above. Going backwards, this blanks it below the
    // last top-level directory, then gives that directory its closing mark and stops: with Z last
    // and A inside it, A's leading bar becomes a space and Z's branch becomes the last branch.
    // Record 0 is visited only when it is the sole record.
    for (int64_t r = n - 1; r >= 1 || (r == 0 && n == 1); --r) {
        check(file().read(r, record));
        const std::string line = record.tree_line.str();
        const size_t found = line.find(last_branch);
        const int p = found == std::string::npos ? 1 : static_cast<int>(found) + 1;
        for (int j = 1; j <= p && j <= static_cast<int>(line.size()); ++j) {
            char& c = record.tree_line.chars[static_cast<size_t>(j - 1)];
            if (c == vertical && no_later_sibling(j, r, n)) {
                c = ' ';
            } else if (c == branch) {
                c = last_branch;
            }
        }
        check(file().write(r, record));
        const char first = record.tree_line.size() > 0 ? record.tree_line.chars[0] : '\0';
        if (first == last_branch || first == '\\') {
            break;
        }
    }
}

void reference_scan_drive(char letter) {
    drive_letter = letter;
    real_own.clear();
    mount_points.clear();
    int code = file().create(letter);
    // Code 3 means the tree file's directory is missing, so it is made and the creation tried once
    // more; a second failure goes to check.
    if (code == 3) {
        check(make_directory(tree_dir_path(letter)));
        code = file().create(letter);
    }
    check(code);

    TreeRecord root{};
    root.tree_line.set("\\ (ROOT)");
    root.attr.set(" ");
    root.path.set(drive_root_path());
    // Written before the walk so that the root is record 0, which calc_sizes relies on.
    put_own_size(root, 0, folded_size(std::string(1, letter) + ":"));
    check(file().write(0, root));
    walk_tree(drive_root_path() + "*.*");

    const int64_t n = file().count();
    reference_format_tree(n);
    check(file().close());
    check(file().open(letter));
    // Expects the file open and leaves it closed.
    calc_sizes(n);
}

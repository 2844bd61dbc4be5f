#pragma once

#include "treefile/directory_source.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ScanOptions;

/// One of the largest files as the Largest Files view shows it.
struct FileRow {
    /// The whole path in UTF-8 as names are shown (U+FFFD for each part that is not UTF-8).
    std::string path;
    /// Where the file's own name begins in path.
    size_t name_at = 0;
    /// True when path is the file's native path byte for byte (it is UTF-8 throughout): only
    /// then can it be copied or its folder opened.
    bool exact_path = false;
    /// Bytes in the table's measure.
    int64_t size = 0;
    /// Last modification, seconds since 1970.
    int64_t mtime = 0;

    std::string_view name() const { return std::string_view(path).substr(name_at); }
};

/// What the Largest Files view lists: the largest files (up to 1,000, the ones the scan kept by
/// apparent size) of the drive's newest complete scan of its present root in the scan database,
/// largest first in the measure (equal sizes in the scan's own order). Read once, when the view
/// opens; the view keeps the copy for its life.
struct FileTable {
    char drive = 'C';
    /// The measure the sizes are in (disk usage only when the database scan was found).
    Measure measure = Measure::apparent;
    /// True when a database scan was found (rows may still be empty: a drive without files).
    bool from_database = false;
    std::vector<FileRow> rows;
    /// The root the scan was made of (the drive's root when none was found), native bytes.
    std::string root;
    /// When the scan ended, nanoseconds since 1970; −1 when no scan was found.
    int64_t taken_ns = -1;
    /// Said in the view instead of rows when there are none: why, in lines split by '\n'.
    std::string message;
    /// The largest size of the table, for the width of its column.
    int64_t widest() const { return rows.empty() ? 0 : rows.front().size; }
};

/// Reads the table of the drive's newest recorded scan, however old. No scan in the database,
/// or a database that cannot be read, gives a table without rows whose message says so. With
/// scan_first, a drive without a tree file is scanned first, as for every view.
FileTable read_file_table(char drive_letter, Measure measure,
                          const ScanOptions* scan_first = nullptr);

/// A modification time as the view shows it, in local time: "2026-12-18 23:08".
std::string modified_text(int64_t mtime);

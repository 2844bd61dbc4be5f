#pragma once

#include "treefile/tree_record.h"

#include <cstdint>
#include <functional>
#include <string_view>

/// One directory as the views read it. The texts are code page 437 and point into the storage
/// of whoever handed the directory over: they are valid only during that call.
struct Directory {
    /// The listing line: prefix groups, connector and name ("\ (ROOT)" for the root).
    std::string_view tree_line;
    /// "C:\" for the root, "C:\WINDOWS\SYSTEM" below it.
    std::string_view path;
    /// The attribute byte as a character; " " for the root.
    std::string_view attr;
    /// Bytes of the entries listed in the directory itself.
    int64_t own_size = 0;
    /// Bytes of the whole subtree; 0 when it is shown blank (nothing below the directory holds a
    /// byte) and when the stored text is not a number.
    int64_t cumulative_size = 0;
    /// Entries other than ".", "..", the label and directories.
    int file_count = 0;
    /// Directories of the subtree, the directory itself included.
    int subtree_count = 0;

    /// Backslashes in the path: 1 for the root and the top-level directories.
    int depth() const;
    /// The path after its last backslash: empty for the root.
    std::string_view name() const;
};

/// The directories of one drive, in the order of its listing (record 0 the root, then
/// pre-order), as the views and the charts read them. Every caller reads through this
/// interface, so the reader behind it decides block sizes, short reads, damaged fields and I/O
/// codes once for all of them.
class DirectorySource {
  public:
    /// Receives directory k; returns false to stop the reading early.
    using Visit = std::function<bool(int64_t k, const Directory& directory)>;

    virtual ~DirectorySource() = default;

    /// The number of directories; −1 when the source cannot be read at all.
    virtual int64_t count() = 0;

    /// Hands directories first to end − 1 to visit, in order. Returns io::ok when all were
    /// handed over or visit stopped; otherwise an I/O code (platform/io_codes.h) after every
    /// directory before the failure has been handed over: io::read_error when the source holds
    /// fewer directories than asked for, io::not_open when it cannot be read.
    virtual int read(int64_t first, int64_t end, const Visit& visit) = 0;

    /// Hands directory k alone to use; the codes are those of read.
    int read_one(int64_t k, const std::function<void(const Directory& directory)>& use) {
        return read(k, k + 1, [&](int64_t, const Directory& directory) {
            use(directory);
            return true;
        });
    }
};

/// A tree file record as a directory, its texts pointing into the record. A length byte above
/// its field's capacity reads as the capacity.
Directory directory_of(const TreeRecord& record);

/// The cumulative size that a cum_size_text field holds: its digits once the leading spaces and
/// the commas are gone; 0 when it holds anything but a decimal number (twelve spaces, a damaged
/// field such as "      12x").
int64_t cumulative_size_of(std::string_view cum_size_text);

#pragma once

#include "platform/directory_vocabulary.h"
#include "treefile/tree_record.h"

#include <cstdint>
#include <functional>
#include <string_view>

/// How the names of a source are written.
enum class NameEncoding {
    /// Code page 437, as the tree file stores them.
    cp437,
    /// UTF-8, as the scan database shows them (U+FFFD for bytes that are not UTF-8).
    utf8,
};

/// One directory as the views read it. The texts point into the storage of whoever handed the
/// directory over: they are valid only during that call.
struct Directory {
    /// The listing line: tree_prefix bytes of the tree glyphs (tree_glyph's code page 437
    /// shapes and spaces, two per level below the top), then the name in `encoding`
    /// ("\ (ROOT)" for the root, with no glyphs).
    std::string_view tree_line;
    /// Bytes of tree_line before the name.
    int tree_prefix = 0;
    /// From a tree file: "C:\" for the root, "C:\WINDOWS\SYSTEM" below it. From the database:
    /// empty (the path is looked up on demand: it may be as long as the file system allows).
    std::string_view path;
    /// The attribute byte as a character; " " for the root.
    std::string_view attr;
    /// Bytes of the entries listed in the directory itself (st_size).
    int64_t own_size = 0;
    /// Bytes of the whole subtree; 0 when it is shown blank (nothing below the directory holds a
    /// byte) and when the stored text is not a number.
    int64_t cumulative_size = 0;
    /// The same two on the disk (st_blocks × 512, the directory's own blocks included); 0 from a
    /// tree file, which holds no disk usage (has_disk_usage is then false).
    int64_t own_disk = 0;
    int64_t cumulative_disk = 0;
    /// The subtree's bytes whether or not they are shown (the directory's own when nothing below
    /// it holds any), apparent and on disk; only when `exact`, 0 otherwise.
    int64_t subtree_size = 0;
    int64_t subtree_disk = 0;
    /// Entries other than ".", "..", the label and directories.
    int64_t file_count = 0;
    /// Directories of the subtree, the directory itself included.
    int64_t subtree_count = 0;
    /// 0 for the root, 1 for the top-level directories, 1 more per level below.
    int level = 0;
    /// The index of the parent directory; −1 for the root and when the source does not know it
    /// (a tree file).
    int64_t parent = -1;
    /// directory_flags of the database (unreadable, vanished, mount point); 0 from a tree file.
    int64_t flags = 0;
    NameEncoding encoding = NameEncoding::cp437;
    /// True when the figures are the scan's own 64-bit ones (the database): every cumulative
    /// figure is held for every directory and none is capped to a field.
    bool exact = false;
    /// True when own_disk and cumulative_disk hold the disk usage.
    bool has_disk_usage = false;

    /// The directory's own bytes and its subtree's in the measure; apparent when the source has
    /// no disk usage.
    int64_t own(Measure measure) const {
        return measure == Measure::disk && has_disk_usage ? own_disk : own_size;
    }
    int64_t cumulative(Measure measure) const {
        return measure == Measure::disk && has_disk_usage ? cumulative_disk : cumulative_size;
    }
    int64_t subtree(Measure measure) const {
        return measure == Measure::disk && has_disk_usage ? subtree_disk : subtree_size;
    }

    /// Backslashes in the path: 1 for the root and the top-level directories.
    int depth() const;
    /// The name as shown, in `encoding`: empty for the root.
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
/// its field's capacity reads as the capacity. Its name is what the listing line holds after
/// the glyphs (tree_prefix_length).
Directory directory_of(const TreeRecord& record);

/// The cumulative size that a cum_size_text field holds: its digits once the leading spaces and
/// the commas are gone; 0 when it holds anything but a decimal number (twelve spaces, a damaged
/// field such as "      12x").
int64_t cumulative_size_of(std::string_view cum_size_text);

/// The bytes at the start of a tree file's listing line that are tree glyphs or spaces (every
/// byte up to 0x20 or above 0xB2): where the name begins.
int tree_prefix_length(std::string_view tree_line);

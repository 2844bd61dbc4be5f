#pragma once

#include "db/scan_writer.h"

#include <cstdint>
#include <string>
#include <vector>

/// Reads the JSON export that ncdu and gdu share (`ncdu -o`, `gdu -o`, `brimscan export
/// --format ncdu`), format major version 1, plain or gzip-compressed, and records it as a
/// complete scan through a ScanWriter, as a walk of that tree would have recorded it.
///
/// The reading goes in two passes so that no more than the open directories are ever held:
///
/// 1. read() parses the stream once, front to back (a pull parser over a 1 MiB buffer). Each
///    directory's files are summed as they come into its own figures; each directory, once its
///    array closes, goes to an unlinked temporary file (in the directory the caller names) as one
///    record with its own figures, the names of its files of several links and the places of its
///    subdirectories' records, sorted by name.
/// 2. record() walks those records from the root, the subdirectories of each in name order
///    (bytes), which is the scan's pre-order whatever order the export listed them in, and hands
///    every directory to the writer; a file of several links (hlnkc or nlink above 1, with its
///    ino) counts in the first directory of that order that holds one of its names, once by
///    (dev, ino), and every name of it is noted (linked_name).
///
/// What is held in memory: the buffers (1 MiB of input, zlib's window), the open directories
/// (at most max_depth) with their names, their subdirectories' names and places and the names
/// of their files of several links, the 1,000
/// largest files with their paths, and in record() the (dev, ino) of each file of several
/// links, as the scan itself holds them. Nothing grows with the number of files or of
/// directories that are closed; a 10 GB export streams.
///
/// A directory's own figures are those the scan gives it: the asize of its non-directory
/// entries, the dsize of those and of the directory itself (a directory's asize counts
/// nothing), one file per non-directory entry (an entry carrying "brimscan_files", as brimscan's
/// own export writes for the files it does not list one by one, counts that many). read_error
/// marks a directory unreadable; an entry excluded as "otherfs", "othfs" or "kernfs" (another
/// file system, as `ncdu -x` writes a mount point) is a directory row of a mount point with
/// nothing in it; one excluded by a pattern, or as a link into the firmware, counts nothing.
/// A gdu export marks a file of several links with hlnkc only at the names after the one it
/// counted (it gives no nlink): such a name counts nothing there.
class NcduImport {
  public:
    /// Deepest nesting taken, the root being depth 0: deeper than any real tree.
    static constexpr int max_depth = 4096;
    /// Longest name (or root path) taken, in bytes.
    static constexpr size_t max_name_bytes = 4096;

    /// temp_dir is the directory of the temporary file (see above). Throws std::runtime_error
    /// when no temporary file can be made there.
    explicit NcduImport(const std::string& temp_dir);
    ~NcduImport();
    NcduImport(const NcduImport&) = delete;
    NcduImport& operator=(const NcduImport&) = delete;

    /// Pass 1: reads the whole export from fd (not closed), plain or gzip-compressed (told by
    /// its first two bytes). shown_path names the input in messages. Returns false on bad
    /// input or a failed read, with error set to "<shown_path>: byte <offset>: <reason>",
    /// the offset counted in the uncompressed stream from 0.
    bool read(int fd, const std::string& shown_path, std::string& error);

    /// The root's path as the export names it, the program that made it ("ncdu", "gdu",
    /// "brimscan") and its timestamp (seconds since 1970, 0 when it gives none); valid after a
    /// successful read().
    const std::string& root() const { return root_; }
    const std::string& progname() const { return progname_; }
    int64_t timestamp() const { return timestamp_; }

    /// Pass 2: begins the scan described by start (its root should be root()), hands every
    /// directory, the largest files and every name of the files of several links to writer
    /// and marks the scan complete (finished_ns). On failure returns false with error set, the
    /// scan abandoned. Directories, files and bytes of the scan are then in the scan's row.
    bool record(ScanWriter& writer, const ScanStart& start, int64_t finished_ns,
                std::string& error);

  private:
    struct Impl;
    Impl* impl_;
    std::string root_;
    std::string progname_;
    int64_t timestamp_ = 0;
};

#pragma once

#include "db/scan_database.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What a complete scan is to a watcher of its drive (scan.live).
enum class ScanLife : int64_t {
    /// A scan as it was made: by a walk, an update of one subtree or an import.
    made = 0,
    /// The drive's live scan: a watcher updates its rows in place as the disk changes, and its
    /// `finished` is the time of the last change applied.
    live = 1,
    /// A snapshot: the live scan as it was when watching started or stopped, or once a day
    /// while it went on; it never changes again.
    snapshot = 2,
};

/// One scan as its row holds it.
struct ScanSummary {
    int64_t id = 0;
    char drive = 'C';
    /// The root's native path bytes.
    std::string root;
    /// Nanoseconds since 1970 (UTC); finished_ns is 0 for a scan that is not complete.
    int64_t started_ns = 0;
    int64_t finished_ns = 0;
    /// The JSON object of the options the scan was made with.
    std::string options;
    int64_t directories = 0;
    int64_t files = 0;
    int64_t apparent_bytes = 0;
    int64_t disk_bytes = 0;
    bool complete = false;
    /// The host whose files it describes; empty for a scan recorded before the database kept
    /// hosts (schema version 3), which describes the machine that wrote it, as it was then.
    std::string host;
    ScanLife live = ScanLife::made;
};

/// One of the largest files of a scan.
struct LargeFile {
    /// Its whole native path, exact bytes.
    std::string path;
    int64_t apparent = 0;
    int64_t disk = 0;
    /// Seconds since 1970.
    int64_t mtime = 0;
};

/// The scans a database holds. Each function returns nothing (or an empty list) and sets error
/// to a message naming the database's path when the database cannot be read; error stays empty
/// when there is simply nothing to return.

/// The drive's newest complete scan (the one begun last of those that finished). On a server,
/// a drive's scans are those of the database's host_scope() alone.
std::optional<ScanSummary> newest_complete_scan(ScanDatabase& database, char drive,
                                                std::string& error);
/// The drive's complete scans, newest first.
std::vector<ScanSummary> complete_scans(ScanDatabase& database, char drive, std::string& error);
/// The complete scans that describe host's files at root (another machine's drive), newest
/// first, whatever drive letter they were recorded under.
std::vector<ScanSummary> complete_scans_of_host(ScanDatabase& database, const std::string& host,
                                                const std::string& root, std::string& error);
/// One (host, root) of the complete scans that describe another machine: each once, by host
/// and then root bytes. Scans of this_host and those without a host (this machine, before the
/// database kept hosts) are left out.
struct HostRoot {
    std::string host;
    std::string root;
};
std::vector<HostRoot> other_host_roots(ScanDatabase& database, const std::string& this_host,
                                       std::string& error);
/// The complete scan with this id, of any drive.
std::optional<ScanSummary> complete_scan(ScanDatabase& database, int64_t id, std::string& error);
/// The largest files of a scan, largest first (equal sizes by path bytes).
std::vector<LargeFile> largest_files(ScanDatabase& database, int64_t scan, std::string& error);

/// One name of a file with several links, as the scan found it (see ScanWriter::add_linked_name).
struct LinkedName {
    int64_t directory = 0; ///< the row's index
    std::string name;      ///< the native name in that directory
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t links = 0; ///< st_nlink
    int64_t apparent = 0;
    int64_t disk = 0;
    int64_t mtime = 0;
};

/// Every name of the files with several links of a scan, by directory, then name. Nothing when
/// the scan was recorded before the database kept them (error then empty) or the database
/// cannot be read (error says why).
std::optional<std::vector<LinkedName>> linked_names(ScanDatabase& database, int64_t scan,
                                                    std::string& error);

/// One directory row of a scan. The texts point into the reader's storage and are valid only
/// during the visit that hands the row over.
struct ScannedDirectory {
    /// Its place in the pre-order: 0 for the root.
    int64_t index = 0;
    /// The parent's index; −1 for the root.
    int64_t parent = -1;
    /// 0 for the root.
    int depth = 0;
    /// The name as the file system gave it (empty for the root) and as UTF-8 to show it, with
    /// U+FFFD for each ill-formed part.
    std::string_view native_name;
    std::string_view name;
    uint8_t attr = 0;
    /// Bytes of its own non-directory entries: apparent (st_size) and on disk (st_blocks × 512,
    /// the directory itself included).
    int64_t own_apparent = 0;
    int64_t own_disk = 0;
    int64_t files = 0;
    int64_t subdirs = 0;
    /// The whole subtree's bytes and directories (itself included).
    int64_t cum_apparent = 0;
    int64_t cum_disk = 0;
    int64_t cum_dirs = 0;
    /// The newest modification time in the subtree, seconds since 1970.
    int64_t newest_mtime = 0;
    /// directory_flags (platform/directory_vocabulary.h).
    int64_t flags = 0;
};

/// The directories of one complete scan, in pre-order, read the way the views read a tree file
/// (count, then ranges); every range is one indexed query, so a paint reads only the rows it
/// shows. The database must stay open while the source lives.
class ScanRows {
  public:
    /// Receives directory k; returns false to stop the reading early.
    using Visit = std::function<bool(int64_t k, const ScannedDirectory& directory)>;

    ScanRows(ScanDatabase& database, int64_t scan);
    ~ScanRows();

    /// The number of directories; −1 when the scan cannot be read.
    int64_t count();
    /// Hands directories first to end − 1 to visit, in order. Returns io::ok (platform/io_codes.h)
    /// when all were handed over or visit stopped; io::read_error when the scan holds fewer
    /// directories than asked for, io::not_open when the database cannot be read (error() then
    /// says why), in both cases after every directory before the failure was handed over.
    int read(int64_t first, int64_t end, const Visit& visit);
    /// Hands directory k alone to use; the codes are those of read.
    int read_one(int64_t k, const std::function<void(const ScannedDirectory&)>& use);

    /// The whole path of directory k, in UTF-8 as names are shown: the root's path, then the
    /// names down to k joined with '/'. Nothing when k is not in the scan or the database
    /// cannot be read (error() then says why). One indexed lookup per level.
    std::optional<std::string> path_of(int64_t k);

    const std::string& error() const { return error_; }

  private:
    int read_part(int64_t first, int64_t end, const Visit& visit);

    ScanDatabase& database_;
    int64_t scan_;
    int64_t count_ = -2;
    std::string root_;
    std::unique_ptr<sql::Statement> range_;
    std::string error_;
};

/// The query that reads a range of a scan's directories (scan, first, end bound in that order),
/// for the checks of its plan.
extern const std::string directory_range_sql;

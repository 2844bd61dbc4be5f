#pragma once

#include "db/scan_database.h"
#include "db/wal_checkpointer.h"
#include "platform/directory_vocabulary.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// What a scan row says of the scan before its first directory.
struct ScanStart {
    ScanStart() = default;
    ScanStart(char drive_letter, std::string native_root, int64_t started, std::string json = "{}",
              std::string host_name = {})
        : drive(drive_letter), root(std::move(native_root)), started_ns(started),
          options(std::move(json)), host(std::move(host_name)) {}

    char drive = 'C';
    /// The root's native path, as the bytes the system uses.
    std::string root;
    /// Nanoseconds since 1970 (UTC).
    int64_t started_ns = 0;
    /// The options the scan was made with, as a JSON object ({"threads":8}).
    std::string options = "{}";
    /// The host whose files the scan describes (scan.host). Empty: this machine's own name
    /// (local_host_name()).
    std::string host;
};

/// One directory as the walk hands it over, with its own figures only; the writer works out
/// the cumulative figures, the parent and the subdirectory count from the pre-order.
struct DirectoryFigures {
    /// 0 for the root, then 1 more per level.
    int depth = 0;
    /// The native name, exactly the bytes the file system gave; empty for the root.
    std::string_view name;
    /// The attribute byte.
    uint8_t attr = 0;
    /// st_size of its non-directory entries.
    int64_t own_apparent = 0;
    /// st_blocks × 512 of its entries and of the directory itself.
    int64_t own_disk = 0;
    /// Its non-directory entries.
    int64_t files = 0;
    /// The newest modification time of the directory and its entries, seconds since 1970.
    int64_t newest_mtime = 0;
    /// directory_flags.
    int64_t flags = 0;
};

/// Records one scan of one drive into the scan database. The walk feeds it in this order:
///
///     begin_scan(start)
///     add_directory(figures) for every directory, the root first, then in pre-order
///     wants_file(size) / add_file_candidate(...) for files, at any point in between
///     end_walk()                     (optional: see there)
///     finish_scan(finished_ns)       or abandon()
///
/// Rows are committed in batches, each in a short transaction of its own, so that neither
/// readers nor another scan writing at the same time are locked out for the length of a scan;
/// the scan is marked complete only by finish_scan: until then (and forever, when
/// the program is killed or the scan fails) readers go on seeing the drive's previous complete
/// scan. finish_scan also retires the drive's complete scans beyond the newest `keep`: they are
/// no longer complete, so no reader sees them again, and their rows are left for removal. The
/// rows of retired scans, and of incomplete scans that no running program is still writing,
/// are removed by the next scan as it writes, a batch of them with each batch of its own rows
/// unless idle time removed them already, so that no scan ends waiting for the removal of
/// another as large as itself.
///
/// Every call returns false once anything has failed; error() then says what, naming the
/// database's path. Not thread-safe: one walk thread feeds it.
class ScanWriter {
  public:
    /// Files kept per scan, the largest by apparent size.
    static constexpr size_t largest_files_kept = 1000;

    /// Writes into database, which must stay open while the writer lives. batch_rows is how
    /// many directory rows go into one transaction (and how many the writer holds in memory
    /// beside the open directories above the walk's place).
    explicit ScanWriter(ScanDatabase& database, int keep = scans_kept_per_drive(),
                        int64_t batch_rows = 10000);
    /// Abandons a scan that was begun and not finished.
    ~ScanWriter();
    ScanWriter(const ScanWriter&) = delete;
    ScanWriter& operator=(const ScanWriter&) = delete;

    bool begin_scan(const ScanStart& start);
    /// Adds the next directory in pre-order. Its depth must be 0 for the first and from 1 to
    /// one more than the previous directory's for every other.
    bool add_directory(const DirectoryFigures& figures);
    /// True when a file of this apparent size would be among the largest kept so far, so that
    /// the walk builds the path of those files only.
    bool wants_file(int64_t apparent) const;
    /// The apparent size that a file must pass to be wanted now (−1 until the largest files are
    /// full); it only grows during a scan.
    int64_t least_wanted_file() const;
    /// Offers a file for the largest files: its whole native path, apparent and disk bytes,
    /// modification time (seconds since 1970).
    bool add_file_candidate(std::string_view path, int64_t apparent, int64_t disk, int64_t mtime);
    /// Notes one name of a file with several links (st_nlink links) in the directory of this
    /// index (one already added): its native name there and the file's figures. Every name
    /// within the drive is noted, whichever counts, so that an update of one subtree later knows
    /// where the others lie (linked_name in docs/database.md).
    bool add_linked_name(int64_t directory, std::string_view name, uint64_t device, uint64_t inode,
                         uint64_t links, int64_t apparent, int64_t disk, int64_t mtime);
    /// Directories added so far: the index the next one gets.
    int64_t directories_added() const { return next_index_; }
    /// Gives the directory of this index (one already added) the own figures it has at the end
    /// of the scan, in place of those the walk saw: finish_scan writes them and moves the
    /// cumulative figures of the directory and of those above it, and the scan's totals, by the
    /// difference. The directory that holds the tree file changes while the scan writes it.
    bool refresh_directory(int64_t index, int64_t own_apparent, int64_t own_disk, int64_t files,
                           int64_t newest_mtime);
    /// Gives a file the figures it has at the end of the scan, for the largest files, in place
    /// of any the walk offered under the same path: the tree file, which is replaced as the
    /// scan ends. May follow end_walk; finish_scan ranks it with the others.
    bool refresh_file(std::string_view path, int64_t apparent, int64_t disk, int64_t mtime);
    /// Work that waits for a moment when the walk gives the writer nothing to write: removes a
    /// batch of the rows that other scans left, which then count toward those due with later
    /// batches of this scan's own. True when it did some; false when none is left or the walk
    /// has ended.
    bool use_idle_time();
    /// Once the last directory is added: writes every row and the largest files, so that
    /// finish_scan has only to mark the scan complete. The rows stay invisible to readers till
    /// then; only refresh_directory and finish_scan (or abandon) may follow.
    bool end_walk();
    /// Writes what is left, marks the scan complete and prunes the history.
    bool finish_scan(int64_t finished_ns);
    /// Removes what was written of the scan (best effort: what stays is marked incomplete and
    /// removed at the end of a later scan).
    void abandon();

    /// The scan's id, from begin_scan on.
    int64_t scan_id() const { return scan_id_; }
    const std::string& error() const { return error_; }

  private:
    struct Pending {
        DirectoryFigures figures;
        std::string name;
        int64_t index = 0;
        int64_t parent = -1;
        int64_t subdirs = 0;
        int64_t cum_apparent = 0;
        int64_t cum_disk = 0;
        int64_t cum_dirs = 1;
        int64_t newest_mtime = 0;
    };
    struct Refresh {
        int64_t index = 0;
        int64_t own_apparent = 0;
        int64_t own_disk = 0;
        int64_t files = 0;
        int64_t newest_mtime = 0;
    };
    struct LinkedName {
        int64_t directory = 0;
        std::string name;
        uint64_t device = 0;
        uint64_t inode = 0;
        uint64_t links = 0;
        int64_t apparent = 0;
        int64_t disk = 0;
        int64_t mtime = 0;
    };
    struct Candidate {
        std::string path;
        int64_t apparent = 0;
        int64_t disk = 0;
        int64_t mtime = 0;
    };

    bool fail(const std::string& message);
    void close_deeper(int depth);
    void bind_row(sql::Statement& insert, int first, const Pending& row);
    // Writes the rows of closed_ and clears it; inside a transaction.
    void write_rows();
    void copy_rows();
    void write_closed();
    void remove_scan(int64_t id);
    // Finds the scans whose rows are left for removal, once.
    void find_leftovers();
    // Removes up to rows of their directory rows, and each scan once it has none; how many
    // directory rows it removed.
    int64_t remove_leftovers(int64_t rows);
    // Removes the leftover rows due with `rows` of this scan's own, less those removed ahead.
    void remove_due_leftovers(int64_t rows);
    // Ends the checkpointer, SQLite's own checkpoints taking over again.
    void stop_checkpointer();
    // After a commit of the scan: the write-ahead log is copied into the database by the
    // checkpointer, or here when it has fallen far behind or there is none.
    void after_commit();
    void apply_refresh(const Refresh& refresh);
    // Writes the large_file rows of ranked_.
    void write_largest();
    // Ranks the refreshed file among ranked_ and writes the large_file rows again.
    void apply_refreshed_file(const Candidate& file);
    // What end_walk writes, inside a transaction.
    void write_rest();
    // False, failing the scan, when its root directory was never added.
    bool has_root();

    ScanDatabase& database_;
    int keep_;
    int64_t batch_rows_;
    enum class State { idle, scanning, done, failed } state_ = State::idle;
    char drive_ = 'C';
    /// On a server, the host the scan describes: its history and leftovers are that host's
    /// alone. Empty for a file.
    std::string server_host_;
    int64_t scan_id_ = 0;
    int64_t next_index_ = 0;
    int64_t files_ = 0;
    int64_t root_apparent_ = 0;
    int64_t root_disk_ = 0;
    bool removed_ = false;
    bool walk_ended_ = false;
    std::optional<Refresh> refresh_;
    std::optional<Candidate> refreshed_file_;
    /// The largest files as written by end_walk, in rank order.
    std::vector<Candidate> ranked_;
    std::optional<sql::Statement> insert_;
    /// Inserts rows_per_insert rows at a time.
    std::optional<sql::Statement> insert_many_;
    /// A scan being removed: its rows below next are gone, its last row has index end − 1.
    struct Leftover {
        int64_t id = 0;
        int64_t next = 0;
        int64_t end = 0;
    };
    std::vector<Leftover> leftovers_;
    bool leftovers_found_ = false;
    /// Leftover rows removed in idle time beyond those due so far.
    int64_t removed_ahead_ = 0;
    /// Copies the log into the database while the scan writes; nullptr before and after.
    std::unique_ptr<WalCheckpointer> checkpointer_;
    /// Frames in the write-ahead log after the last commit.
    int wal_frames_ = 0;
    /// The directories whose subtrees are still open, the root at the bottom.
    std::vector<Pending> open_;
    /// Directories whose figures are final, waiting to be written.
    std::vector<Pending> closed_;
    /// Names of linked files, written with the next rows.
    std::vector<LinkedName> linked_;
    std::optional<sql::Statement> insert_linked_;
    /// A min-heap of the largest files, the smallest of them on top.
    std::vector<Candidate> largest_;
    std::string error_;
};

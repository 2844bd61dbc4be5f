#pragma once

#include "db/scan_database.h"
#include "db/scan_writer.h"
#include "scan/dir_totals.h"
#include "scan/scan_options.h"
#include "scan/tree_walk.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

/// How a scan read the drive, when it was to read its file system's own tables: from them, or
/// by the walk for the reason in fallback. Neither: the walk, as asked.
struct ReadMethod {
    bool tables = false;
    std::string fallback;
};

/// The options a scan is recorded with in its scan row: {"threads":8}, the walk's thread
/// count, and "exclude" with the patterns when there are any ({"threads":8,"exclude":["*.o"]});
/// "method":"tables" when it read the file system's tables, "method":"walk" with the reason in
/// "fallback" when it was to read them and walked instead.
std::string scan_options_json(const ScanOptions& options, const ReadMethod& method = {});

/// Records one scan of a drive in the scan database, fed by the walk in pre-order on the
/// walking thread. It gives every directory its row, at any depth, with its own figures; a file
/// with more than one link counts in the first directory of the pre-order that holds one of its
/// names, and a directory met a second time (the same device and inode) has nothing below it.
/// The scan ends complete only through finish(); otherwise the destructor abandons it.
///
/// The rows go to the database on a thread of its own, behind a bounded queue, so that the walk
/// does not wait for SQLite; that thread takes them strictly in the walk's order, which is what
/// decides where a file of several links counts.
///
/// A database that cannot be opened or written never stops the scan: the recording stops,
/// and options.database_problem hears once of the path and the reason, on the scanning thread
/// (at the latest when the scan ends).
class ScanRecording {
  public:
    /// Opens the database and begins the scan of the drive whose root is native_root; does
    /// nothing when options.record_in_database is off. tree_file is the native path of the
    /// tree file the scan writes (empty when none): wherever the walk meets its directory
    /// (BRIM directly below the root, or the user's own cache deeper inside the drive), that
    /// directory's row is listed once more by finish(), and the largest files have the tree
    /// file as finish() finds it.
    /// method is how the scan reads the drive, for its options.
    ScanRecording(char drive_letter, const std::string& native_root, const ScanOptions& options,
                  const std::string& tree_file = "", const ReadMethod& method = {});
    ~ScanRecording();
    ScanRecording(const ScanRecording&) = delete;
    ScanRecording& operator=(const ScanRecording&) = delete;

    /// What the walk's listing threads share, nullptr when nothing is recorded.
    RecordingFilter* filter() { return active() ? &filter_ : nullptr; }
    /// Records the walk's next directory, taking its rows (found.own).
    void directory(const WalkedDirectory& found);
    /// Tells that the walk has handed over its last directory: the writing thread then writes
    /// what is left while the scan finishes its tree file. Optional.
    void walk_ended();
    /// Marks the scan complete: call once the tree file is in place. The row of the directory
    /// that holds it gets its figures as they are now, with the tree file at its final size and
    /// without the temporary files of other scans still running, as the tree file's record
    /// of that directory has them; and the largest files have the tree file at its final size,
    /// never what the walk saw of it (the old file) nor a temporary file of a scan.
    void finish();

  private:
    struct FileKey {
        uint64_t device;
        uint64_t inode;
        auto operator<=>(const FileKey&) const = default;
    };
    struct FileKeyHash {
        size_t operator()(const FileKey& key) const {
            return std::hash<uint64_t>()(key.inode * 0x9E3779B97F4A7C15ULL ^ key.device);
        }
    };

    // One directory of the walk with the rows it brings.
    struct Item {
        int depth = 0;
        std::string name;
        uint8_t attr = 0;
        std::vector<OwnFigures> rows;
    };

    bool active() const { return writer_ != nullptr; }
    // The writing thread's loop and its work on one item.
    void write_items();
    bool write(Item& item);
    bool record(const OwnFigures& own, int depth, const std::string& name, uint8_t attr);
    std::string file_path(const std::string& name) const;
    // Fills bind_mounted_ from the mount table.
    void find_bind_mounts();
    // Hands the items gathered on the walking thread to the writing thread.
    void hand_over();
    // Stops the writing thread once it has written what it was given.
    void stop_writing();
    // Stops the recording and tells why; takes the reason by value, as it may be the error of
    // the writer it destroys.
    void fail(std::string reason);
    // Lists the tree file's directory again for its row (see finish).
    bool refresh_tree_dir();
    // Offers the tree file, as it is now, for the largest files (see finish).
    bool offer_tree_file();

    std::function<void(const std::string& line)> problem_;
    std::string root_;
    /// The tree file's directory and name, when the directory is directly below the root; and
    /// the index of the row of the tree file's directory wherever it lies, once recorded (−1
    /// before).
    std::string tree_dir_;
    std::string tree_name_;
    int64_t tree_dir_index_ = -1;
    /// The tree file's directory wherever it lies, and its path as the largest files give it
    /// once the walk has recorded that directory (empty before).
    std::string tree_file_dir_;
    std::string tree_file_path_;
    std::unique_ptr<ScanDatabase> database_;
    std::unique_ptr<ScanWriter> writer_;
    RecordingFilter filter_;
    /// The native names from the root down to the directory last recorded.
    std::vector<std::string> names_;
    /// Below this depth, nothing is recorded: a directory met a second time; −1 when none.
    int skip_below_ = -1;
    /// The directories that a bind mount inside the drive shows (the mount table says which
    /// before the walk): only through one of them can the walk meet a directory twice, so only
    /// these are remembered once met, however many directories the drive holds.
    std::unordered_set<FileKey, FileKeyHash> bind_mounted_;
    std::unordered_set<FileKey, FileKeyHash> directories_met_;
    std::unordered_set<FileKey, FileKeyHash> linked_met_;

    /// Items gathered on the walking thread, handed over in batches of items_per_batch.
    static constexpr size_t items_per_batch = 256;
    std::vector<Item> batch_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<Item>> queue_;
    bool closing_ = false;
    /// Set by walk_ended: the writing thread ends the walk's part once it has written the rest.
    bool walk_over_ = false;
    /// Set by the writing thread when the database failed, with the reason.
    bool failed_ = false;
    std::string failure_;
    std::thread thread_;
};

#pragma once

#include "db/scan_database.h"
#include "db/scan_writer.h"
#include "scan/dir_totals.h"
#include "scan/scan_options.h"
#include "scan/tree_walk.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

/// Records one scan of a drive in the scan database, fed by the walk in pre-order on the
/// walking thread. It gives every directory its row, at any depth, with its own figures; a file
/// with more than one link counts in the first directory of the pre-order that holds one of its
/// names, and a directory met a second time (the same device and inode) has nothing below it.
/// The scan ends complete only through finish(); otherwise the destructor abandons it.
///
/// A database that cannot be opened or written never stops the scan: the recording stops,
/// and options.database_problem hears once of the path and the reason.
class ScanRecording {
  public:
    /// Opens the database and begins the scan of the drive whose root is native_root; does
    /// nothing when options.record_in_database is off.
    ScanRecording(char drive_letter, const std::string& native_root, const ScanOptions& options);
    ~ScanRecording();
    ScanRecording(const ScanRecording&) = delete;
    ScanRecording& operator=(const ScanRecording&) = delete;

    /// What the walk's listing threads share, nullptr when nothing is recorded.
    RecordingFilter* filter() { return active() ? &filter_ : nullptr; }
    /// Records the walk's next directory (found.own must be given).
    void directory(const WalkedDirectory& found);
    /// Marks the scan complete: call once the tree file is in place.
    void finish();

  private:
    struct FileKey {
        uint64_t device;
        uint64_t inode;
        bool operator==(const FileKey&) const = default;
    };
    struct FileKeyHash {
        size_t operator()(const FileKey& key) const {
            return std::hash<uint64_t>()(key.inode * 0x9E3779B97F4A7C15ULL ^ key.device);
        }
    };

    bool active() const { return writer_ != nullptr; }
    void record(const OwnFigures& own, int depth, const std::string& name, uint8_t attr);
    std::string file_path(const std::string& name) const;
    void fail(const std::string& reason);

    std::function<void(const std::string& line)> problem_;
    std::string root_;
    std::unique_ptr<ScanDatabase> database_;
    std::unique_ptr<ScanWriter> writer_;
    RecordingFilter filter_;
    /// The native names from the root down to the directory last recorded.
    std::vector<std::string> names_;
    /// Below this depth, nothing is recorded: a directory met a second time; −1 when none.
    int skip_below_ = -1;
    std::unordered_set<FileKey, FileKeyHash> directories_met_;
    std::unordered_set<FileKey, FileKeyHash> linked_met_;
};

#pragma once

#include "db/scan_database.h"
#include "scan/live_watch.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

/// Bringing the drive's live scan (db/live_scan.h) up to date in place: each changed directory
/// is listed again alone, and its row, the cumulative figures and newest times of its ancestors,
/// the largest files and the scan's totals change in one transaction. What the rows of one
/// listing cannot say exactly is left to an update of the subtree (scan/subtree_rescan.h),
/// which makes a new scan in the live scan's place: a directory made, removed or renamed (the
/// pre-order would move), one that became unreadable or a mount point, a file with several
/// links, a newest time that went back.
///
/// A directory is listed through descriptors opened from the drive's root one level at a time,
/// without following a link (platform/dir_cursor.h), and its own device and inode are checked
/// against what its parent's listing gave; each entry is examined relative to it.
///
/// Used by one thread at a time (the watcher's applying thread); it holds a connection of its
/// own to the scan database, opened for writing on first use.
class LiveUpdater {
  public:
    LiveUpdater(char drive_letter, std::string root);
    ~LiveUpdater();
    LiveUpdater(const LiveUpdater&) = delete;
    LiveUpdater& operator=(const LiveUpdater&) = delete;

    enum class Outcome {
        applied, ///< the live scan holds the changes
        rescan,  ///< nothing was changed: an update of the subtrees has to apply them
        failed,  ///< the database failed (error says why); nothing was changed
    };

    /// Applies the changes of the directories at these native paths (any of them, at any
    /// depth). When applied, `changes` has the outermost of them with the change of their
    /// cumulative bytes, `apparent` and `disk` the whole drive's.
    Outcome apply(const std::set<std::string>& changed, std::vector<WatchedChange>& changes,
                  int64_t& apparent, int64_t& disk, std::string& error);

    /// After an update of subtrees made a new scan from the live scan: the drive's newest
    /// complete scan becomes the live scan, the one it was made from retired.
    bool adopt_newest(std::string& error);
    /// The live scan as it is becomes a snapshot (watching ends, a day went by); the next
    /// change makes a new live scan from it.
    bool keep_snapshot(std::string& error);
    /// The live scan's time becomes now (after the tree file was written from it).
    bool touch(std::string& error);
    /// The live scan's id; 0 before the first change.
    int64_t live_scan() const { return live_; }
    /// How long the last applied batch's transaction took, nanoseconds.
    int64_t last_write_ns() const { return last_write_ns_; }
    /// When the live scan was made (nanoseconds since 1970); 0 before the first change.
    int64_t live_since_ns() const { return live_since_ns_; }

  private:
    bool open(std::string& error);

    char letter_;
    std::string root_;
    std::unique_ptr<ScanDatabase> database_;
    int64_t live_ = 0;
    int64_t live_since_ns_ = 0;
    int64_t last_write_ns_ = 0;
};

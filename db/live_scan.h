#pragma once

#include "db/scan_database.h"
#include "db/scan_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// The live scan of a drive in the scan database: the one complete scan that a watcher
/// (scan/live_watch.h) keeps up to date by changing its rows in place, and the snapshots it
/// leaves (scan.live, ScanLife). Every function works on a connection opened for writing, runs
/// in one transaction of its own and returns false (or nothing) with error naming the database's
/// path and the reason when the database fails; nothing is then changed.

/// Makes the drive's newest complete scan the drive's live scan and returns its id. A newest
/// scan that is live already and is `own_live` (the live scan this watcher made or adopted) is
/// used as it is. Otherwise every live scan of the drive becomes a snapshot and the newest scan
/// is copied (its directory, large_file and linked_name rows) into a new scan, live, with the
/// newest id; the copy's `finished` is now_ns, and the drive's complete scans beyond the newest
/// `keep` are retired as a scan that completes retires them. Nothing when the drive has no
/// complete scan of root (error then empty unless the database failed).
std::optional<int64_t> make_live_scan(ScanDatabase& database, char drive, const std::string& root,
                                      int64_t own_live, int64_t now_ns, int keep,
                                      std::string& error);

/// A live scan as it is now becomes a snapshot: it never changes again (watching ended, or a
/// day went by). A scan that is not live is left as it is.
bool keep_live_scan_as_snapshot(ScanDatabase& database, int64_t scan, std::string& error);

/// A scan made from the live scan (an update of one subtree, a whole scan) takes its place:
/// made becomes live, and the old live scan, which only the watcher's updates distinguished from
/// made, is retired (no longer complete; its rows are left for later scans to remove). Any
/// other live scan of the drive (a killed watcher's) becomes a snapshot. A snapshot is never
/// retired here.
bool replace_live_scan(ScanDatabase& database, int64_t old_live, int64_t made, std::string& error);

/// The new figures of one directory row of the live scan; its place, parent, depth, name and
/// counts of directories stay.
struct LiveRowFigures {
    int64_t index = 0;
    uint8_t attr = 0;
    int64_t own_apparent = 0;
    int64_t own_disk = 0;
    int64_t files = 0;
    int64_t cum_apparent = 0;
    int64_t cum_disk = 0;
    int64_t newest_mtime = 0;
    int64_t flags = 0;
};

/// One batch of changes to the live scan, applied whole or not at all.
struct LiveScanUpdate {
    int64_t scan = 0;
    std::vector<LiveRowFigures> rows;
    /// The largest files in rank order, when they changed.
    std::optional<std::vector<LargeFile>> largest;
    /// The scan row's totals and the time of the change (`finished`).
    int64_t files = 0;
    int64_t apparent_bytes = 0;
    int64_t disk_bytes = 0;
    int64_t finished_ns = 0;
};

/// Writes the batch in one transaction, so that a reader sees the live scan before it or after
/// it. False (error set) when the scan is no longer the drive's live scan or the database fails.
bool update_live_scan(ScanDatabase& database, const LiveScanUpdate& update, std::string& error);

/// Sets the live scan's `finished` to now_ns alone: the tree file rewritten from it is then no
/// newer than the scan the views read.
bool touch_live_scan(ScanDatabase& database, int64_t scan, int64_t now_ns, std::string& error);

/// Whether the directory row (index) of the scan holds a name of a file with several links.
bool holds_linked_names(ScanDatabase& database, int64_t scan, int64_t index, std::string& error);

#pragma once

#include "scan/scan_options.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/// Keeping a drive's newest scan current while the disk changes, without scanning it again:
/// the changes the kernel reports are gathered per directory and applied, a batch at a time,
/// to the drive's live scan in place (scan/live_update.h, db/live_scan.h), or, where one listing
/// per directory cannot tell the rows exactly, with rescan_subtree (scan/subtree_rescan.h),
/// whose new scan takes the live scan's place; so that after each batch the newest complete
/// scan holds the rows a full scan of the disk would make. The tree file is written again as a
/// full scan writes it when watching ends and at most every LiveWatchOptions::tree_every while
/// changes go on. The scan watched stays as it was; the live scan is kept as a snapshot when
/// watching ends and every LiveWatchOptions::snapshot_every.
///
/// Two ways of hearing the changes:
/// - fanotify on the drive's whole file system (FAN_MARK_FILESYSTEM, FAN_REPORT_DFID_NAME),
///   which needs CAP_SYS_ADMIN: every directory of the drive at once, and events of the file
///   system outside the drive's root (its directory handle resolved to a path that does not lie
///   below the root) left out;
/// - otherwise inotify, one watch per directory, taken from the rows of the newest complete
///   scan (the disk is not walked a second time), and added for each directory made or moved
///   in as it appears. Once the user's watches run out (ENOSPC, or LiveWatchOptions::most_watches
///   reached) the drive is partly live: the directories without a watch are looked at on a
///   slow round (their own and their entries' modification and change times against the last
///   time they were known to match the scan) and those that changed are walked again.
///
/// Directories on which another file system is mounted stay outside, as in the scan; no link is
/// followed. The watcher's own files (the tree file and the scan database with their temporary
/// files, and names given in LiveWatchOptions::own_files) are no change to follow.
///
/// A queue that overflowed (IN_Q_OVERFLOW, FAN_Q_OVERFLOW) leaves nothing narrower known, so the
/// next batch scans the whole drive; a directory that rescan_subtree refuses (a link took its
/// place) has its parent walked instead. A removed or moved drive root, an unmounted file system
/// and a scan database that cannot be written stop the watching (LiveState::not_watched with the
/// reason): what was applied stays, each batch being whole in the database.

/// How the watcher hears of changes.
enum class WatchMode { inotify, fanotify };

enum class LiveState {
    /// The watches are being set up.
    starting,
    /// Every directory of the drive is watched.
    live,
    /// LiveStatus::unwatched directories have no watch and are looked at on the slow round.
    partly_live,
    /// Nothing is followed: LiveStatus::reason says why.
    not_watched,
};

struct LiveStatus {
    LiveState state = LiveState::starting;
    WatchMode mode = WatchMode::inotify;
    /// Directories without a watch (partly_live).
    int64_t unwatched = 0;
    /// Why the drive is not watched ("the drive's root /srv/data was removed").
    std::string reason;
};

/// One directory that a batch walked again, and what changed in its subtree.
struct WatchedChange {
    /// Its native path.
    std::string path;
    /// It is gone: its rows were taken out.
    bool gone = false;
    /// The change of its cumulative bytes, apparent and on disk (negative when it shrank).
    int64_t apparent = 0;
    int64_t disk = 0;
};

/// A batch of changes as it was applied: after it, the newest complete scan (the live scan) is
/// scan_id.
struct AppliedBatch {
    /// The directories walked again, outermost ones only, by path.
    std::vector<WatchedChange> directories;
    /// The drive was scanned whole (an overflowed queue, a change no narrower update applies).
    bool whole_drive = false;
    /// The live scan's rows were changed in place; otherwise an update of the subtrees made a
    /// new scan in its place.
    bool in_place = false;
    /// In place: how long the batch's one transaction took, nanoseconds (for measurements).
    int64_t database_ns = 0;
    /// Why the batch was wider than the changes heard, or empty: "the event queue overflowed".
    std::string why;
    /// The change of the whole drive, apparent and on disk.
    int64_t apparent = 0;
    int64_t disk = 0;
    int64_t scan_id = 0;
};

/// What the watcher catches up with before it follows the events: the changes made since the
/// scan began and before the watches were in place.
enum class CatchUp {
    /// Nothing: the caller knows nothing changed.
    nothing,
    /// The directories whose own modification or change time is not older than the scan: a
    /// name made, removed or renamed since (a file grown in place since is seen at its next
    /// change, or by a rescan of its directory).
    directory_times,
    /// The whole drive is scanned again (a watcher that was killed left unknown changes).
    whole_drive,
};

struct LiveWatchOptions {
    /// The options of the rescans (their listener is left off); database_problem is taken over
    /// by the watcher, which stops on it.
    ScanOptions scan;
    /// inotify even where fanotify could be used.
    bool force_inotify = false;
    /// The most inotify watches to take; below 0, as many as the kernel gives.
    int64_t most_watches = -1;
    /// A batch is applied once no event has come for `quiet`, or `longest` after its first event.
    std::chrono::milliseconds quiet{200};
    std::chrono::milliseconds longest{1000};
    /// How often the directories without a watch are looked at.
    std::chrono::milliseconds slow_round{30000};
    CatchUp catch_up = CatchUp::directory_times;
    /// While changes keep coming, the tree file is written again from the disk at most this
    /// often, once a second has passed without a change (or five times this has passed), and
    /// when watching ends: the live scan in the database follows every batch.
    std::chrono::milliseconds tree_every{60000};
    /// How often the live scan is kept as a snapshot while watching goes on.
    std::chrono::milliseconds snapshot_every{std::chrono::hours(24)};
    /// Native paths of further files of the watcher's own whose changes are not followed (a
    /// lock file inside the drive).
    std::vector<std::string> own_files;
    /// Runs after each applied batch, on the applying thread (never the caller's), while no other
    /// batch is applied: the batch's scan is complete and the newest when it runs, so a reader
    /// that opens the drive's source from here on sees it whole. It must not destroy the watcher.
    std::function<void(const AppliedBatch&)> on_batch;
    /// Runs when the state changes (live, partly live with a new count, not watched), on the
    /// thread that noticed it: the reading or the applying thread. It must not destroy the
    /// watcher.
    std::function<void(const LiveStatus&)> on_status;
};

/// Watches one drive while it lives. The constructor returns at once: the watches are set up on
/// the watcher's reading thread (status() says starting until then) and batches are applied on
/// its applying thread (docs/concurrency.md). The drive needs a complete scan of its present
/// root in the scan database; without one the state is not_watched with the reason.
///
/// The rescans run on the applying thread, and with them the scan's calls of the window
/// services (platform/window_services.h: the message pump, and the message box of a tree file
/// that cannot be written, which ends the program as a scan's failure does): a GUI that
/// watches makes those do nothing off its own thread, and scans nothing itself while a batch is
/// applied (scan_pump's clock is the process's).
class LiveWatch {
  public:
    LiveWatch(char drive_letter, LiveWatchOptions options);
    /// Stops as stop() does.
    ~LiveWatch();
    LiveWatch(const LiveWatch&) = delete;
    LiveWatch& operator=(const LiveWatch&) = delete;

    char drive() const;
    LiveStatus status() const;
    /// Waits until the watches are set up (state no longer starting), at most timeout; the state.
    LiveStatus wait_ready(std::chrono::milliseconds timeout) const;
    /// Waits, at most timeout, until every change the kernel had reported when it was called is
    /// applied (and, when the drive is partly live, a slow round begun after the call is over):
    /// true then, false on timeout or when watching stopped. For tests and measurements.
    bool settle(std::chrono::milliseconds timeout);
    /// Applies what has been heard, writes the tree file again when it is behind the live scan
    /// (a walk of the drive: seconds on a large one), keeps the live scan as a snapshot, stops
    /// both threads and waits for them; the state becomes not_watched ("watching was ended")
    /// unless it already said why. After a fault the tree file is left as it was. Safe to call
    /// twice.
    void stop();
    /// Batches applied so far.
    int64_t batches() const;

    /// A test hook: the next batch is applied as after an overflowed event queue (the whole
    /// drive scanned), as if the kernel had dropped events.
    void overflow_next_batch();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

/// One watcher per drive root and user: a lock file (flock, the holder's process id inside) in
/// $XDG_RUNTIME_DIR/brimview, or in the per-user cache ($XDG_CACHE_HOME/brimview, ~/.cache)
/// without it, named after the root as the per-user tree files are. A lock left by a process
/// that died is taken over: flock ends with its holder, and the file then says the holder never
/// ended its watching.
class WatchLock {
  public:
    /// Takes the lock of the drive's root; held() says whether it was taken.
    explicit WatchLock(const std::string& root);
    /// Ends the watching cleanly (the file then says so) and lets the lock go.
    ~WatchLock();
    WatchLock(const WatchLock&) = delete;
    WatchLock& operator=(const WatchLock&) = delete;

    bool held() const { return fd_ >= 0; }
    /// When not held: the process id of the watcher that holds it (0 when it cannot be read),
    /// or why the lock file cannot be used (error).
    int holder() const { return holder_; }
    const std::string& error() const { return error_; }
    /// When held: the process id of a watcher that held it before and was killed (it never said
    /// that its watching ended); 0 when there was none.
    int killed_before() const { return killed_before_; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    int fd_ = -1;
    int holder_ = 0;
    int killed_before_ = 0;
    std::string error_;
};

/// Whether a watcher holds the lock of the drive's root now (WatchLock), as the kernel's table
/// of locks (/proc/locks) tells. Takes no lock, makes and writes nothing; false when there is
/// no lock file or the table cannot be read.
bool root_is_watched(const std::string& root);

#pragma once

#include "scan/dir_totals.h"
#include "scan/scan_options.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// One directory found by the walk.
struct WalkedDirectory {
    const std::string& dos_path; ///< "C:\" for a root; at most 66 characters below it
    uint8_t attr;                ///< the attribute byte the directory search reported
    int64_t own_bytes;           ///< see DirectorySummary::own_bytes
    int64_t files;               ///< see DirectorySummary::files
    /// Native names below the walk's start directory, "/" between; empty for the start.
    const std::string* relative_path = nullptr;
    /// With a RecordingFilter: see DirectorySummary::own (a mount point has its one row); the
    /// sink may take the rows.
    std::vector<OwnFigures>* own = nullptr;
    /// See DirectorySummary::may_be_refused.
    bool may_be_refused = true;
};

/// Receives what the walk finds. Call order: directory() once for the start directory, then
/// once for every directory below it in pre-order (a directory, then its whole subtree, then
/// its next sibling; siblings in listing order); then finished() once. Calls come on the thread
/// that runs walk_directories.
class WalkSink {
  public:
    virtual ~WalkSink() = default;
    virtual void directory(const WalkedDirectory& found) = 0;
    virtual void finished() {}
    /// Called now and then while the walk waits for listings made by other threads.
    virtual void waiting() {}
    /// True once the sink wants no more: the walk ends at the next directory or wait, without
    /// finished().
    virtual bool stopped() const { return false; }
};

/// Walks the tree below a directory, listing every directory exactly once; directories too deep
/// for a record and mount points are handled as summarize_directory says. Every directory below
/// the start is opened relative to its parent, never through a symbolic link, with a bounded
/// number of descriptors whatever the depth. threads of 0 or 1 list on the calling thread;
/// otherwise that many worker threads list ahead, and the sink still sees the same calls in the
/// same order; they list at most about `ahead` directories ahead of the sink before they keep
/// to those it takes next. start_attr is reported for the start directory.
///
/// A directory whose listing fails for a reason that says nothing about what it holds
/// (listing_failure_code: no descriptors, no memory, an I/O error) is not taken for an empty
/// one: the walk stops there, before the sink hears of it, and, with every descriptor of the
/// walk closed, the program ends with the run time's error report for that code.
void walk_directories(const std::string& start_dos_dir, const std::string& start_native_dir,
                      uint8_t start_attr, WalkSink& sink, int threads,
                      RecordingFilter* recording = nullptr, int64_t ahead = default_walk_ahead,
                      std::shared_ptr<const PathExclusion> exclusion = nullptr);

/// Same, from a start directory that the caller opened and checked: start_fd, freshly opened
/// (not read) and still the caller's, who closes it after the call; the walk never opens the
/// start by name, so nothing renamed meanwhile can put another directory in its place.
void walk_directories_at(const std::string& start_dos_dir, int start_fd, uint8_t start_attr,
                         WalkSink& sink, int threads, RecordingFilter* recording = nullptr,
                         int64_t ahead = default_walk_ahead,
                         std::shared_ptr<const PathExclusion> exclusion = nullptr);

/// The most listing threads a walk starts when it picks the number itself.
constexpr int max_walk_threads = 64;

/// The number of listing threads that walk_threads asks for (see ScanOptions): a negative
/// number gives one per processor the process may run on (sched_getaffinity), at most
/// max_walk_threads.
int walk_thread_count(int walk_threads);

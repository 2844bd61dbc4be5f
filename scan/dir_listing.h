#pragma once

#include "platform/dir_cursor.h"
#include "platform/dir_search.h"
#include "scan/dir_totals.h"

#include <cstddef>
#include <memory>
#include <string>

/// The start directory of a walk, which every cursor of the walk reaches the others from, and
/// what each cursor may keep open. Shared read-only by every listing thread of the walk.
struct ListingBase {
    int fd;                        ///< the start directory, open; −1 when it could not be opened
    int error;                     ///< the errno of that open when fd is −1, otherwise 0
    size_t descriptors_per_cursor; ///< see DirCursor's limit
    RecordingFilter* recording;    ///< nullptr when the scan records nothing in the database
    /// The bind mounts below the start directory, read as the base was opened: their
    /// directories are mount points, as another file system's are.
    std::shared_ptr<const SameDeviceMounts> mounts;
    /// The patterns the walk leaves out, matched below the start directory; nullptr: none.
    std::shared_ptr<const PathExclusion> exclusion;
};

/// The most listing threads a walk may start beside the calling thread within half the limit
/// of open files (RLIMIT_NOFILE), at most `threads`: each needs a cursor of a few descriptors.
int threads_within_file_limit(int threads);

/// Opens native_dir as the base of a walk with `threads` listing threads (0 or 1: the calling
/// thread alone): each cursor keeps a share of half the limit of open files, so that the walk,
/// however deep and with however many threads, leaves the rest of the program room. Fills in
/// self's mode, disk, mtime, device and inode from the open directory (left as they are when
/// it cannot be opened or examined), which for every other directory its parent's listing
/// gives. The caller closes the base with close_listing_base once every cursor is gone.
ListingBase open_listing_base(const std::string& native_dir, int threads,
                              RecordingFilter* recording, ListedDir& self,
                              std::shared_ptr<const PathExclusion> exclusion = nullptr);
void close_listing_base(const ListingBase& base);

/// Same for a start directory that the caller has open already (dir_fd, freshly opened and not
/// read; −1 with error its errno when it could not be opened): the base takes dir_fd as it
/// is; it stays the caller's, to close once every cursor is gone (never with
/// close_listing_base).
ListingBase listing_base_at(int dir_fd, int error, int threads, RecordingFilter* recording,
                            ListedDir& self,
                            std::shared_ptr<const PathExclusion> exclusion = nullptr);

/// Lists one directory that gets a record, as summarize_directory does, through the cursor; a
/// mount point or an excluded directory is not listed (it is recorded in its parent's listing,
/// with nothing below it).
/// A splitter examines the entries of wide directories on its threads too. Runs on any listing
/// thread; the cursor is that thread's own.
DirectorySummary list_recorded_subdir(const RecordedSubdir& dir, DirCursor& cursor,
                                      const ListingBase& base, StatSplitter* splitter = nullptr);

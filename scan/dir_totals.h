#pragma once

#include "platform/dir_cursor.h"
#include "platform/dir_search.h"
#include "platform/directory_vocabulary.h"
#include "platform/saturating_sum.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// The longest DOS path a record holds. A directory whose path would be longer gets no record:
/// what it holds is added to its nearest recorded ancestor.
constexpr size_t max_record_path = 66;

/// Bytes of the entries listed in a DOS directory ("C:" for a root, "C:\DOS" below it), summed
/// in 64 bits with saturation: files of any attribute; directory entries add their listed size
/// of 0. A directory that cannot be listed gives 0.
int64_t dir_size(std::string_view dos_dir);

/// Entries of a DOS directory other than ".", "..", the volume label and the directories that
/// the walk records. A trailing backslash is dropped first ("C:\" is the root). Not saturated.
int64_t count_files(std::string_view dos_dir);

/// What the listing of its parent gave of a directory (for the walk's start directory, its own
/// examination), so that listing it needs no examination of its own.
struct ListedDir {
    uint8_t attr = 0;         ///< 0x10 to 0x17 or 0x30 to 0x37
    bool mount_point = false; ///< another file system: recorded, but nothing below it is listed
    bool excluded = false;    ///< matched by the scan's exclusion: recorded, nothing below it
    int64_t disk = 0;         ///< its own bytes on disk
    int64_t mtime = 0;        ///< seconds since 1970
    uint64_t device = 0;      ///< what tells the mount points among its subdirectories
    uint64_t inode = 0;
    uint32_t mode = 0; ///< st_mode
};

/// True for an entry that counts as a file of its directory: not ".", "..", the volume label or
/// a directory that the walk records.
bool is_counted_file(const DirEntry& entry);

/// A subdirectory that gets a record of its own.
struct RecordedSubdir {
    std::string dos_path;      ///< at most max_record_path characters
    std::string relative_path; ///< native names below the walk's start directory, "/" between
    ListedDir self;
};

/// The subdirectories of one listing that get records, in listing order, kept compact however
/// many there are: each is made whole when it is taken. Directories given one by one come
/// first.
struct RecordedSubdirs {
    std::vector<RecordedSubdir> given;
    std::string dos_base;      ///< the listed directory's DOS path, ended by a backslash
    std::string relative_base; ///< its relative path ended by a slash, empty for the start
    SubdirList listing;
    std::vector<uint32_t> kept; ///< the items of listing that get records

    size_t size() const { return given.size() + kept.size(); }
    bool empty() const { return size() == 0; }
    RecordedSubdir make(size_t i) const;
};

/// A file that has other names too (more than one link): the database counts it once, and
/// notes every name.
struct LinkedFile {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t apparent = 0;
    int64_t disk = 0;
    std::string native_name;
    uint64_t links = 0; ///< st_nlink
    int64_t mtime = 0;
};

/// A file that may be among the largest of the scan.
struct FileCandidate {
    std::string native_name;
    int64_t apparent = 0;
    int64_t disk = 0;
    int64_t mtime = 0;
    bool linked = false; ///< it has other names: see LinkedFile
    uint64_t device = 0;
    uint64_t inode = 0;
};

/// What few rows of the scan database need: a name below the summarized directory, files of
/// several links, files that may be among the largest of the scan.
struct OwnExtras {
    std::string native_name;
    std::vector<LinkedFile> linked;
    std::vector<FileCandidate> candidates;
};

/// One directory's own figures for the scan database, whatever its depth. Kept small, as the
/// walk holds one for every directory listed ahead of the place it hands over.
struct OwnFigures {
    /// Levels below the summarized directory: 0 for that directory itself.
    int depth = 0;
    uint8_t attr = 0;
    /// st_size of its non-directory entries, every name counted (LinkedFile says which to drop).
    int64_t apparent = 0;
    /// st_blocks × 512 of its non-directory entries and of the directory itself.
    int64_t disk = 0;
    int64_t files = 0;
    /// The newest modification time of the directory and its entries.
    int64_t newest_mtime = 0;
    /// directory_flags.
    int64_t flags = 0;
    /// The directory's own device and inode (0 when it could not be examined).
    uint64_t device = 0;
    uint64_t inode = 0;

    /// The native name; empty for the summarized directory, whose caller knows its name.
    const std::string& native_name() const {
        return extras_ ? extras_->native_name : none().native_name;
    }
    const std::vector<LinkedFile>& linked() const {
        return extras_ ? extras_->linked : none().linked;
    }
    const std::vector<FileCandidate>& candidates() const {
        return extras_ ? extras_->candidates : none().candidates;
    }
    /// The extras to change, made on first use.
    OwnExtras& extras() {
        if (!extras_) {
            extras_ = std::make_unique<OwnExtras>();
        }
        return *extras_;
    }
    /// About the bytes the extras hold.
    size_t extra_bytes() const {
        return extras_ ? sizeof(OwnExtras) + extras_->native_name.capacity() +
                             extras_->linked.capacity() * sizeof(LinkedFile) +
                             extras_->candidates.capacity() * sizeof(FileCandidate)
                       : 0;
    }

  private:
    static const OwnExtras& none() {
        static const OwnExtras empty;
        return empty;
    }
    std::unique_ptr<OwnExtras> extras_;
};

/// What the listing threads share when the scan records into the database.
struct RecordingFilter {
    /// Files of at most this apparent size cannot be among the largest any more; it only grows.
    std::atomic<int64_t> least_wanted_file{-1};
};

/// One directory as the walk sees it, from a single listing.
struct DirectorySummary {
    /// Bytes of every entry, plus everything below the subdirectories too deep for a record.
    int64_t own_bytes = 0;
    /// Files as count_files counts them, plus the files below those subdirectories.
    int64_t files = 0;
    /// The subdirectories that get records, in listing order.
    RecordedSubdirs subdirs;
    /// 0, or the I/O code of a listing here or below a subdirectory too deep for a record that
    /// failed for a reason that ends the scan (listing_failure_code); the totals are then
    /// incomplete.
    int failure = 0;
    /// False when nothing can have refused the listing: the system refused nothing (no
    /// EACCES or EPERM) and its mode lets everyone read and search it.
    bool may_be_refused = false;
    /// With a RecordingFilter only: the directory's own figures first, then every directory too
    /// deep for a record below it, in pre-order.
    std::vector<OwnFigures> own;
};

/// Lists the directory at relative_path below the cursor's base once, and sums it; the
/// directories too deep for a record below it are reached through the same cursor. dos_dir is
/// its DOS path ("C:\" for a root); self is what its parent's listing gave of it. A directory
/// that vanished, cannot be read or has become a symbolic link gives what was listed before the
/// failure (usually nothing). With recording, it also gives the directories' own figures for
/// the database (DirectorySummary::own); self.disk counts when it cannot be opened. A splitter
/// examines the entries of wide directories on its threads too. With mounts, the directories on
/// which a directory of the same file system is mounted are mount points as well. With an
/// exclusion (matched against paths below the cursor's base, which is the drive's root), the
/// files it matches count nowhere and the directories it matches are listed as a mount point
/// is: no figures, nothing below them, flagged excluded in their database row.
DirectorySummary summarize_directory(const std::string& dos_dir, const std::string& relative_path,
                                     const ListedDir& self, DirCursor& cursor,
                                     RecordingFilter* recording = nullptr,
                                     StatSplitter* splitter = nullptr,
                                     const SameDeviceMounts* mounts = nullptr,
                                     const PathExclusion* exclusion = nullptr);

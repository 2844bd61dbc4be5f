#pragma once

#include "platform/path_exclusion.h"
#include "scan/dir_totals.h"
#include "scan/ext4_image.h"
#include "scan/tree_walk.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

/// One directory as the walk hands it to its sink (WalkedDirectory), read from the tables.
struct TablesDirectory {
    std::string dos_path;
    std::string relative_path; ///< native names below the root, "/" between; empty for it
    uint8_t attr = 0;
    int64_t own_bytes = 0;
    int64_t files = 0;
    bool may_be_refused = false;
    std::vector<OwnFigures> own; ///< with recording only
};

/// What a read of the tables needs besides the file system.
struct TablesRequest {
    /// The drive's root as the walk names it ("C:\") and its attribute byte for the sink.
    std::string root_dos = "C:\\";
    uint8_t root_attr = ' ';
    /// Whether each directory gets its rows for the scan database (OwnFigures).
    bool recording = false;
    /// The patterns the walk leaves out; nullptr: none.
    std::shared_ptr<const PathExclusion> exclusion;
    /// The tree file's name ("BRV32.TRE"): the scan offers it for the largest files itself.
    std::string tree_file_name = "BRV32.TRE";
    /// Called now and then during a long read, on the calling thread (the scan pumps the
    /// window messages).
    std::function<void()> now_and_then;
    /// Threads that read, the calling one among them (at least 1).
    int threads = 1;
};

/// What the live file system tells the read that its tables cannot: the mounts below the root
/// and the system's own answer to whether the process may list a directory. Asked from every
/// reading thread at once.
class LiveTree {
  public:
    virtual ~LiveTree() = default;
    /// True when something is mounted on an entry of the directory at relative_dir.
    virtual bool mounts_in(const std::string& relative_dir) const = 0;
    /// True when something is mounted on the entry at relative_path below the root.
    virtual bool mounted_on(const std::string& relative_path) const = 0;
    /// What the walk's stat gives of a mount point (the root of what is mounted there): st_mode,
    /// st_blocks × 512 and st_mtime into facts; false when it cannot be examined.
    virtual bool mount_facts(const std::string& relative_path, InodeFacts& facts) const = 0;
    /// False when the process may not read and search the directory at relative_path.
    virtual bool may_list(const std::string& relative_path) const = 0;
};

/// Reads the whole tree of the image as the walk of its root would find it: every directory
/// in the walk's pre-order with the figures the walk's listing gives (names in listing order
/// with their DOS names, files' st_size and st_blocks × 512 from their inodes, directories
/// too deep for a record folded into their recorded ancestor, mount points and excluded
/// directories with nothing below them); device is the st_dev the walk would see. live is
/// nullptr for an image that is not mounted (nothing is mounted in it, everything may be
/// listed). False with one line in reason when the image cannot be read as a whole: a
/// directory or an inode that cannot be read, a directory met twice, a directory the process
/// may not list, a mount point that is not a directory. With open_again (which opens the same
/// file system once more, for another thread) and request.threads above 1, subtrees are read on
/// that many threads; the result is the same.
bool read_image_tree(Ext4Image& image, const TablesRequest& request, uint64_t device,
                     const LiveTree* live, std::deque<TablesDirectory>& out, std::string& reason,
                     const std::function<std::unique_ptr<Ext4Image>()>& open_again = nullptr);

/// What read_drive_tables gave.
struct TablesRead {
    /// Whether the directories come from the tables; when false the scan walks.
    bool used = false;
    /// The directories in the walk's order.
    std::deque<TablesDirectory> directories;
    /// When not used: one line that says why ("/srv is not the root of its file system").
    std::string fallback;
};

/// Reads the drive whose root is native_root from its file system's own tables, when that
/// root is the root of a mounted ext4 file system whose block device the process may read
/// with its own rights (opened read-only, and only the device the kernel names for the
/// mount, checked to be the one mounted). The file system is synced first and read through
/// the system's cache, which holds every block the journal has committed; it is synced again
/// after the read, and the journal's count of commits and the root's times, unchanged since
/// the first sync, show that nothing changed during the read. A file system that changed is
/// read again, twice at most. Otherwise, or for any other reason the tables cannot give what
/// the walk would, nothing is used and fallback says why.
TablesRead read_drive_tables(const std::string& native_root, const TablesRequest& request);

/// Hands the directories to the sink as the walk would: directory() for each in order (with
/// their rows when recording), then finished(); ends early, without finished(), once the sink
/// says it stopped.
void hand_tables_to(TablesRead& read, WalkSink& sink, bool recording);

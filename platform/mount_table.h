#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// One line of the process's mount table (/proc/self/mountinfo).
struct MountEntry {
    int64_t id = 0;
    int64_t parent = 0;
    uint64_t device = 0;     ///< the st_dev of the files below it (major:minor)
    std::string mount_point; ///< absolute, escapes decoded
    std::string type;        ///< the file system's type ("ext4", "tmpfs")
    std::string root;        ///< the directory of the file system it shows ("/": its root)
};

/// The mounts of the process in the table's order; empty when the table cannot be read.
std::vector<MountEntry> read_mount_table();

/// The directories below a walk's start directory on which a directory of their own file
/// system is mounted (bind mounts): unlike another file system's mount point, such a directory
/// has its parent's device, and the directory it shows has the very device and inode of the
/// directory it was bound from, so neither tells the two apart. Only the mount's identity does.
/// Read once when a walk begins; shared read-only by its listing threads.
class SameDeviceMounts {
  public:
    /// The bind mounts strictly below the directory open as dir_fd (whose path the process's
    /// descriptor table gives), from the table as it is now. None when there are none or the
    /// table cannot be read.
    static SameDeviceMounts below(int dir_fd);

    bool empty() const { return shown_.empty(); }

    /// True when the subdirectory `name` of the open directory dir_fd, which lstat gives as
    /// (device, inode), is such a mount point: it is one of the directories those mounts show
    /// and its mount is not its parent's. False when the system cannot tell (statx failing).
    bool is_mount_point(int dir_fd, std::string_view name, uint64_t device, uint64_t inode) const;

  private:
    std::vector<std::pair<uint64_t, uint64_t>> shown_; ///< (device, inode), sorted
};

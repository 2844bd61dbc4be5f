#pragma once

#include "platform/mount_table.h"
#include "platform/path_exclusion.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// DOS attribute bits as the directory search reports them.
namespace attr_bits {
constexpr uint8_t read_only = 0x01; ///< the owner's write bit is clear
constexpr uint8_t hidden = 0x02;    ///< the name starts with "."
constexpr uint8_t system = 0x04;    ///< neither a regular file, a directory nor a link
constexpr uint8_t volume = 0x08;    ///< never reported on Linux
constexpr uint8_t directory = 0x10;
constexpr uint8_t archive = 0x20; ///< regular files only
} // namespace attr_bits

/// One entry of a directory listing.
struct DirEntry {
    std::string name;         ///< DOS name in code page 437, unique byte for byte in its listing
    std::string native_name;  ///< the entry's real name, to reach it whatever its DOS name
    uint8_t attr = 0;         ///< DOS attribute byte; a directory reports 0x10 to 0x17
    int64_t size = 0;         ///< apparent size (st_size); 0 for directories and for "." and ".."
    bool mount_point = false; ///< a directory on another file system than its parent
    int64_t disk = 0;         ///< bytes on disk (st_blocks × 512); 0 for "." and ".."
    int64_t mtime = 0;        ///< modification time, seconds since 1970
    uint64_t device = 0;      ///< st_dev
    uint64_t inode = 0;       ///< st_ino
    uint64_t links = 1;       ///< st_nlink
    uint32_t mode = 0;        ///< st_mode; 0 for "." and ".."
};

/// What the listing learns of the listed directory itself.
struct ListedSelf {
    int64_t disk = 0;  ///< st_blocks × 512
    int64_t mtime = 0; ///< seconds since 1970
    uint64_t device = 0;
    uint64_t inode = 0;
};

/// A file (any entry but a directory) of a listing that only sums what it holds.
struct ListedFile {
    std::string_view native_name; ///< valid only during the call that gives it
    uint8_t attr = 0;             ///< as DirEntry::attr
    int64_t size = 0;             ///< st_size
    int64_t disk = 0;             ///< st_blocks × 512
    int64_t mtime = 0;            ///< seconds since 1970
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t links = 1;
};

/// Lends threads to examine the entries of a wide directory.
class StatSplitter {
  public:
    virtual ~StatSplitter() = default;
    /// Runs job(0) to job(count − 1), each once, on whatever threads it has, the calling thread
    /// among them, and returns when all have ended.
    virtual void run(size_t count, const std::function<void(size_t job)>& job) = 0;
    /// The same, with beside() run on the calling thread first while the other threads start
    /// on the jobs; the calling thread then takes part in the jobs left. Without other threads
    /// ready at once, beside() and then run().
    virtual void run_beside(size_t count, const std::function<void(size_t job)>& job,
                            const std::function<void()>& beside) {
        beside();
        run(count, job);
    }
};

/// Receives the files of list_subdirectories_fd as they are read.
class FileTaker {
  public:
    virtual ~FileTaker() = default;
    virtual void file(const ListedFile& file) = 0;
};

/// The order of a sorted file system's listing: native names with ASCII letters compared
/// without case, ties by the native bytes.
bool native_name_order(std::string_view a, std::string_view b);

/// The attribute byte the directory search reports for an entry of this name and st_mode.
uint8_t attribute_of_mode(std::string_view name, uint32_t mode);

/// Sorts the entries of one listing into listing order (native_name_order) and gives each its
/// DOS name (DirEntry::name), unique byte for byte, as list_directory does.
void name_in_listing_order(std::vector<DirEntry>& entries);

/// Lists a native directory in the order a sorted file system gives: by native name with ASCII
/// letters compared without case, ties by the native bytes. With with_dots, "." and ".." come
/// first, as DOS lists them in every directory but the root. Symbolic links are never followed
/// (a link is an entry of its own size). A directory that cannot be opened lists nothing; a
/// read error ends the listing with what was read before it.
std::vector<DirEntry> list_directory(const std::string& native_dir, bool with_dots);

/// Same, for a directory already open as a file descriptor (which stays open and owned by the
/// caller), read from its start whatever was read of it before. A subdirectory is a mount
/// point when its device differs from the device of dir_fd itself. A descriptor that cannot
/// be examined or rewound lists nothing. When error is given, it receives the errno of a
/// failure that ended the listing early, 0 when the listing is whole. When self is given, it
/// receives the figures of dir_fd itself.
std::vector<DirEntry> list_directory_fd(int dir_fd, bool with_dots, int* error = nullptr,
                                        ListedSelf* self = nullptr);

/// The subdirectories of a listing in listing order, with their DOS names (as DirEntry gives
/// them), kept compact however many there are: the names share one buffer.
struct SubdirList {
    struct Item {
        uint32_t native_at = 0; ///< where the native name starts in names
        uint32_t dos_at = 0;    ///< where the DOS name starts in names
        uint16_t native_length = 0;
        uint16_t dos_length = 0;
        /// st_mode, whose type and permission bits all fit in 16 bits: an item takes 40 bytes,
        /// which for 500,000 subdirectories is 4 MB less than with 32 bits.
        uint16_t mode = 0;
        uint8_t attr = 0; ///< as DirEntry::attr
        /// As DirEntry::mount_point.
        bool mount_point : 1 = false;
        /// Matched by the walk's exclusion: recorded, but nothing below it is listed. A bit,
        /// beside mount_point, so that the item keeps its 40 bytes.
        bool excluded : 1 = false;
        int64_t disk = 0;  ///< st_blocks × 512
        int64_t mtime = 0; ///< seconds since 1970
        uint64_t inode = 0;
    };
    std::string names;
    std::vector<Item> items;
    /// The listed directory's device, which every subdirectory but a mount point shares.
    uint64_t device = 0;

    size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    std::string_view native_name(size_t i) const {
        return std::string_view(names).substr(items[i].native_at, items[i].native_length);
    }
    std::string_view dos_name(size_t i) const {
        return std::string_view(names).substr(items[i].dos_at, items[i].dos_length);
    }
    /// A subdirectory's device: 0 for a mount point, whose device nothing needs.
    uint64_t device_of(const Item& item) const { return item.mount_point ? 0 : device; }
};

/// The lean listing of a directory that a walk only sums: every entry but a directory goes to
/// files as it is read, in no particular order, with no DOS name; the subdirectories come back
/// exactly as list_directory_fd lists them (listing order, the same unique DOS names) without
/// the files. dir_fd must be freshly opened (it is read from where it stands) and
/// own_device is its device, which tells the mount points. error as for list_directory_fd;
/// refused is set when the system refused to examine an entry (EACCES, EPERM). With a
/// splitter, most entries of a wide directory are examined on its threads, and its later names
/// are read there too while the earlier ones are examined (files still reach the taker on the
/// calling thread, in the order of the raw listing). With mounts, a
/// subdirectory on which a directory of the same file system is mounted is a mount point too.
/// With an exclusion, relative_dir is the listed directory's path below the drive's root (empty
/// for the root): a file it matches never reaches files nor takes part in the DOS names, and a
/// subdirectory it matches comes back marked excluded.
SubdirList list_subdirectories_fd(int dir_fd, uint64_t own_device, FileTaker& files, int& error,
                                  bool& refused, StatSplitter* splitter = nullptr,
                                  const SameDeviceMounts* mounts = nullptr,
                                  const PathExclusion* exclusion = nullptr,
                                  std::string_view relative_dir = {});

/// The I/O code of a directory that could not be opened or listed, by its errno: 0 for the
/// failures that make it an empty directory, as DOS lists one it may not search (permission
/// denied, vanished, replaced by a link or a file); otherwise the code that ends a scan, since
/// its listing says nothing about what the directory holds: 4 (too many open files) for
/// EMFILE and ENFILE, 8 (not enough memory) for ENOMEM, 100 (read error) for EIO.
int listing_failure_code(int error);

/// True when the entry's attribute byte marks a directory that the walk records: 0x10 to 0x17
/// or 0x30 to 0x37.
inline bool is_recorded_directory(uint8_t attr) {
    return (attr >= 0x10 && attr <= 0x17) || (attr >= 0x30 && attr <= 0x37);
}

/// The DOS find-first / find-next search over one listing. The pattern is a DOS directory path
/// followed by "\*.*" (for a root, "C:\*.*"). An entry is reported unless it has a hidden,
/// system or directory bit that the attribute mask lacks. Each search object has its own state.
class DirSearch {
  public:
    /// Starts the search; false when nothing matches (no more files) or the directory cannot be
    /// searched.
    bool find_first(std::string_view dos_pattern, uint8_t attr_mask, DirEntry& entry);
    /// The next matching entry; false at the end of the listing.
    bool find_next(DirEntry& entry);

  private:
    std::vector<DirEntry> entries_;
    size_t next_ = 0;
    uint8_t mask_ = 0;
};

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

/// Where the bytes of an ext4 file system come from: a block device open read-only, or bytes
/// held in memory. Reads are bounded by size(): nothing past the end is ever asked for.
class ImageBytes {
  public:
    virtual ~ImageBytes() = default;
    /// The image's length in bytes.
    virtual uint64_t size() const = 0;
    /// Reads n bytes at offset (offset + n <= size()) into `into`; false when the system fails
    /// to give them all.
    virtual bool read(uint64_t offset, size_t n, void* into) = 0;
};

/// The bytes of the open file or block device fd, which stays the caller's and must stay open
/// while they are read; size is its length. Read through the system's cache (pread).
std::unique_ptr<ImageBytes> image_bytes_of_fd(int fd, uint64_t size);
/// The bytes at data, which must outlive the object.
std::unique_ptr<ImageBytes> image_bytes_in_memory(const uint8_t* data, size_t size);

/// What stat gives of an inode, worked out from the inode as the kernel's ext4 does: st_mode,
/// st_nlink, st_size, st_blocks × 512 (a regular file with inline data counts its bytes in
/// 512-byte units besides its blocks) and st_mtime's seconds.
struct InodeFacts {
    uint32_t mode = 0;
    uint64_t links = 0;
    int64_t size = 0;
    int64_t disk = 0;
    int64_t mtime = 0;
};

/// An ext4 file system opened read-only through libext2fs on ImageBytes; nothing is ever
/// written. Only file systems whose every feature the reader knows are opened: what it does
/// not know could change what an inode or a directory block means. One thread at a time.
class Ext4Image {
  public:
    /// Opens the file system; nullptr with one line in reason ("the file system has the
    /// feature encrypt, which the tables reader does not know") when it cannot be read.
    static std::unique_ptr<Ext4Image> open(std::unique_ptr<ImageBytes> bytes, std::string& reason);
    ~Ext4Image();
    Ext4Image(const Ext4Image&) = delete;
    Ext4Image& operator=(const Ext4Image&) = delete;

    /// The facts of inode ino; false with reason when it cannot be read.
    bool facts(uint32_t ino, InodeFacts& out, std::string& reason);
    /// Gives each entry of directory ino but "." and ".." (name, inode), in the order of its
    /// blocks; false with reason when the directory cannot be read, or holds an entry no
    /// directory can (an empty name, or one with '/' or a zero byte).
    bool list(uint32_t ino, const std::function<void(std::string_view name, uint32_t ino)>& each,
              std::string& reason);

    /// The inode of the journal, 0 when the file system keeps none inside itself.
    uint32_t journal_inode() const;
    /// Bytes read from the image so far, the cache's rereads not counted.
    uint64_t bytes_read() const;

    /// The root directory's inode.
    static constexpr uint32_t root_inode = 2;

  private:
    struct State;
    explicit Ext4Image(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

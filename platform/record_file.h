#pragma once

#include "platform/brim_dir.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// What tells one file from another that has taken its name since: the device, the inode and,
/// where the file system keeps it, the time the inode was made (a file made later under a freed
/// inode's number has a later one). Writes into the file change none of them.
struct FileVersion {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t born_ns = 0;
    friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

/// A file of fixed-size records, addressed by record number, with DOS I/O result codes
/// (platform/io_codes.h). The file and the directory that holds it are opened without following
/// symbolic links: a link planted in either place gives code 5, as does anything that is not a
/// regular file (a directory, a FIFO). A file created is made 0600. A file directly in
/// X:\BRIM is found where platform/brim_dir.h resolves it: created and opened for writing where
/// writing goes, opened for reading only as the newer of the drive's own and the per-user one.
/// Not copyable; closes itself when destroyed.
class RecordFile {
  public:
    explicit RecordFile(size_t record_size) : record_size_(record_size) {}
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    /// Creates the file, or truncates it to no records; open for reading and writing at record 0.
    int create(std::string_view dos_path);
    /// Opens an existing file at record 0, for reading and writing unless read_only.
    int open(std::string_view dos_path, bool read_only = false);
    /// The same two for a native path (brimscan and tests).
    int create_native(const std::string& native_path);
    int open_native(const std::string& native_path, bool read_only = false);

    /// Moves to record k; 100 when k lies beyond the end of the file or is negative.
    int seek(int64_t record);
    /// Reads the record at the position and moves past it; 100 at the end or on a short record.
    int read(void* record);
    /// Reads up to count records; count_read tells how many whole records came.
    int read_many(void* records, size_t count, size_t& count_read);
    /// Writes the record at the position and moves past it; 101 when the disk is full.
    int write(const void* record);
    int write_many(const void* records, size_t count);
    /// Number of whole records in the file; −1 when not open.
    int64_t size() const;
    /// When the open file was last written, in nanoseconds since 1970; −1 when not open.
    int64_t modified_ns() const;
    /// The version of the open file; all zero when not open.
    FileVersion version() const;
    /// True when the position is at or beyond the last whole record.
    bool eof() const;
    int64_t position() const { return position_; }
    bool is_open() const { return fd_ >= 0; }
    size_t record_size() const { return record_size_; }
    /// Starts writing records first to first + count − 1 out to the disk without waiting for
    /// them, so that a later fsync has less left to wait for. Only a hint: where the system
    /// cannot, nothing happens, and the fsync still does it all.
    void start_writeback(int64_t first, int64_t count);
    int close();

    /// Takes over fd, an open descriptor of a regular file made elsewhere
    /// (platform/file_replacement.h), at record 0; 0, or 5 when fd is not a regular file.
    int adopt(int fd);

  private:
    int open_at(const std::string& native_path, int flags);
    int open_in(int dir_fd, const std::string& name, int flags);
    static int open_regular(int dir_fd, const std::string& name, int flags, int& fd);
    int open_in_brim(const BrimFile& file, int flags);
    int open_brim_for_reading(const BrimFile& file);
    int truncate_open_file();

    size_t record_size_;
    int fd_ = -1;
    int64_t position_ = 0;
};

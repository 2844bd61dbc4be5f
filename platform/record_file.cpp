/*
 * Reads and writes whole records through one descriptor and a record position kept here; offsets
 * are worked out for each transfer, so the kernel's own file offset plays no part. Opening by path
 * runs through open_regular(), which accepts regular files only, and create() empties a file only
 * after those checks. DOS paths that brim_file_of() recognises take a separate route, where
 * ownership and permissions are judged and a read chooses between two copies. fd_ is -1 while
 * nothing is open, and the helpers that open a file close the previous one first.
 */
#include "platform/record_file.h"

#include "platform/brim_dir.h"
#include "platform/drives.h"
#include "platform/io_codes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// The result of close() is lost here, so a caller that needs to know of a failed close must call
// it itself.
RecordFile::~RecordFile() {
    close();
}

int RecordFile::open_at(const std::string& native, int flags) {
    close();
    size_t slash = native.rfind('/');
    if (native.empty() || native[0] != '/' || slash == std::string::npos ||
        slash + 1 == native.size()) {
        return io::path_not_found;
    }
    // "/srv/x.dat" gives "/srv" and "x.dat"; "/x.dat" gives "/" and "x.dat", since cutting at
    // slash 0 would leave an empty parent.
    std::string parent = slash == 0 ? "/" : native.substr(0, slash);
    std::string name = native.substr(slash + 1);
    // The holding directory must itself be a real directory, not a link to one.
    int dir_fd = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_fd < 0) {
        // errno is saved first because lstat may overwrite it.
        int error = errno;
        struct stat st {};
        if ((error == ENOTDIR || error == ELOOP) && lstat(parent.c_str(), &st) == 0) {
            return io::access_denied; // a link or a file stands where the directory should be
        }
        return io::code_of_errno(error);
    }
    // The name is looked up through dir_fd, so the file comes from the directory just checked even
    // if its path is renamed meanwhile.
    const int code = open_in(dir_fd, name, flags);
    ::close(dir_fd);
    return code;
}

int RecordFile::open_in(int dir_fd, const std::string& name, int flags) {
    close();
    int fd = -1;
    const int code = open_regular(dir_fd, name, flags, fd);
    if (code == io::ok) {
        fd_ = fd;
        position_ = 0;
    }
    return code;
}

int RecordFile::open_regular(int dir_fd, const std::string& name, int flags, int& fd) {
    // Made 0600: the file names every directory of a drive.
    fd = ::openat(dir_fd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        // The directory is already open, so ENOENT means the file itself is missing; code_of_errno
        // would call it a missing path.
        return errno == ENOENT ? io::file_not_found : io::code_of_errno(errno);
    }
    struct stat st {};
    // The check is made on the open descriptor, so it describes the very file that will be used.
    // On failure fd goes back to -1 and the caller has nothing to close.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        return io::access_denied;
    }
    // Regular files never block; the flag only guarded the open against FIFOs.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return io::ok;
}

int RecordFile::open_in_brim(const BrimFile& file, int flags) {
    close();
    int dir_fd = -1;
    const int code = open_brim_dir_for_writing(file.letter, dir_fd);
    if (code != io::ok) {
        return code;
    }
    const int result = open_in(dir_fd, file.name, flags);
    ::close(dir_fd);
    struct stat st {};
    if (result == io::ok && (flags & O_CREAT) == 0 &&
        (fstat(fd_, &st) != 0 || !brim_distrust(st).empty())) {
        // A file that another user owns or may write is not written through (a created one is
        // emptied and made private before it is used).
        close();
        return io::access_denied;
    }
    return result;
}

int RecordFile::open_brim_for_reading(const BrimFile& file) {
    close();
    const BrimReadDirs dirs = open_brim_dirs_for_reading(file.letter);
    struct Candidate {
        int dir_fd;
        int code;
        int fd = -1;
        struct stat st {};
    };
    // Each code starts as the result of opening the directory and is replaced by the file's own
    // result once that directory is open.
    Candidate candidates[2] = {{dirs.on_drive_fd, dirs.on_drive_code},
                               {dirs.per_user_fd, dirs.per_user_code}};
    for (Candidate& c : candidates) {
        if (c.dir_fd >= 0) {
            // Both copies are opened before either is chosen, so the times compared belong to the
            // descriptors held. The directory descriptors are owned here and closed after use.
            c.code = open_regular(c.dir_fd, file.name, O_RDONLY, c.fd);
            ::close(c.dir_fd);
            if (c.fd >= 0 && fstat(c.fd, &c.st) != 0) {
                c.code = io::access_denied;
                ::close(c.fd);
                c.fd = -1;
            }
        }
    }
    Candidate& drive = candidates[0];
    Candidate& user = candidates[1];
    // A file that another user owns or may write, in the drive's own BRIM, counts for nothing:
    // neither its records nor its modification time.
    std::string refusal = dirs.on_drive_refusal;
    if (drive.fd >= 0) {
        if (const std::string reason = brim_distrust(drive.st); !reason.empty()) {
            refusal = dirs.on_drive_path + "/" + file.name + ": " + reason;
            ::close(drive.fd);
            drive.fd = -1;
            drive.code = io::access_denied;
        }
    }
    const auto newer = [](const struct stat& a, const struct stat& b) {
        return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                                    : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
    };
    Candidate* chosen = nullptr;
    if (drive.fd >= 0 && user.fd >= 0) {
        // The comparison is strict, so with equal times the drive's copy wins. The descriptor of
        // the copy not chosen is closed at once.
        chosen = newer(user.st, drive.st) ? &user : &drive;
        ::close(chosen == &user ? drive.fd : user.fd);
    } else if (drive.fd >= 0) {
        chosen = &drive;
    } else if (user.fd >= 0) {
        chosen = &user;
    }
    if (chosen == nullptr) {
        // Neither can be read: the failure of the place where a scan would write it.
        const int code = brim_is_on_drive(file.letter) ? drive.code : user.code;
        note_brim_refusal(file.letter, refusal);
        return code;
    }
    note_brim_refusal(file.letter, refusal);
    fd_ = chosen->fd;
    position_ = 0;
    return io::ok;
}

int RecordFile::truncate_open_file() {
    if (ftruncate(fd_, 0) != 0) {
        // close() may change errno, so it is saved before the file is given up.
        int error = errno;
        close();
        return error == ENOENT ? io::file_not_found : io::code_of_errno(error);
    }
    fchmod(fd_, 0600); // a file made before files were private
    return io::ok;
}

int RecordFile::create(std::string_view dos_path) {
    if (const auto file = brim_file_of(dos_path)) {
        const int code = open_in_brim(*file, O_RDWR | O_CREAT);
        return code != io::ok ? code : truncate_open_file();
    }
    std::string native = native_path(dos_path);
    return native.empty() ? io::path_not_found : create_native(native);
}

int RecordFile::open(std::string_view dos_path, bool read_only) {
    if (const auto file = brim_file_of(dos_path)) {
        // Only a read-only open weighs the two copies; an open for writing goes to the one
        // directory that writes use.
        return read_only ? open_brim_for_reading(*file) : open_in_brim(*file, O_RDWR);
    }
    std::string native = native_path(dos_path);
    return native.empty() ? io::path_not_found : open_native(native, read_only);
}

int RecordFile::create_native(const std::string& native) {
    // Truncation happens only after the checks, so a FIFO or a link is never emptied or blocked on.
    int code = open_at(native, O_RDWR | O_CREAT);
    return code != io::ok ? code : truncate_open_file();
}

int RecordFile::open_native(const std::string& native, bool read_only) {
    return open_at(native, read_only ? O_RDONLY : O_RDWR);
}

int RecordFile::seek(int64_t record) {
    if (fd_ < 0) {
        return io::not_open;
    }
    // A record equal to size() is allowed, so that writing can append: with 3 whole records
    // seek(3) succeeds and seek(4) gives 100.
    if (record < 0 || record > size()) {
        return io::read_error;
    }
    position_ = record;
    return io::ok;
}

int RecordFile::read(void* record) {
    size_t got = 0;
    int code = read_many(record, 1, got);
    return code != io::ok ? code : (got == 1 ? io::ok : io::read_error);
}

int RecordFile::read_many(void* records, size_t count, size_t& count_read) {
    count_read = 0;
    if (fd_ < 0) {
        return io::not_open;
    }
    const size_t want = count * record_size_;
    size_t done = 0;
    auto* out = static_cast<char*>(records);
    // One pread may deliver less than asked, so the loop goes on until all bytes are there or the
    // file ends. With 32-byte records, position 5 and 10 bytes done, the next read starts at byte
    // 170.
    while (done < want) {
        ssize_t n = pread(fd_, out + done, want - done,
                          static_cast<off_t>(position_ * record_size_ + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Here count_read is still 0 and the position has not moved, even if earlier rounds
            // filled part of the buffer.
            return io::read_error;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Only whole records count: 70 bytes of 32-byte records give 2, and the position moves by 2,
    // so the 6 odd bytes are not skipped.
    count_read = done / record_size_;
    position_ += static_cast<int64_t>(count_read);
    return count_read == count ? io::ok : io::read_error;
}

int RecordFile::write(const void* record) {
    return write_many(record, 1);
}

int RecordFile::write_many(const void* records, size_t count) {
    if (fd_ < 0) {
        return io::not_open;
    }
    const size_t want = count * record_size_;
    size_t done = 0;
    const auto* in = static_cast<const char*>(records);
    while (done < want) {
        ssize_t n = pwrite(fd_, in + done, want - done,
                           static_cast<off_t>(position_ * record_size_ + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // With a descriptor open, EBADF means it was opened for reading only, which is a
            // matter of access and not of a full disk.
            return errno == EBADF ? io::access_denied : io::write_error;
        }
        if (n == 0) {
            // Without this a write that makes no progress would loop forever.
            return io::write_error;
        }
        done += static_cast<size_t>(n);
    }
    // The position moves only when all records are written. After a failure it still names the
    // first of them, though some bytes may have reached the file.
    position_ += static_cast<int64_t>(count);
    return io::ok;
}

int64_t RecordFile::modified_ns() const {
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0) {
        return -1;
    }
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

FileVersion RecordFile::version() const {
    struct statx st {};
    if (fd_ < 0 || statx(fd_, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0) {
        return {};
    }
    FileVersion version;
    version.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    version.inode = st.stx_ino;
    // Where the file system gives no birth time born_ns stays 0, and comparing versions rests on
    // device and inode alone.
    if ((st.stx_mask & STATX_BTIME) != 0) {
        version.born_ns = st.stx_btime.tv_sec * 1'000'000'000 + st.stx_btime.tv_nsec;
    }
    return version;
}

int64_t RecordFile::size() const {
    if (fd_ < 0) {
        return -1;
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0) {
        return -1;
    }
    // The division drops a partial record at the end: 70 bytes of 32-byte records make 2.
    return static_cast<int64_t>(st.st_size) / static_cast<int64_t>(record_size_);
}

bool RecordFile::eof() const {
    return fd_ < 0 || position_ >= size();
}

void RecordFile::start_writeback(int64_t first, int64_t count) {
    // A count of 0 must not get through, because sync_file_range takes a length of 0 as everything
    // up to the end of the file.
    if (fd_ >= 0 && first >= 0 && count > 0) {
        const auto size = static_cast<off64_t>(record_size_);
        (void)sync_file_range(fd_, first * size, count * size, SYNC_FILE_RANGE_WRITE);
    }
}

int RecordFile::close() {
    if (fd_ < 0) {
        return io::not_open;
    }
    // fd_ is cleared even when the close fails: Linux has released the number by then, and closing
    // it again could hit a file opened since.
    int result = ::close(fd_);
    fd_ = -1;
    position_ = 0;
    return result == 0 ? io::ok : io::write_error;
}

int RecordFile::adopt(int fd) {
    // The descriptor passes to this object whatever the outcome: a refused one is closed here, so
    // the caller must not close it again. It must not be the one already held, which this line
    // closes.
    close();
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return io::access_denied;
    }
    fd_ = fd;
    position_ = 0;
    return io::ok;
}

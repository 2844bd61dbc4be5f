#include "db/checked_state.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

struct FileState {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modified_ns = 0;
};

/// The state of a file, without following a link; an absent or empty file is all zeros (an
/// empty log holds nothing, and opening the database makes one).
std::optional<FileState> state_of(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        return errno == ENOENT ? std::optional<FileState>(FileState{}) : std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    if (st.st_size == 0) {
        return FileState{};
    }
    return FileState{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                     static_cast<int64_t>(st.st_size),
                     static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

/// The line kept for a database: its state and its log's.
std::optional<std::string> state_line(const std::string& file) {
    const std::optional<FileState> main = state_of(file);
    const std::optional<FileState> log = state_of(file + "-wal");
    if (!main || !log || main->inode == 0) {
        return std::nullopt;
    }
    char line[256];
    std::snprintf(
        line, sizeof line, "%llu %llu %lld %lld %llu %llu %lld %lld\n",
        static_cast<unsigned long long>(main->device), static_cast<unsigned long long>(main->inode),
        static_cast<long long>(main->size), static_cast<long long>(main->modified_ns),
        static_cast<unsigned long long>(log->device), static_cast<unsigned long long>(log->inode),
        static_cast<long long>(log->size), static_cast<long long>(log->modified_ns));
    return std::string(line);
}

/// The name the state of the database is kept under: beside the file, in the directory its
/// checks allowed.
std::string state_name(const std::string& file) {
    return file + "-checked";
}

} // namespace

bool left_as_checked(const std::string& file) {
    const std::optional<std::string> now = state_line(file);
    if (!now) {
        return false;
    }
    const int fd = open(state_name(file).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    char kept[256];
    ssize_t got = -1;
    // Only a state the user alone could have written counts.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & 022) == 0) {
        got = read(fd, kept, sizeof kept);
    }
    close(fd);
    return got > 0 && std::string_view(kept, static_cast<size_t>(got)) == *now;
}

void remember_checked(const std::string& file) {
    // The times the file system gives a write are coarse (a clock tick of a few milliseconds):
    // a write by another program right after this run's last could leave the same time. The
    // file and its log are given a time of this clock's full precision, which no later write
    // gives them.
    for (const std::string& path : {file, file + "-wal"}) {
        struct stat st {};
        timespec times[2]{};
        times[0].tv_nsec = UTIME_OMIT;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            clock_gettime(CLOCK_REALTIME, &times[1]) == 0) {
            utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
    }
    const std::optional<std::string> now = state_line(file);
    if (!now) {
        return;
    }
    const std::string name = state_name(file);
    const std::string temporary = name + "." + std::to_string(getpid());
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    const bool written = write(fd, now->data(), now->size()) == static_cast<ssize_t>(now->size());
    if (close(fd) != 0 || !written || rename(temporary.c_str(), name.c_str()) != 0) {
        unlink(temporary.c_str());
    }
}

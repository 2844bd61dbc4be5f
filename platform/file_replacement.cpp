#include "platform/file_replacement.h"

#include "platform/brim_dir.h"
#include "platform/drives.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The replacement in progress, kept where a signal handler may read it without locks.
int active_dir_fd = -1;
char active_name[256];
volatile std::sig_atomic_t active = 0;

void end_program_hook(int) {
    remove_replacement_in_progress();
}

std::string temporary_name_for(const std::string& final_name) {
    uint32_t random = 0;
    if (getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
        // Uniqueness comes from O_EXCL; the number only makes collisions rare.
        random = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&random)) ^
                 static_cast<uint32_t>(getpid()) * 2654435761u;
    }
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".%ld.%08x", static_cast<long>(getpid()), random);
    return final_name + suffix;
}

// Removes the temporary files that scans of this user left when they died (killed, the
// machine stopped): those of processes that no longer run here and that nobody has written
// for an hour, so that a process of another machine sharing the directory keeps its own.
void remove_stale_temporaries(int dir_fd, const std::string& final_name) {
    const int list_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = list_fd >= 0 ? fdopendir(list_fd) : nullptr;
    if (dir == nullptr) {
        if (list_fd >= 0) {
            ::close(list_fd);
        }
        return;
    }
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!is_replacement_name(name, final_name)) {
            continue;
        }
        const long pid = std::strtol(entry->d_name + final_name.size() + 1, nullptr, 10);
        if (pid <= 0 || pid == getpid() || kill(static_cast<pid_t>(pid), 0) == 0 ||
            errno != ESRCH) {
            continue;
        }
        struct stat st {};
        if (fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == geteuid() && now - st.st_mtime >= 3600) {
            unlinkat(dir_fd, entry->d_name, 0);
        }
    }
    closedir(dir);
}

} // namespace

FileReplacement::~FileReplacement() {
    abandon();
}

int FileReplacement::fail(int error) {
    failure_reason_ = std::strerror(error);
    abandon();
    return io::code_of_errno(error);
}

int FileReplacement::begin(std::string_view dos_path, RecordFile& file) {
    abandon();
    failure_reason_.clear();
    native_path_ = ::native_path(dos_path);
    const size_t slash = native_path_.rfind('/');
    if (native_path_.empty() || slash == std::string::npos || slash + 1 == native_path_.size()) {
        failure_reason_ = "the drive is not mapped";
        return io::path_not_found;
    }
    const std::string dir = slash == 0 ? "/" : native_path_.substr(0, slash);
    final_name_ = native_path_.substr(slash + 1);

    if (const auto brim_file = brim_file_of(dos_path)) {
        // X:\BRIM resolves where this user may write, checked all the way by the layer.
        final_name_ = brim_file->name;
        native_path_ = brim_dir_for_writing(brim_file->letter) + "/" + final_name_;
        if (const int code = open_brim_dir_for_writing(brim_file->letter, dir_fd_);
            code != io::ok) {
            const int error = errno;
            failure_reason_ = code == io::path_not_found ? std::string(std::strerror(ENOENT))
                              : error != 0               ? std::string(std::strerror(error))
                                                         : "not a directory of this user";
            dir_fd_ = -1;
            return code;
        }
    } else {
        // The directory must itself be a real directory, not a link to one.
        dir_fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (dir_fd_ < 0) {
        const int error = errno;
        struct stat st {};
        if ((error == ENOTDIR || error == ELOOP) && lstat(dir.c_str(), &st) == 0) {
            // A link or a file stands where the directory should be.
            failure_reason_ = S_ISLNK(st.st_mode) ? "a symbolic link stands for the directory"
                                                  : "not a directory";
            return io::access_denied;
        }
        return fail(error);
    }
    // A link, a directory or a device under the final name is a place planted for the file:
    // nothing is put there. A regular file is replaced, whoever owns it and however many names
    // it has.
    struct stat old {};
    if (fstatat(dir_fd_, final_name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(old.st_mode)) {
        failure_reason_ =
            S_ISLNK(old.st_mode) ? "a symbolic link stands for the file" : "not a regular file";
        abandon();
        return io::access_denied;
    }

    remove_stale_temporaries(dir_fd_, final_name_);
    static const bool hooked = (add_end_program_hook(end_program_hook), true);
    (void)hooked;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary_name_ = temporary_name_for(final_name_);
        fd = ::openat(dir_fd_, temporary_name_.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        const int error = errno;
        temporary_name_.clear();
        return fail(error);
    }
    if (temporary_name_.size() < sizeof active_name) {
        std::memcpy(active_name, temporary_name_.c_str(), temporary_name_.size() + 1);
        active_dir_fd = dir_fd_;
        active = 1;
    }
    return file.adopt(fd);
}

int FileReplacement::commit() {
    if (dir_fd_ < 0 || temporary_name_.empty()) {
        return io::not_open;
    }
    active = 0;
    // The new content reaches the disk before its name does, so that a power cut after the
    // rename finds the whole new file, not an empty one under the final name.
    const int fd = openat(dir_fd_, temporary_name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        return fail(error); // removes the temporary file
    }
    ::close(fd);
    if (renameat(dir_fd_, temporary_name_.c_str(), dir_fd_, final_name_.c_str()) != 0) {
        const int error = errno;
        const int code = fail(error);
        return error == EISDIR ? io::access_denied : code;
    }
    temporary_name_.clear();
    abandon();
    return io::ok;
}

void FileReplacement::abandon() {
    active = 0;
    if (dir_fd_ >= 0) {
        if (!temporary_name_.empty()) {
            unlinkat(dir_fd_, temporary_name_.c_str(), 0);
        }
        ::close(dir_fd_);
        dir_fd_ = -1;
    }
    temporary_name_.clear();
}

bool is_replacement_name(std::string_view name, std::string_view final_name) {
    if (!name.starts_with(final_name) || name.size() <= final_name.size() + 1 ||
        name[final_name.size()] != '.') {
        return false;
    }
    name.remove_prefix(final_name.size() + 1);
    const size_t dot = name.find('.');
    if (dot == 0 || dot == std::string_view::npos || name.size() - dot - 1 != 8) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool digit = c >= '0' && c <= '9';
        const bool hex = digit || (c >= 'a' && c <= 'f');
        if (i != dot && !(i < dot ? digit : hex)) {
            return false;
        }
    }
    return true;
}

void remove_replacement_in_progress() {
    if (active != 0) {
        active = 0;
        unlinkat(active_dir_fd, active_name, 0);
    }
}

#include "platform/file_replacement.h"

#include "platform/brim_dir.h"
#include "platform/drives.h"
#include "platform/io_codes.h"
#include "platform/process_start.h"
#include "platform/run_time.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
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

// What the name of a temporary file tells of its writer. This version writes
// "<pid>.<start>.<tag>.<random>" after the final name and a dot: the process id and its start
// time in decimal (0 when it was not known), the process space tag and a random number in 8
// hexadecimal digits each. Earlier versions wrote "<pid>.<random>": no start time, no tag.
struct WriterOfName {
    long pid = 0;
    bool has_start = false;
    uint64_t start = 0;
    uint32_t tag = 0;
};

bool all_of(std::string_view part, bool hex) {
    for (const char c : part) {
        if (!((c >= '0' && c <= '9') || (hex && c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return !part.empty();
}

std::optional<WriterOfName> writer_of_name(std::string_view name, std::string_view final_name) {
    if (!name.starts_with(final_name) || name.size() <= final_name.size() + 1 ||
        name[final_name.size()] != '.') {
        return std::nullopt;
    }
    name.remove_prefix(final_name.size() + 1);
    std::string_view parts[4];
    size_t count = 0;
    while (count < 4) {
        const size_t dot = name.find('.');
        parts[count++] = name.substr(0, dot);
        if (dot == std::string_view::npos) {
            name = {};
            break;
        }
        name.remove_prefix(dot + 1);
        if (name.empty()) {
            return std::nullopt; // a trailing dot
        }
    }
    if (!name.empty() || (count != 2 && count != 4) || parts[0].size() > 18 ||
        !all_of(parts[0], false)) {
        return std::nullopt;
    }
    WriterOfName writer;
    writer.pid = std::strtol(std::string(parts[0]).c_str(), nullptr, 10);
    if (count == 2) {
        return parts[1].size() == 8 && all_of(parts[1], true) ? std::optional(writer)
                                                              : std::nullopt;
    }
    if (parts[1].size() > 20 || !all_of(parts[1], false) || parts[2].size() != 8 ||
        !all_of(parts[2], true) || parts[3].size() != 8 || !all_of(parts[3], true)) {
        return std::nullopt;
    }
    writer.has_start = true;
    writer.start = std::strtoull(std::string(parts[1]).c_str(), nullptr, 10);
    writer.tag = static_cast<uint32_t>(std::strtoul(std::string(parts[2]).c_str(), nullptr, 16));
    return writer;
}

// This process's start time, read again in a child of a fork, which began later.
uint64_t own_start_time() {
    static pid_t known_for = 0;
    static uint64_t start = 0;
    if (known_for != getpid()) {
        uint64_t ticks = 0;
        start = process_start_time(getpid(), ticks) == 0 ? ticks : 0;
        known_for = getpid();
    }
    return start;
}

std::string temporary_name_for(const std::string& final_name) {
    uint32_t random = 0;
    if (getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
        // Uniqueness comes from O_EXCL; the number only makes collisions rare.
        random = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&random)) ^
                 static_cast<uint32_t>(getpid()) * 2654435761u;
    }
    return replacement_name(final_name, getpid(), own_start_time(), random);
}

// Whether the writer of a temporary file has ended. A process id with its start time names one
// process of this machine (platform/process_start.h): the writer is gone when no process has its
// id, or when the process that has it began at another time (the id was given again). The id
// of a writer under another tag, or of an earlier version that did not write its start time,
// cannot be judged so: that file goes once nobody has written it for an hour, so that a scan of
// another machine sharing the directory keeps its own.
bool writer_is_gone(const WriterOfName& writer, const struct stat& st, time_t now) {
    const bool written_lately = now - st.st_mtime < 3600;
    const auto running = [](long pid) {
        return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
    };
    if (writer.pid <= 0 || writer.pid > INT32_MAX) {
        return !written_lately;
    }
    if (!writer.has_start) {
        return !written_lately && !running(writer.pid);
    }
    if (writer.tag != process_space_tag()) {
        return !written_lately;
    }
    uint64_t ticks = 0;
    const int error = process_start_time(static_cast<pid_t>(writer.pid), ticks);
    if (error == ESRCH) {
        return true;
    }
    if (error == 0 && writer.start != 0) {
        return ticks != writer.start;
    }
    return !running(writer.pid); // its start time cannot be told: only its id counts
}

// Removes the temporary files of the final name that this user's replacements left when their
// writers ended without removing them (killed, the machine stopped), at once, whatever their
// age; that of a writer still running stays.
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
        const std::optional<WriterOfName> writer = writer_of_name(entry->d_name, final_name);
        struct stat st {};
        if (writer && fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == geteuid() && writer_is_gone(*writer, st, now)) {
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
    return writer_of_name(name, final_name).has_value();
}

std::string replacement_name(std::string_view final_name, pid_t pid, uint64_t start_ticks,
                             uint32_t random, uint32_t space_tag) {
    char suffix[80];
    std::snprintf(suffix, sizeof suffix, ".%ld.%llu.%08x.%08x", static_cast<long>(pid),
                  static_cast<unsigned long long>(start_ticks), space_tag, random);
    return std::string(final_name) + suffix;
}

void remove_replacement_in_progress() {
    if (active != 0) {
        active = 0;
        unlinkat(active_dir_fd, active_name, 0);
    }
}

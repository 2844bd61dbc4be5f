#include "platform/process_start.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// The whole of a small file of /proc, or an empty string with errno set.
std::string small_proc_file(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    std::string text;
    char buffer[512];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < 8192) {
        text.append(buffer, static_cast<size_t>(got));
    }
    const int error = errno;
    ::close(fd);
    errno = got < 0 ? error : 0;
    return text;
}

// FNV-1a, to fold the names of the place into one number.
uint32_t folded(uint32_t hash, const std::string& text) {
    for (const unsigned char c : text) {
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

} // namespace

int process_start_time(pid_t pid, uint64_t& ticks) {
    if (pid <= 0) {
        return ESRCH;
    }
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", static_cast<long>(pid));
    const std::string stat = small_proc_file(path);
    if (stat.empty()) {
        return errno == ENOENT || errno == ESRCH || errno == 0 ? ESRCH : errno;
    }
    // "pid (name) state ppid ...": the name may hold spaces and parentheses, so the fields
    // are counted from the last ')'. The state is field 3, the start time field 22.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return EINVAL;
    }
    size_t at = close + 1;
    std::string fields[20];
    for (std::string& field : fields) {
        while (at < stat.size() && stat[at] == ' ') {
            ++at;
        }
        const size_t end = std::min(stat.find(' ', at), stat.size());
        field = stat.substr(at, end - at);
        at = end;
    }
    if (fields[0] == "Z" || fields[0] == "X") {
        return ESRCH; // ended, only not yet waited for: it runs no more
    }
    const std::string& start = fields[19];
    if (start.empty() || start.find_first_not_of("0123456789") != std::string::npos) {
        return EINVAL;
    }
    ticks = std::stoull(start);
    return 0;
}

uint32_t process_space_tag() {
    static const uint32_t tag = [] {
        uint32_t hash = 2166136261u;
        hash = folded(hash, small_proc_file("/proc/sys/kernel/random/boot_id"));
        char link[128] = {};
        const ssize_t got = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
        hash = folded(hash, got > 0 ? std::string(link, static_cast<size_t>(got)) : "");
        return hash;
    }();
    return tag;
}

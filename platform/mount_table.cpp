/*
 * Parses the process's mount table and picks out the directories where a mount shows part of its
 * parent mount's own file system. below() does the costly part once: it turns the start descriptor
 * into a path, keeps the table's mounts under that path whose parent has the same device, and
 * stores the device and inode seen at each, sorted. is_mount_point() then searches that list first
 * and asks the kernel for mount ids only on a hit, so an ordinary directory costs no system call.
 */
#include "platform/mount_table.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Decodes the octal escapes (\040 for a space) of /proc/self/mountinfo.
std::string unescape_mount_field(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // In "my\040disk" the digits 040 are read in base 8 as 32, a space, and i skips them. A
        // backslash with fewer than three characters after it is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::isdigit(static_cast<unsigned char>(field[i + 1]))) {
            out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// "8:1" as a device number; 0 when it is not one.
uint64_t device_of(const std::string& text) {
    unsigned major_part = 0;
    unsigned minor_part = 0;
    char colon = 0;
    std::istringstream in(text);
    if (!(in >> major_part >> colon >> minor_part) || colon != ':') {
        return 0;
    }
    return static_cast<uint64_t>(makedev(major_part, minor_part));
}

// The mount's identity of name in dir_fd (name empty: of dir_fd itself); 0 when unknown.
uint64_t mount_id(int dir_fd, const char* name) {
    struct statx sx {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name[0] == '\0' ? AT_EMPTY_PATH : 0);
    // The call can succeed without filling in the mount id, so the returned mask is tested as
    // well.
    if (statx(dir_fd, name, flags, STATX_MNT_ID, &sx) != 0 || (sx.stx_mask & STATX_MNT_ID) == 0) {
        return 0;
    }
    return sx.stx_mnt_id;
}

} // namespace

std::vector<MountEntry> read_mount_table() {
    std::vector<MountEntry> table;
    std::ifstream mountinfo("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mountinfo, line)) {
        // Fields: id parent major:minor root mount-point options [optional...] - type source ...
        std::istringstream fields(line);
        std::vector<std::string> parts;
        std::string part;
        while (fields >> part) {
            parts.push_back(part);
        }
        // The number of optional fields varies, so the type is found from the lone "-" and not by
        // a fixed index.
        const auto dash = std::find(parts.begin(), parts.end(), "-");
        if (parts.size() < 5 || dash == parts.end() || dash + 1 == parts.end()) {
            continue;
        }
        MountEntry& entry = table.emplace_back();
        entry.id = std::atoll(parts[0].c_str());
        entry.parent = std::atoll(parts[1].c_str());
        entry.device = device_of(parts[2]);
        entry.root = unescape_mount_field(parts[3]);
        entry.mount_point = unescape_mount_field(parts[4]);
        entry.type = *(dash + 1);
    }
    return table;
}

SameDeviceMounts SameDeviceMounts::below(int dir_fd) {
    SameDeviceMounts found;
    char link[64];
    char start[PATH_MAX + 1];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", dir_fd);
    const ssize_t length = readlink(link, start, PATH_MAX);
    if (dir_fd < 0 || length <= 0 || start[0] != '/') {
        return found;
    }
    // readlink writes no terminating zero, so the string is built from the returned length.
    std::string prefix(start, static_cast<size_t>(length));
    // The closing slash keeps "/srv/data2" from counting as below "/srv/data". The root "/" has it
    // already.
    if (!prefix.ends_with('/')) {
        prefix += '/';
    }
    const std::vector<MountEntry> table = read_mount_table();
    for (const MountEntry& mount : table) {
        if (!mount.mount_point.starts_with(prefix) || mount.mount_point.size() == prefix.size()) {
            continue;
        }
        const auto parent = std::find_if(table.begin(), table.end(),
                                         [&](const MountEntry& m) { return m.id == mount.parent; });
        if (parent == table.end() || parent->device != mount.device) {
            continue; // another file system: its device tells it already
        }
        struct statx sx {};
        if (statx(AT_FDCWD, mount.mount_point.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                  STATX_INO, &sx) == 0) {
            found.shown_.emplace_back(makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino);
        }
    }
    std::sort(found.shown_.begin(), found.shown_.end());
    return found;
}

bool SameDeviceMounts::is_mount_point(int dir_fd, std::string_view name, uint64_t device,
                                      uint64_t inode) const {
    // A hit is not yet the answer: the directory that was bound shows the same pair at its
    // original place, where its mount id equals its parent's.
    if (!std::binary_search(shown_.begin(), shown_.end(), std::make_pair(device, inode))) {
        return false;
    }
    const uint64_t own = mount_id(dir_fd, std::string(name).c_str());
    const uint64_t parents = mount_id(dir_fd, "");
    // An id of 0 means unknown, and two unknowns must not be compared as if they were ids.
    return own != 0 && parents != 0 && own != parents;
}

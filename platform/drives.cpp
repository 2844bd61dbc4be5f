/*
 * Converts paths between their DOS and native forms through one letter map for the whole process,
 * and uses it to report disk space and make directories. The map is settled on first use; letters
 * that chart another host's drive are held in a second map, and a letter is kept from standing in
 * both. native_path walks down from a drive's root one component at a time, while dos_path_of
 * works back from the longest root that contains the path. This shared state has no lock, so it
 * must not be changed while another thread uses it.
 */
#include "platform/drives.h"

#include "platform/brim_dir.h"
#include "platform/core_text.h"
#include "platform/cp437.h"
#include "platform/dir_search.h"
#include "platform/io_codes.h"
#include "platform/mount_table.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

// An empty optional means that the map is not settled yet. A settled map without any drive is
// another state, and drive_map does not compute it again.
std::optional<DriveMap>& map_in_force() {
    static std::optional<DriveMap> map;
    return map;
}

// Kept apart from the drive map so that drive_root finds no native root for these letters. The
// keys are upper case, as other_host_drive looks them up.
std::map<char, OtherHostDrive>& other_host_drives() {
    static std::map<char, OtherHostDrive> drives;
    return drives;
}

bool is_host_name_character(char c) {
    // The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.';
}

DiskSpaceQuery& disk_space_query() {
    static DiskSpaceQuery query;
    return query;
}

// Stops at one character, so "/" stays. dos_path_of relies on the trimmed form: it expects the
// separator right after the root's last character.
std::string trim_root(std::string root) {
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    return root;
}

// Types are compared whole: "fuse.portal" is left out, but another fuse type such as "fuse.sshfs"
// still gets a letter.
bool is_virtual_file_system(const std::string& type) {
    static const std::set<std::string> virtual_types = {
        "proc",        "sysfs",           "cgroup",     "cgroup2",  "devpts",     "devtmpfs",
        "tmpfs",       "mqueue",          "debugfs",    "tracefs",  "securityfs", "pstore",
        "bpf",         "autofs",          "hugetlbfs",  "configfs", "fusectl",    "binfmt_misc",
        "efivarfs",    "ramfs",           "rpc_pipefs", "nsfs",     "overlay",    "squashfs",
        "fuse.portal", "fuse.gvfsd-fuse", "selinuxfs",  "none"};
    return virtual_types.count(type) != 0;
}

std::optional<DiskSpace> statvfs_space(const std::string& root) {
    struct statvfs vfs {};
    if (statvfs(root.c_str(), &vfs) != 0) {
        return std::nullopt;
    }
    // statvfs counts f_blocks and f_bavail in units of f_frsize; f_bsize serves only when that is
    // zero.
    const auto unit = static_cast<int64_t>(vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize);
    return DiskSpace{static_cast<int64_t>(vfs.f_bavail) * unit,
                     static_cast<int64_t>(vfs.f_blocks) * unit};
}

std::optional<DiskSpace> space_of_drive(int drive) {
    char letter;
    if (drive == 0) {
        letter = startup_directory()[0];
    } else if (drive >= 1 && drive <= 26) {
        // Drive 3 gives 'A' + 2, which is C.
        letter = static_cast<char>('A' + drive - 1);
    } else {
        return std::nullopt;
    }
    auto root = drive_root(letter);
    if (!root) {
        return std::nullopt;
    }
    auto& query = disk_space_query();
    return query ? query(*root) : statvfs_space(*root);
}

bool is_dos_path(std::string_view dos) {
    return dos.size() >= 2 && std::isalpha(static_cast<unsigned char>(dos[0])) && dos[1] == ':';
}

// Tries the UTF-8 form with a single lstat first, so the parent is listed only when that name is
// absent. lstat does not follow links, so a link whose target is gone still counts as an entry.
std::string native_child(const std::string& parent, const std::string& dos_name) {
    std::string direct = utf8_from_cp437(dos_name);
    std::string candidate = parent == "/" ? "/" + direct : parent + "/" + direct;
    struct stat st {};
    if (lstat(candidate.c_str(), &st) == 0) {
        return candidate;
    }
    for (const DirEntry& entry : list_directory(parent, false)) {
        if (entry.name == dos_name) {
            return parent == "/" ? "/" + entry.native_name : parent + "/" + entry.native_name;
        }
    }
    return candidate;
}

} // namespace

DriveMap parse_drive_map(std::string_view text) {
    DriveMap map;
    size_t start = 0;
    // Each round moves start past the separator. In "C=/a;D=/" the items begin at 0 and 5; the
    // last one ends at 8, start becomes 9 and the loop stops.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view item = text.substr(start, end - start);
        while (!item.empty() && std::isspace(static_cast<unsigned char>(item.front()))) {
            item.remove_prefix(1);
        }
        if (item.size() >= 3 && std::isalpha(static_cast<unsigned char>(item[0])) &&
            item[1] == '=' && item[2] == '/') {
            char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(item[0])));
            map[letter] = trim_root(std::string(item.substr(2)));
        }
        start = end + 1;
    }
    return map;
}

DriveMap default_drive_map() {
    DriveMap map;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        map['C'] = trim_root(home);
    }
    map.insert_or_assign('D', std::string(1, '/'));
    // The roots already given out. Without this set, "/" or a home directory that is its own mount
    // would get a second letter from the mount table, as would a mount point listed twice.
    std::set<std::string> taken;
    for (auto& [letter, root] : map) {
        taken.insert(root);
    }
    char next = 'E';
    for (const MountEntry& mount : read_mount_table()) {
        // E to Z hold 22 mounts; those that come later in the table get no letter.
        if (next > 'Z') {
            break;
        }
        const std::string& mount_point = mount.mount_point;
        if (is_virtual_file_system(mount.type) || mount_point.rfind("/proc", 0) == 0 ||
            mount_point.rfind("/sys", 0) == 0 || mount_point.rfind("/dev", 0) == 0 ||
            taken.count(mount_point) != 0) {
            continue;
        }
        taken.insert(mount_point);
        map[next++] = mount_point;
    }
    return map;
}

// The environment is read once, on the first call. The reference is to the shared map itself, so
// iterators into it do not outlive a set_drive_map; map_directory_as_drive therefore edits a copy.
const DriveMap& drive_map() {
    auto& map = map_in_force();
    if (!map) {
        const char* text = std::getenv("BRIMVIEW_DRIVES");
        map = text != nullptr ? parse_drive_map(text) : default_drive_map();
    }
    return *map;
}

void set_drive_map(DriveMap map) {
    // Otherwise a letter could have a native root and chart another host's drive at the same time.
    for (const auto& [letter, root] : map) {
        other_host_drives().erase(letter);
    }
    map_in_force() = std::move(map);
}

std::string other_host_drive_name(const OtherHostDrive& drive) {
    return drive.host + ":" + drive.root;
}

std::optional<OtherHostDrive> parse_other_host_drive(std::string_view text,
                                                     std::string_view this_host) {
    const size_t colon = text.find(':');
    // In "web01:/srv" the colon is at 5 and the '/' at 6. A colon at 1, as in "C:/x", is refused
    // as a drive letter. The checks for a missing colon and for the text's end must precede the
    // read of text[colon + 1].
    if (colon < 2 || colon == std::string_view::npos || colon > 253 || colon + 1 >= text.size() ||
        text[colon + 1] != '/' || std::isalnum(static_cast<unsigned char>(text[0])) == 0) {
        return std::nullopt;
    }
    const std::string_view host = text.substr(0, colon);
    if (!std::all_of(host.begin(), host.end(), is_host_name_character) || host == this_host ||
        host == "localhost") {
        return std::nullopt;
    }
    // A name that is there is the user's own file, whatever it looks like.
    struct stat st {};
    if (lstat(std::string(text).c_str(), &st) == 0) {
        return std::nullopt;
    }
    // Trimming makes "web01:/srv/" and "web01:/srv" one drive, which map_other_host_drive
    // recognises by plain comparison.
    return OtherHostDrive{std::string(host), trim_root(std::string(text.substr(colon + 1)))};
}

std::optional<char> map_other_host_drive(const OtherHostDrive& drive, std::string& error) {
    error.clear();
    auto& drives = other_host_drives();
    for (const auto& [letter, charted] : drives) {
        if (charted.host == drive.host && charted.root == drive.root) {
            return letter;
        }
    }
    const DriveMap& map = drive_map();
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        if (map.count(letter) == 0 && drives.count(letter) == 0) {
            drives[letter] = drive;
            return letter;
        }
    }
    error = filled_in(core_text("Drives", "no drive letter is free for %1: C to Z are all in use"),
                      {other_host_drive_name(drive)});
    return std::nullopt;
}

std::optional<OtherHostDrive> other_host_drive(char letter) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    const auto& drives = other_host_drives();
    const auto it = drives.find(upper);
    if (it == drives.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<char> map_directory_as_drive(const std::string& path, std::string& error) {
    error.clear();
    // Given a null buffer, realpath allocates the result, which is why it is freed below. An empty
    // path skips the call, so errno would say nothing about it and ENOENT is reported instead.
    char* resolved = path.empty() ? nullptr : realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        const char* reason = std::strerror(path.empty() ? ENOENT : errno);
        error = filled_in(core_text("Drives", "%1 cannot be opened: %2"),
                          {path.empty() ? core_text("Drives", "(no path)") : path, reason});
        return std::nullopt;
    }
    const std::string root = trim_root(resolved);
    std::free(resolved);
    struct stat st {};
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = filled_in(
            core_text("Drives",
                      "%1 is not a directory: only a directory can be charted as a drive"),
            {path});
        return std::nullopt;
    }
    DriveMap map = drive_map();
    for (const auto& [letter, mapped] : map) {
        struct stat other {};
        // Device and inode together identify a directory, so a root mapped through a link or a
        // bind mount is found although its text differs. A mapped root that cannot be examined is
        // matched by text alone.
        if (mapped == root || (stat(mapped.c_str(), &other) == 0 && other.st_dev == st.st_dev &&
                               other.st_ino == st.st_ino)) {
            return letter;
        }
    }
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        if (map.count(letter) == 0 && other_host_drives().count(letter) == 0) {
            map[letter] = root;
            set_drive_map(std::move(map));
            return letter;
        }
    }
    error = filled_in(core_text("Drives", "no drive letter is free for %1: C to Z are all in use"),
                      {path});
    return std::nullopt;
}

std::optional<std::string> drive_root(char letter) {
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    const auto& map = drive_map();
    auto it = map.find(upper);
    if (it == map.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::string native_path(std::string_view dos) {
    if (!is_dos_path(dos)) {
        return {};
    }
    auto root = drive_root(dos[0]);
    if (!root) {
        return {};
    }
    std::string path = *root;
    std::string_view rest = dos.substr(2);
    // The first seven characters can hold X:\BRIM, and the added file name gives brim_file_of a
    // file to judge. The test of rest[5] keeps longer names out: in C:\BRIMS it is 'S', neither
    // the end nor a backslash.
    if (const auto file = brim_file_of(std::string(dos.substr(0, 7)) + "\\x");
        file && (rest.size() == 5 || rest[5] == '\\') && !brim_is_on_drive(dos[0])) {
        // X:\BRIM lies elsewhere for this drive.
        path = per_user_brim_dir(*root);
        rest.remove_prefix(5);
    }
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find('\\', start);
        if (end == std::string_view::npos) {
            end = rest.size();
        }
        // Empty components are skipped, so doubled and trailing backslashes change nothing, and
        // "C:WORK" is read from the root like "C:\WORK".
        if (end > start) {
            path = native_child(path, std::string(rest.substr(start, end - start)));
        }
        start = end + 1;
    }
    return path;
}

std::optional<std::string> dos_path_of(std::string_view native) {
    std::optional<std::pair<char, std::string>> best;
    for (const auto& [letter, root] : drive_map()) {
        // The character after the root must be '/', or /home/ann would contain /home/anna. The
        // root "/" is exempt because it already ends in the separator.
        bool inside = native == root ||
                      (native.size() > root.size() && native.substr(0, root.size()) == root &&
                       (root == "/" || native[root.size()] == '/'));
        // Only a strictly longer root wins, so of two letters with the same root the
        // alphabetically first is kept, as when the home directory is "/" and C and D coincide.
        if (inside && (!best || root.size() > best->second.size())) {
            best = std::make_pair(letter, root);
        }
    }
    if (!best) {
        return std::nullopt;
    }
    std::string dos = std::string(1, best->first) + ":\\";
    std::string_view rest = native.substr(best->second.size());
    bool first = true;
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string_view::npos) {
            end = rest.size();
        }
        if (end > start) {
            // The prefix already ends in a backslash, so the first name adds none: with C at
            // /home/ann, /home/ann/work/src becomes C:\work\src.
            if (!first) {
                dos += '\\';
            }
            dos += cp437_from_utf8(rest.substr(start, end - start));
            first = false;
        }
        start = end + 1;
    }
    return dos;
}

std::string startup_directory() {
    std::vector<char> buffer(PATH_MAX + 1);
    auto dos = getcwd(buffer.data(), buffer.size()) != nullptr ? dos_path_of(buffer.data())
                                                               : std::optional<std::string>();
    if (dos) {
        return *dos;
    }
    // Outside every drive: the root of C, else of the first mapped letter, so that the
    // start-up drive is always one whose free space can be asked.
    const DriveMap& map = drive_map();
    const char letter = map.empty() || map.count('C') != 0 ? 'C' : map.begin()->first;
    return std::string(1, letter) + ":\\";
}

int64_t disk_free(int drive) {
    auto space = space_of_drive(drive);
    return space ? space->free_bytes : -1;
}

int64_t disk_size(int drive) {
    auto space = space_of_drive(drive);
    return space ? space->total_bytes : -1;
}

void set_disk_space_query(DiskSpaceQuery query) {
    disk_space_query() = std::move(query);
}

int make_directory(std::string_view dos_path) {
    // X:\BRIM itself is handled before any path conversion, since its own layer makes it.
    if (const auto letter = brim_dir_of(dos_path)) {
        return make_brim_dir(*letter);
    }
    std::string native = native_path(dos_path);
    if (native.empty()) {
        return io::path_not_found;
    }
    // The process's umask still narrows this mode.
    if (mkdir(native.c_str(), 0777) == 0) {
        return io::ok;
    }
    // An entry that exists already (EEXIST) falls to the default, together with missing permission
    // and a read-only file system.
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
        return io::path_not_found;
    case ENOSPC:
        return io::write_error;
    default:
        return io::access_denied;
    }
}

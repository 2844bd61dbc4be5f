#include "platform/brim_dir.h"

#include "platform/drives.h"
#include "platform/io_codes.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The limit applies to the escaped name. A shortened one has 220 + 2 + 16 = 238 bytes, which stays
// within it.
constexpr size_t longest_escaped_name = 240;
constexpr size_t kept_of_long_name = 220;

// A lone "/" is kept, since removing it would leave an empty path: "/var/c//" gives "/var/c" and
// "/" stays "/".
std::string drop_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::optional<std::string> cache_base() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // An unset, empty or relative value falls through to HOME, so the result never depends on the
    // current directory.
    if (xdg != nullptr && xdg[0] == '/') {
        return drop_trailing_slashes(xdg);
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        const std::string base = drop_trailing_slashes(home);
        return base == "/" ? "/.cache" : base + "/.cache";
    }
    return std::nullopt;
}

std::string on_drive_dir(const std::string& root) {
    return root == "/" ? "/BRIM" : root + "/BRIM";
}

// Both tests use the effective user. Making entries in a directory needs write and search
// permission together, and ownership is asked for as well, so a directory open to all but owned by
// another user is refused.
bool owned_and_writable(const std::string& path, const struct stat& st) {
    return st.st_uid == geteuid() &&
           faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Asks the open descriptor and not a path, so the answer holds for the directory in use even if
// its name is replaced meanwhile.
bool owned_by_user(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

// Opens, and with make first creates (mode 0700), each of names below the directory fd, which
// it takes and closes: never through a link, making only in directories the user owns (but for
// the first `named` names, the missing part of the cache directory that the user named, which
// may start in a directory of another owner such as /tmp), and each directory opened the
// user's. The last directory's descriptor, or −1 with errno set.
int descend(int fd, const std::vector<std::string>& names, bool make, size_t named = 0) {
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // Here fd is the parent of names[i]. At i == named it is the cache directory itself, the
        // first parent that has to be the user's before something is made in it.
        if (make && i >= named && !owned_by_user(fd)) {
            close(fd);
            errno = EACCES;
            return -1;
        }
        // EEXIST is no failure: the open and the ownership check below decide whether what stands
        // there may be used.
        if (make && mkdirat(fd, name.c_str(), 0700) != 0 && errno != EEXIST) {
            const int error = errno;
            close(fd);
            errno = error;
            return -1;
        }
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved before close, which may overwrite errno; the callers turn errno into their code.
        const int error = errno;
        close(fd);
        if (next < 0) {
            errno = error;
            return -1;
        }
        fd = next;
        if (!owned_by_user(fd)) {
            close(fd);
            errno = EACCES;
            return -1;
        }
    }
    return fd;
}

int open_per_user(const std::string& root, bool make, int& fd) {
    fd = -1;
    const auto base = cache_base();
    if (!base) {
        return io::path_not_found;
    }
    // The cache may be missing, and with it directories above it: the deepest that exists is
    // where the making starts.
    std::vector<std::string> names;
    std::string existing = *base;
    int start = open(existing.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Climbs one level per round and puts the name it leaves in front, so names stays in top-down
    // order. With a cache of /tmp/a/b and only /tmp present, it ends with existing "/tmp" and
    // names {"a", "b"}, so named is 2. Without make the first failure ends the search.
    while (start < 0 && errno == ENOENT && make && existing != "/") {
        const size_t slash = existing.rfind('/');
        names.insert(names.begin(), existing.substr(slash + 1));
        existing = slash == 0 ? "/" : existing.substr(0, slash);
        start = open(existing.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (start < 0) {
        // ENOTDIR means that something other than a directory is in the way, which counts as
        // denied and not as missing.
        return errno == ENOTDIR ? io::access_denied : io::code_of_errno(errno);
    }
    const size_t named = names.size();
    for (const char* name : {"brimview", "drives"}) {
        names.emplace_back(name);
    }
    names.push_back(escaped_root_name(root));
    names.emplace_back("BRIM");
    fd = descend(start, names, make, named);
    return fd < 0 ? (errno == ENOTDIR ? io::access_denied : io::code_of_errno(errno)) : io::ok;
}

std::mutex& refusals_lock() {
    static std::mutex lock;
    return lock;
}

std::map<char, std::string>& refusals() {
    static std::map<char, std::string> by_letter;
    return by_letter;
}

// What stands at the drive's own <root>/BRIM, looked at through a descriptor opened without
// following a link.
struct OnDriveBrim {
    std::string path;
    int fd = -1;  // the directory, when it is one and trusted
    int code = 3; // the I/O code of the open: 5 for a link, a file or an untrusted directory
    bool writable = false; // trusted, the user's own (or the user is root) and writable
    std::string refusal;   // "<path>: <reason>" when another user's or others may write it
};

OnDriveBrim look_at_on_drive(const std::string& root) {
    OnDriveBrim brim;
    brim.path = on_drive_dir(root);
    const int fd = open(brim.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        if ((error == ENOTDIR || error == ELOOP) && lstat(brim.path.c_str(), &st) == 0) {
            // A link or a file stands where the directory should be.
            brim.code = io::access_denied;
            if (st.st_uid != geteuid() && st.st_uid != 0) {
                brim.refusal = brim.path + ": " +
                               (S_ISLNK(st.st_mode) ? "a symbolic link" : "something else") +
                               " of another user (uid " + std::to_string(st.st_uid) +
                               ") stands there";
            }
        } else {
            brim.code = io::code_of_errno(error);
        }
        return brim;
    }
    struct stat st {};
    const std::string reason =
        fstat(fd, &st) != 0 ? std::string("it cannot be looked at") : brim_distrust(st);
    if (!reason.empty()) {
        close(fd);
        brim.code = io::access_denied;
        brim.refusal = brim.path + ": " + reason;
        return brim;
    }
    brim.fd = fd;
    brim.code = io::ok;
    brim.writable = (st.st_uid == geteuid() || geteuid() == 0) &&
                    faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) == 0;
    return brim;
}

// The letters whose tree file the user asked for on the drive, one bit each (A is bit 0).
std::atomic<uint32_t>& asked_on_drive() {
    static std::atomic<uint32_t> letters{0};
    return letters;
}

uint32_t letter_bit(char letter) {
    const int upper = std::toupper(static_cast<unsigned char>(letter));
    return upper >= 'A' && upper <= 'Z' ? uint32_t{1} << (upper - 'A') : 0;
}

// Where writing goes for the drive: on it (with the trusted BRIM's descriptor in brim.fd when
// there is one) or not; the refusal noted either way.
bool decide_on_drive(char letter, const std::string& root, OnDriveBrim& brim) {
    brim = look_at_on_drive(root);
    note_brim_refusal(letter, brim.refusal);
    if (brim.writable) {
        return true;
    }
    if (brim.fd >= 0) {
        close(brim.fd);
        brim.fd = -1;
        brim.code = io::access_denied;
    }
    if (!brim.refusal.empty()) {
        return false;
    }
    // A root that is gone has nowhere to redirect from: its BRIM fails to be made, as it did.
    struct stat st {};
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return true;
    }
    // Without a BRIM of its own the drive gets one only when the user asks for it.
    return tree_file_on_drive_asked(letter) && owned_and_writable(root, st);
}

} // namespace

std::string escaped_root_name(std::string_view root) {
    std::string name;
    for (char c : root) {
        // Escaping '%' too keeps names distinct, and leaves each '%' followed by a '2', so "%%"
        // can mark a shortened name. "/a%b" becomes "%2Fa%25b".
        if (c == '%') {
            name += "%25";
        } else if (c == '/') {
            name += "%2F";
        } else {
            name += c;
        }
    }
    if (name.size() > longest_escaped_name) {
        uint64_t hash = 14695981039346656037ull; // FNV-1a
        for (char c : root) {
            // The hash runs over the unescaped root in full, so long roots that share their first
            // 220 escaped bytes still get different endings, barring a collision.
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        static const char digits[] = "0123456789abcdef";
        name.resize(kept_of_long_name);
        name += "%%";
        // Shifts 60, 56, ... 0 give 16 digits, the highest first, with leading zeros kept.
        for (int shift = 60; shift >= 0; shift -= 4) {
            name += digits[(hash >> shift) & 0xF];
        }
    }
    return name;
}

std::string per_user_brim_dir(const std::string& root) {
    const auto base = cache_base();
    return base ? *base + "/brimview/drives/" + escaped_root_name(root) + "/BRIM" : std::string();
}

std::string brim_distrust(const struct stat& st) {
    if (st.st_uid != geteuid() && st.st_uid != 0) {
        return "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("others may write it (mode ") + mode + ")";
    }
    return {};
}

std::string brim_refusal(char letter) {
    const std::lock_guard<std::mutex> hold(refusals_lock());
    const auto found = refusals().find(static_cast<char>(std::toupper(letter)));
    return found != refusals().end() ? found->second : std::string();
}

void note_brim_refusal(char letter, std::string refusal) {
    const std::lock_guard<std::mutex> hold(refusals_lock());
    const char upper = static_cast<char>(std::toupper(letter));
    if (refusal.empty()) {
        refusals().erase(upper);
    } else {
        refusals()[upper] = std::move(refusal);
    }
}

void ask_tree_file_on_drive(char letter, bool asked) {
    const uint32_t bit = letter_bit(letter);
    if (asked) {
        asked_on_drive().fetch_or(bit);
    } else {
        asked_on_drive().fetch_and(~bit);
    }
}

bool tree_file_on_drive_asked_by_environment() {
    const char* all = std::getenv("BRIMVIEW_TREE_ON_DRIVE");
    return all != nullptr && std::string_view(all) == "1";
}

bool tree_file_on_drive_asked(char letter) {
    if (tree_file_on_drive_asked_by_environment()) {
        return true;
    }
    const uint32_t bit = letter_bit(letter);
    return bit != 0 && (asked_on_drive().load() & bit) != 0;
}

bool brim_is_on_drive(char letter) {
    const auto root = drive_root(letter);
    if (!root) {
        return true;
    }
    OnDriveBrim brim;
    const bool on_drive = decide_on_drive(letter, *root, brim);
    if (brim.fd >= 0) {
        close(brim.fd);
    }
    return on_drive;
}

std::string brim_dir_for_writing(char letter) {
    const auto root = drive_root(letter);
    if (!root) {
        return {};
    }
    return brim_is_on_drive(letter) ? on_drive_dir(*root) : per_user_brim_dir(*root);
}

std::optional<BrimFile> brim_file_of(std::string_view dos) {
    // "C:\BRIM\" is 8 characters, so 9 demands a name of at least one. The length test comes first
    // because the indexes after it rely on it.
    if (dos.size() < 9 || !std::isalpha(static_cast<unsigned char>(dos[0])) ||
        dos.substr(1, 2) != ":\\" || dos[7] != '\\') {
        return std::nullopt;
    }
    for (size_t i = 0; i < 4; ++i) {
        if (std::toupper(static_cast<unsigned char>(dos[3 + i])) != "BRIM"[i]) {
            return std::nullopt;
        }
    }
    const std::string_view name = dos.substr(8);
    // A second backslash means a file deeper down, so "C:\BRIM\A\B" gives nothing.
    if (name.find('\\') != std::string_view::npos) {
        return std::nullopt;
    }
    return BrimFile{static_cast<char>(std::toupper(static_cast<unsigned char>(dos[0]))),
                    std::string(name)};
}

std::optional<char> brim_dir_of(std::string_view dos) {
    if (dos.size() == 8 && dos.back() == '\\') {
        dos.remove_suffix(1);
    }
    if (dos.size() != 7) {
        return std::nullopt;
    }
    // Adding a one-letter file name brings the 7 characters to the 9 that brim_file_of needs, so
    // both share one check of letter and BRIM.
    const auto file = brim_file_of(std::string(dos) + "\\x");
    return file ? std::optional<char>(file->letter) : std::nullopt;
}

int open_brim_dir_for_writing(char letter, int& fd) {
    fd = -1;
    const auto root = drive_root(letter);
    if (!root) {
        return io::path_not_found;
    }
    OnDriveBrim brim;
    if (!decide_on_drive(letter, *root, brim)) {
        return open_per_user(*root, false, fd);
    }
    // The directory written in is the one whose descriptor was judged.
    fd = brim.fd;
    return brim.code;
}

BrimReadDirs open_brim_dirs_for_reading(char letter) {
    BrimReadDirs dirs;
    if (const auto root = drive_root(letter)) {
        OnDriveBrim brim = look_at_on_drive(*root);
        dirs.on_drive_fd = brim.fd;
        dirs.on_drive_code = brim.code;
        dirs.on_drive_path = brim.path;
        dirs.on_drive_refusal = brim.refusal;
        dirs.per_user_code = open_per_user(*root, false, dirs.per_user_fd);
    }
    return dirs;
}

int make_brim_dir(char letter) {
    const auto root = drive_root(letter);
    if (!root) {
        return io::path_not_found;
    }
    const auto make_per_user = [&] {
        int fd = -1;
        const int code = open_per_user(*root, true, fd);
        if (fd >= 0) {
            close(fd);
        }
        return code;
    };
    if (!brim_is_on_drive(letter)) {
        return make_per_user();
    }
    if (mkdir(on_drive_dir(*root).c_str(), 0700) == 0) {
        return io::ok;
    }
    const int error = errno;
    if (error == EEXIST && !brim_is_on_drive(letter)) {
        return make_per_user(); // another user's BRIM appeared there meanwhile
    }
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return io::path_not_found;
    case ENOSPC:
        return io::write_error;
    default:
        return io::access_denied;
    }
}

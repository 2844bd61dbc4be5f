/*
 * Moves a directory of a drive into a trash on the same file system, so that a single rename does
 * it and nothing is copied. move_to_trash first refuses what must stay, then walks from the
 * drive's root to the directory through open descriptors, picks a trash with trash_for, writes the
 * info file and renames last. The helpers report failure through errno, which the callers put into
 * the message, so errno has to survive until then.
 */
#include "platform/trash.h"

#include "platform/brim_dir.h"
#include "platform/drive_place.h"
#include "platform/drives.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True when the names of inner begin with all the names of outer (outer holds inner or is it).
bool holds(const std::vector<std::string>& outer, const std::vector<std::string>& inner) {
    // Compares whole names, not characters: {A} holds {A, B} but not {AB}, which a test on the
    // path text would confuse. An empty outer holds everything.
    return outer.size() <= inner.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

// Owns one descriptor and closes it when destroyed or reset; -1 stands for none. It can be moved
// but not copied, since two owners would close the same number twice.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept {
        // Without this test, assigning an object to itself would close its descriptor and then
        // lose it.
        if (this != &other) {
            reset(other.fd_);
            other.fd_ = -1;
        }
        return *this;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = fd;
    }
    int get() const { return fd_; }
    // Hands the descriptor to the caller, who must close it.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    bool ok() const { return fd_ >= 0; }

  private:
    int fd_;
};

int open_dir_at(int dir_fd, const std::string& name) {
    return openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The mount the descriptor lies on, where the system tells it; 0 when it does not.
uint64_t mount_id(int fd) {
#ifdef STATX_MNT_ID
    struct statx sx {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID) != 0) {
        return sx.stx_mnt_id;
    }
#else
    (void)fd;
#endif
    // With 0 for both of two directories the ids compare equal, and the device number alone
    // decides.
    return 0;
}

// Opens (making it 0700 when missing) the directory name in dir_fd, which must be a real
// directory of the user's own.
int own_directory(int dir_fd, const std::string& name) {
    // An existing entry is no failure here; the open and the owner test below decide whether it
    // will do.
    if (mkdirat(dir_fd, name.c_str(), 0700) != 0 && errno != EEXIST) {
        return -1;
    }
    const int fd = open_dir_at(dir_fd, name);
    struct stat st {};
    if (fd >= 0 && (fstat(fd, &st) != 0 || st.st_uid != geteuid())) {
        close(fd);
        // A wrong owner sets no error by itself, so one is supplied for the caller's message.
        errno = EACCES;
        return -1;
    }
    return fd;
}

// Opens the path from "/" one directory at a time, making the missing ones 0700.
int make_path(const std::vector<std::string>& names) {
    Fd fd(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const std::string& name : names) {
        if (!fd.ok()) {
            return -1;
        }
        int next = open_dir_at(fd.get(), name);
        // Only a missing name is created. Any other failure puts -1 into fd, and the next turn or
        // the final release passes it on.
        if (next < 0 && errno == ENOENT) {
            next = own_directory(fd.get(), name);
        }
        fd.reset(next);
    }
    return fd.release();
}

// A trash directory with its files/ and info/ open, and what its info files' Path is relative
// to ("" for absolute paths).
struct TrashDirs {
    std::string path;
    Fd files;
    Fd info;
    std::string relative_to;
};

bool open_parts(TrashDirs& trash, int trash_fd) {
    trash.files.reset(own_directory(trash_fd, "files"));
    trash.info.reset(own_directory(trash_fd, "info"));
    return trash.files.ok() && trash.info.ok();
}

// The device of the path, or of its nearest existing ancestor.
std::optional<dev_t> device_of(std::vector<std::string> names) {
    while (true) {
        struct stat st {};
        if (stat(path_of_names(names, names.size()).c_str(), &st) == 0) {
            return st.st_dev;
        }
        if (names.empty()) {
            return std::nullopt;
        }
        names.pop_back();
    }
}

// The trash for a directory of device `device` whose path is `names`.
std::optional<TrashDirs> trash_for(const std::vector<std::string>& names, dev_t device,
                                   std::string& why) {
    TrashDirs trash;
    const std::vector<std::string> home = path_names(home_trash_path());
    // An empty result of device_of equals no device, so the home trash is then passed over.
    if (device_of(home) == device) {
        Fd fd(make_path(home));
        if (!fd.ok() || !open_parts(trash, fd.get())) {
            why = "cannot make the trash " + home_trash_path() + ": " + std::strerror(errno);
            return std::nullopt;
        }
        trash.path = home_trash_path();
        return trash;
    }
    // The top of the directory's own file system.
    size_t top = names.size();
    // Climbs while the parent is still on the device. For /mnt/c/A/B with a file system mounted at
    // /mnt/c, top goes from 4 to 3 to 2 and stops because /mnt is on another device, which gives
    // /mnt/c.
    while (top > 0) {
        struct stat st {};
        if (stat(path_of_names(names, top - 1).c_str(), &st) != 0 || st.st_dev != device) {
            break;
        }
        --top;
    }
    const std::string top_path = path_of_names(names, top);
    Fd top_fd(open(top_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::string uid = std::to_string(geteuid());
    if (top_fd.ok()) {
        struct stat shared {};
        Fd shared_fd(open_dir_at(top_fd.get(), ".Trash"));
        // The shared directory is used only with its sticky bit set, which keeps users from
        // renaming or removing each other's entries. If it does not serve, the user's own
        // directory is tried next.
        if (shared_fd.ok() && fstat(shared_fd.get(), &shared) == 0 &&
            (shared.st_mode & S_ISVTX) != 0) {
            Fd mine(own_directory(shared_fd.get(), uid));
            if (mine.ok() && open_parts(trash, mine.get())) {
                trash.path = top_path + (top_path == "/" ? "" : "/") + ".Trash/" + uid;
                trash.relative_to = top_path;
                return trash;
            }
        }
        Fd mine(own_directory(top_fd.get(), ".Trash-" + uid));
        if (mine.ok() && open_parts(trash, mine.get())) {
            trash.path = top_path + (top_path == "/" ? "" : "/") + ".Trash-" + uid;
            trash.relative_to = top_path;
            return trash;
        }
    }
    why = "no trash on the file system of " + path_of_names(names, names.size()) + " (" + top_path +
          "): " + std::strerror(errno);
    return std::nullopt;
}

// The path as a trash info file writes it: every byte but the unreserved ones and '/'
// percent-encoded.
std::string encoded(std::string_view path) {
    std::string out;
    for (const char c : path) {
        // Without the cast, a byte above 127 could be negative, which isalnum does not accept and
        // %02X would print with too many digits. A space becomes %20.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) != 0 || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", u);
            out += hex;
        }
    }
    return out;
}

// Gives local time without a zone, in the form 2001-02-03T04:05:06.
std::string deletion_date() {
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Writes a new info file for the name (or name.2, name.3, ... when taken) and gives the name
// chosen; empty, with errno set, when none can be written.
std::string write_info(TrashDirs& trash, const std::string& name, const std::string& path) {
    std::string body = "[Trash Info]\nPath=";
    std::string shown = path;
    // Makes the path relative to the top directory: /mnt/c/A/B under /mnt/c becomes A/B. For "/"
    // only the one slash is cut, since removing size + 1 characters would take the first letter
    // too.
    if (!trash.relative_to.empty() && trash.relative_to != "/") {
        shown = path.substr(trash.relative_to.size() + 1);
    } else if (trash.relative_to == "/") {
        shown = path.substr(1);
    }
    body += encoded(shown) + "\nDeletionDate=" + deletion_date() + "\n";
    for (int k = 1; k < 10000; ++k) {
        const std::string chosen = k == 1 ? name : name + "." + std::to_string(k);
        struct stat st {};
        // files/ is checked as well as info/, because an entry may lie there without an info file.
        if (fstatat(trash.files.get(), chosen.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            continue;
        }
        const std::string info = chosen + ".trashinfo";
        const int fd = openat(trash.info.get(), info.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return "";
        }
        // A short write counts as a failure. The fsync puts the information on the disk before the
        // directory is moved.
        const bool written =
            write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size()) &&
            fsync(fd) == 0;
        // Kept because close and unlinkat may change errno before the caller reads it.
        const int error = errno;
        close(fd);
        if (!written) {
            unlinkat(trash.info.get(), info.c_str(), 0);
            errno = error;
            return "";
        }
        return chosen;
    }
    // Every name up to name.9999 was taken; the caller's message needs a reason.
    errno = EEXIST;
    return "";
}

TrashOutcome refused(const std::string& message) {
    TrashOutcome outcome;
    outcome.message = message;
    return outcome;
}

} // namespace

std::string home_trash_path() {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored in favour of HOME.
    if (data_home != nullptr && data_home[0] == '/') {
        return std::string(data_home) + "/Trash";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share/Trash";
}

// Each refusal returns before the rename, so the directory is still in its place and the message
// says why.
TrashOutcome move_to_trash(char letter, const std::string& native,
                           const std::vector<std::string>& kept) {
    std::string error;
    const std::optional<DrivePlace> place = place_on_drive(letter, native, error);
    if (!place) {
        return refused(error);
    }
    const std::vector<std::string>& below = place->names;
    // path_of_names starts with a slash, which substr(1) removes, so a root of "/" does not give
    // "//A".
    const std::string path = place->root + (place->root == "/" ? "" : "/") +
                             path_of_names(below, below.size()).substr(1);
    if (below.empty()) {
        return refused(path + ": the drive's root is never moved to the trash");
    }
    // What must stay: compared as places on the drive, so that a root named through a link
    // and the same root by its real path agree.
    const auto holds_place = [&](const std::string& other) {
        std::string off_drive;
        const std::optional<DrivePlace> kept_place = place_on_drive(letter, other, off_drive);
        return kept_place && holds(below, kept_place->names);
    };
    for (const std::string& brim : {place->root + "/BRIM", brim_dir_for_writing(letter)}) {
        if (holds_place(brim)) {
            return refused(path + ": holds the tree files' directory " + brim);
        }
    }
    for (const std::string& other : kept) {
        if (holds_place(other)) {
            return refused(path + ": holds " + other);
        }
    }
    std::string off_drive;
    const std::optional<DrivePlace> trash_place =
        place_on_drive(letter, home_trash_path(), off_drive);
    // Tested both ways: a directory cannot be moved into itself, and what lies in the trash
    // already is not trashed again.
    if (trash_place && (holds(below, trash_place->names) || holds(trash_place->names, below))) {
        return refused(path + ": holds the trash or lies in it");
    }
    const std::string& root = place->root;
    std::vector<std::string> names = path_names(root);
    const size_t root_count = names.size();
    names.insert(names.end(), below.begin(), below.end());

    // From the root down without following a link; every level on the root's file system.
    Fd parent(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.ok()) {
        return refused(root + ": " + std::strerror(errno));
    }
    struct stat root_st {};
    fstat(parent.get(), &root_st);
    uint64_t parent_mount = mount_id(parent.get());
    // Starts behind the root's own names. With root /mnt/c and A/B below it, i runs over 2 and 3,
    // and parent ends as the open directory /mnt/c/A, from which the rename takes B.
    for (size_t i = root_count; i < names.size(); ++i) {
        const std::string shown = path_of_names(names, i + 1);
        struct stat st {};
        if (fstatat(parent.get(), names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return refused(shown + ": " + std::strerror(errno));
        }
        if (S_ISLNK(st.st_mode)) {
            return refused(shown + ": a symbolic link (never followed)");
        }
        if (!S_ISDIR(st.st_mode)) {
            return refused(shown + ": not a directory");
        }
        Fd child(open_dir_at(parent.get(), names[i]));
        if (!child.ok()) {
            return refused(shown + ": " + std::strerror(errno));
        }
        const uint64_t child_mount = mount_id(child.get());
        // A bind mount can show the same device number as its parent, so the mount ids are
        // compared too.
        if (st.st_dev != root_st.st_dev || child_mount != parent_mount) {
            return refused(shown + ": a mount point (another file system)");
        }
        // The last directory does not become parent, because the rename needs the directory that
        // holds it.
        if (i + 1 < names.size()) {
            parent = std::move(child);
            parent_mount = child_mount;
        }
    }

    std::string why;
    std::optional<TrashDirs> trash = trash_for(names, root_st.st_dev, why);
    if (!trash) {
        return refused(path + ": " + why);
    }
    const std::string chosen = write_info(*trash, names.back(), path);
    if (chosen.empty()) {
        return refused(path + ": cannot write its trash information in " + trash->path +
                       "/info: " + std::strerror(errno));
    }
    // RENAME_NOREPLACE makes the rename fail if the chosen name has appeared in files/ since
    // write_info looked.
    if (renameat2(parent.get(), names.back().c_str(), trash->files.get(), chosen.c_str(),
                  RENAME_NOREPLACE) != 0) {
        const int error = errno;
        // Takes back the info file, which would otherwise describe an entry that never arrived;
        // errno was saved above for the message.
        unlinkat(trash->info.get(), (chosen + ".trashinfo").c_str(), 0);
        return refused(path + ": cannot be moved to the trash " + trash->path + ": " +
                       std::strerror(error));
    }
    TrashOutcome outcome;
    outcome.moved = true;
    outcome.trashed_path = trash->path + "/files/" + chosen;
    outcome.info_path = trash->path + "/info/" + chosen + ".trashinfo";
    return outcome;
}

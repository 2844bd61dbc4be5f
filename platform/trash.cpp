#include "platform/trash.h"

#include "platform/brim_dir.h"
#include "platform/drive_place.h"
#include "platform/drives.h"

#include <algorithm>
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

// A directory entry by what it is, not by its name.
struct Inode {
    dev_t device = 0;
    ino_t number = 0;
    bool operator==(const Inode&) const = default;
};

Inode inode_of(const struct stat& st) {
    return Inode{st.st_dev, st.st_ino};
}

bool contains(const std::vector<Inode>& chain, const Inode& inode) {
    return std::find(chain.begin(), chain.end(), inode) != chain.end();
}

// The open directory and every directory above it up to "/" (which is its own parent), by
// following ".." (never a link): the directory first.
std::vector<Inode> chain_up(int dir_fd) {
    std::vector<Inode> chain;
    Fd current(fcntl(dir_fd, F_DUPFD_CLOEXEC, 0));
    constexpr int deepest = 4096;
    for (int depth = 0; depth < deepest && current.ok(); ++depth) {
        struct stat st {};
        if (fstat(current.get(), &st) != 0) {
            break;
        }
        const Inode here = inode_of(st);
        if (!chain.empty() && chain.back() == here) {
            break;
        }
        chain.push_back(here);
        current.reset(openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    return chain;
}

// The directory above path as named ("." for a bare name, "/" for "/").
std::string directory_of(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a place that must stay really is: the directories that hold it, by device and inode,
// the place's own directory first (a directory itself, or the directory of a file; links
// followed, as the place is named by the user's own settings). exact is false when the place
// does not exist yet: the chain is then that of its nearest existing directory, which holds
// where it will be made.
struct Holders {
    std::vector<Inode> chain;
    bool exact = false;
};

Holders holders_of(const std::string& place) {
    Holders holders;
    if (place.empty()) {
        return holders;
    }
    holders.exact = true;
    std::string at = place;
    while (true) {
        if (char* real = realpath(at.c_str(), nullptr)) {
            const std::string real_path = real;
            std::free(real);
            Fd fd(open(real_path.c_str(), O_PATH | O_CLOEXEC));
            struct stat st {};
            if (fd.ok() && fstat(fd.get(), &st) == 0 && !S_ISDIR(st.st_mode)) {
                fd.reset(open(directory_of(real_path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            }
            if (fd.ok()) {
                holders.chain = chain_up(fd.get());
            }
            return holders;
        }
        const std::string above = directory_of(at);
        if (above == at) {
            return holders;
        }
        at = above;
        holders.exact = false;
    }
}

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

// Opens the directories below dir_fd one at a time, making the missing ones 0700.
int make_below(Fd fd, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (!fd.ok()) {
            return -1;
        }
        int next = open_dir_at(fd.get(), name);
        if (next < 0 && errno == ENOENT) {
            next = own_directory(fd.get(), name);
        }
        fd.reset(next);
    }
    return fd.release();
}

// Opens the home trash, making what it lacks. The data home ($XDG_DATA_HOME, or the home
// directory for ~/.local/share) is taken as the user names it when it exists (a home is often
// reached through a link); below it, and from "/" when it is missing, no link is followed.
int open_home_trash() {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    std::vector<std::string> below = {"Trash"};
    if (data_home != nullptr && data_home[0] == '/') {
        base = data_home;
    } else if (home != nullptr && home[0] == '/') {
        base = home;
        below = {".local", "share", "Trash"};
    }
    Fd base_fd(base.empty() ? -1 : open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (base_fd.ok()) {
        return make_below(std::move(base_fd), below);
    }
    return make_below(Fd(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
                      path_names(home_trash_path()));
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
    if (device_of(home) == device) {
        Fd fd(open_home_trash());
        if (!fd.ok() || !open_parts(trash, fd.get())) {
            why = "cannot make the trash " + home_trash_path() + ": " + std::strerror(errno);
            return std::nullopt;
        }
        trash.path = home_trash_path();
        return trash;
    }
    // The top of the directory's own file system.
    size_t top = names.size();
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

TrashOutcome move_to_trash(char letter, const std::string& native,
                           const std::vector<std::string>& kept) {
    std::string error;
    const std::optional<DrivePlace> place = place_on_drive(letter, native, error);
    if (!place) {
        return refused(error);
    }
    const std::vector<std::string>& below = place->names;
    const std::string path = place->root + (place->root == "/" ? "" : "/") +
                             path_of_names(below, below.size()).substr(1);
    if (below.empty()) {
        return refused(path + ": the drive's root is never moved to the trash");
    }
    // What must stay: the place, what it is, and whether what lies in it stays too.
    struct Staying {
        std::string place;
        std::string what;
        bool inside_too = false;
    };
    std::vector<Staying> staying = {{place->root + "/BRIM", "the tree files' directory"},
                                    {brim_dir_for_writing(letter), "the tree files' directory"}};
    for (const std::string& database : kept) {
        staying.push_back({database, "the scan database"});
    }
    // Every drive's per-user tree files lie in one directory (brimview/drives in the cache).
    if (const std::string per_user = per_user_brim_dir("/"); !per_user.empty()) {
        staying.push_back(
            {directory_of(directory_of(per_user)), "the per-user tree files' directories", true});
    }
    staying.push_back({home_trash_path(), "the trash", true});
    const auto refusal = [&](const auto& holds_it, const auto& lies_in_it) {
        for (const Staying& k : staying) {
            if (holds_it(k.place)) {
                return path + ": holds " + k.what + " " + k.place;
            }
            if (k.inside_too && lies_in_it(k.place)) {
                return path + ": lies in " + k.what + " " + k.place;
            }
        }
        return std::string();
    };
    // First by their names as places on the drive (so that a root named through a link and the
    // same root by its real path agree, and a place not made yet counts)...
    const auto names_of = [&](const std::string& other) {
        std::string off_drive;
        return place_on_drive(letter, other, off_drive);
    };
    if (const std::string why = refusal(
            [&](const std::string& other) {
                const std::optional<DrivePlace> kept_place = names_of(other);
                return kept_place && holds(below, kept_place->names);
            },
            [&](const std::string& other) {
                const std::optional<DrivePlace> kept_place = names_of(other);
                return kept_place && holds(kept_place->names, below);
            });
        !why.empty()) {
        return refused(why);
    }
    const std::string& root = place->root;
    std::vector<std::string> names = path_names(root);
    const size_t root_count = names.size();
    names.insert(names.end(), below.begin(), below.end());

    // From the root down without following a link; every level on the root's file system. The
    // directory is then what its descriptor shows, and only that directory is moved.
    Fd parent(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.ok()) {
        return refused(root + ": " + std::strerror(errno));
    }
    struct stat root_st {};
    fstat(parent.get(), &root_st);
    uint64_t parent_mount = mount_id(parent.get());
    Fd directory;
    struct stat checked {};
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
            const int open_error = errno;
            return refused(shown + (open_error == ELOOP || open_error == ENOTDIR
                                        ? ": replaced while it was checked"
                                        : ": " + std::string(std::strerror(open_error))));
        }
        struct stat opened {};
        if (fstat(child.get(), &opened) != 0 || inode_of(opened) != inode_of(st)) {
            return refused(shown + ": replaced while it was checked");
        }
        const uint64_t child_mount = mount_id(child.get());
        if (opened.st_dev != root_st.st_dev || child_mount != parent_mount) {
            return refused(shown + ": a mount point (another file system)");
        }
        if (i + 1 < names.size()) {
            parent = std::move(child);
            parent_mount = child_mount;
        } else {
            directory = std::move(child);
            checked = opened;
        }
    }
    const std::string& name = names.back();
    const Inode self = inode_of(checked);

    // ...then by device and inode, whatever names lead to them: the place itself, every
    // directory above it, and the places that must stay.
    const std::vector<Inode> up = chain_up(directory.get());
    if (const std::string why = refusal(
            [&](const std::string& other) { return contains(holders_of(other).chain, self); },
            [&](const std::string& other) {
                const Holders holders = holders_of(other);
                return holders.exact && !holders.chain.empty() &&
                       contains(up, holders.chain.front());
            });
        !why.empty()) {
        return refused(why);
    }

    std::string why;
    std::optional<TrashDirs> trash = trash_for(names, root_st.st_dev, why);
    if (!trash) {
        return refused(path + ": " + why);
    }
    const std::vector<Inode> trash_up = chain_up(trash->files.get());
    if (contains(trash_up, self)) {
        return refused(path + ": holds the trash " + trash->path);
    }
    if (trash_up.size() > 1 && contains(up, trash_up[1])) {
        return refused(path + ": lies in the trash " + trash->path);
    }
    const std::string chosen = write_info(*trash, name, path);
    if (chosen.empty()) {
        return refused(path + ": cannot write its trash information in " + trash->path +
                       "/info: " + std::strerror(errno));
    }
    const std::string info = chosen + ".trashinfo";
    // The name is moved, so what it holds is looked at again just before, and what was moved
    // just after: something else put there in between (a link, another directory) goes back.
    const auto holds_checked = [&](int dir_fd, const std::string& entry) {
        struct stat now {};
        return fstatat(dir_fd, entry.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
               inode_of(now) == self;
    };
    if (!holds_checked(parent.get(), name)) {
        unlinkat(trash->info.get(), info.c_str(), 0);
        return refused(path + ": replaced while it was being moved to the trash; nothing moved");
    }
    if (renameat2(parent.get(), name.c_str(), trash->files.get(), chosen.c_str(),
                  RENAME_NOREPLACE) != 0) {
        const int rename_error = errno;
        unlinkat(trash->info.get(), info.c_str(), 0);
        return refused(path + ": cannot be moved to the trash " + trash->path + ": " +
                       std::strerror(rename_error));
    }
    if (!holds_checked(trash->files.get(), chosen)) {
        const std::string taken = trash->path + "/files/" + chosen;
        if (renameat2(trash->files.get(), chosen.c_str(), parent.get(), name.c_str(),
                      RENAME_NOREPLACE) != 0) {
            return refused(path +
                           ": replaced while it was being moved to the trash; what took "
                           "its place is left in the trash as " +
                           taken + " (" + std::strerror(errno) + ")");
        }
        unlinkat(trash->info.get(), info.c_str(), 0);
        return refused(path + ": replaced while it was being moved to the trash; what took its "
                              "place was put back and nothing moved");
    }
    TrashOutcome outcome;
    outcome.moved = true;
    outcome.trashed_path = trash->path + "/files/" + chosen;
    outcome.info_path = trash->path + "/info/" + info;
    return outcome;
}

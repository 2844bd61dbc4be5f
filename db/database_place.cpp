/*
 * Walks a database path from the root one name at a time and returns a path without links, or an
 * error that says what was refused. Each directory is opened relative to the one before it and
 * judged by owner and mode, while a link puts the names of its target in front of those still
 * pending, so they go through the same tests. The directory reached at the end stays open, and the
 * database file and its side files are looked up, and if wanted made, relative to that descriptor.
 */
#include "db/database_place.h"

#include "platform/path_names.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A descriptor closed when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    // The source gives up its number, so a vector that grows and moves its elements does not close
    // a descriptor still in use.
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

// Root and the user: the only owners whose links and directories the database may rely on.
bool trusted_owner(uid_t owner) {
    return owner == geteuid() || owner == 0;
}

std::string mode_text(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string kind_of(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "an unknown kind of file";
}

std::string path_of(const std::vector<std::string>& names) {
    std::string path;
    for (const std::string& name : names) {
        path += '/' + name;
    }
    return path.empty() ? "/" : path;
}

std::string child_of(const std::vector<std::string>& names, const std::string& name) {
    return (names.empty() ? "" : path_of(names)) + '/' + name;
}

// Why a directory on the way may not hold the database: empty when it may.
std::string directory_fault(const struct stat& st) {
    if (!trusted_owner(st.st_uid)) {
        return "belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    }
    // 022 is write for group and others: 0755 passes, 0775 is refused, and 1777 passes because of
    // its sticky bit.
    if ((st.st_mode & 022) != 0 && (st.st_mode & S_ISVTX) == 0) {
        return "may be written by others and is not sticky (mode " + mode_text(st.st_mode) + ")";
    }
    return {};
}

// Why an existing file of the database may not be used: empty when it may. reachable: others
// can get at the files of the database's directory.
std::string file_fault(const struct stat& st, bool reachable) {
    if (S_ISLNK(st.st_mode)) {
        return "is a symbolic link";
    }
    if (!S_ISREG(st.st_mode)) {
        return "is not a regular file (" + kind_of(st.st_mode) + ")";
    }
    // Root is no exception here, unlike for directories: a file of uid 0 is refused unless the
    // process runs as root.
    if (st.st_uid != geteuid()) {
        return "belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    }
    // A file of mode 0640 is refused when others can reach it and accepted inside a 0700 directory
    // of the user.
    if (reachable && (st.st_mode & 077) != 0) {
        return "may be read or written by others (mode " + mode_text(st.st_mode) + ")";
    }
    return {};
}

std::deque<std::string> names_of(const std::string& path) {
    const std::vector<std::string> names = path_names(path);
    return {names.begin(), names.end()};
}

} // namespace

std::string checked_database_path(const std::string& given, bool make_missing, std::string& error) {
    // "<given>: <name> <why>", or "<given> <why>" when the name at fault is the one given.
    const auto refuse = [&](const std::string& name, const std::string& why) {
        // For x.db this gives "x.db is a symbolic link" for the file itself and "x.db: x.db-wal is
        // a symbolic link" for a side file.
        error = name == given ? given + " " + why : given + ": " + name + " " + why;
        return std::string();
    };
    std::string path = given;
    if (!path.starts_with('/')) {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr) {
            error = given + ": " + std::strerror(errno);
            return {};
        }
        path = std::string(cwd) + '/' + path;
    }
    std::deque<std::string> pending = names_of(path);
    if (pending.empty() || pending.back() == "..") {
        error = given + ": not the name of a file";
        return {};
    }
    const std::string name = pending.back();
    pending.pop_back();

    // The directories reached, each open as the name was checked, and their names.
    std::vector<Descriptor> opened;
    // opened and stats hold one entry more than names, the root's, and all three must grow and
    // shrink together.
    std::vector<std::string> names;
    std::vector<struct stat> stats;
    const auto open_root = [&] {
        opened.clear();
        names.clear();
        stats.clear();
        opened.emplace_back(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        fstat(opened.back().get(), &st);
        stats.push_back(st);
    };
    open_root();
    if (const std::string fault = directory_fault(stats.back()); !fault.empty()) {
        return refuse("/", fault);
    }
    int links = 0;
    while (!pending.empty()) {
        const std::string part = pending.front();
        pending.pop_front();
        if (part == "..") {
            // A step up goes back to a directory opened and checked earlier; at the root it stays
            // there.
            if (opened.size() > 1) {
                opened.pop_back();
                names.pop_back();
                stats.pop_back();
            }
            continue;
        }
        const std::string shown = child_of(names, part);
        const int parent = opened.back().get();
        struct stat st {};
        if (fstatat(parent, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                error = given + ": " + shown + ": " + std::strerror(errno);
                return {};
            }
            if (!make_missing) {
                error = given + ": " + std::strerror(ENOENT);
                return {};
            }
            // EEXIST means someone made the name since the look above; whatever is there now is
            // read again and judged like any other entry.
            if (mkdirat(parent, part.c_str(), 0700) != 0 && errno != EEXIST) {
                error = given + ": cannot make " + shown + ": " + std::strerror(errno);
                return {};
            }
            if (fstatat(parent, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                error = given + ": " + shown + ": " + std::strerror(errno);
                return {};
            }
        }
        if (S_ISLNK(st.st_mode)) {
            // What is left on the way after it: nothing when it is the database's directory.
            if (pending.empty()) {
                error = given + ": its directory " + shown + " is a symbolic link";
                return {};
            }
            // For /a/b/x.db pending holds only b while a is handled, so a link at a is refused
            // here and one at b just above.
            if (pending.size() == 1) {
                return refuse(shown, "is a symbolic link one level above the database's directory");
            }
            // The sticky bit does not help here: a link in a 1777 directory is refused even when
            // it is the user's own.
            if (!trusted_owner(st.st_uid) || (stats.back().st_mode & 022) != 0) {
                return refuse(shown, "is a symbolic link that others could have made or changed");
            }
            char target[PATH_MAX];
            // readlinkat adds no terminating zero, so the length it returns is used. The count
            // stops links that lead in a circle: the 41st fails with ELOOP.
            const ssize_t size = readlinkat(parent, part.c_str(), target, sizeof target - 1);
            if (size < 0 || ++links > 40) {
                error = given + ": " + shown + ": " + std::strerror(size < 0 ? errno : ELOOP);
                return {};
            }
            const std::string to(target, static_cast<size_t>(size));
            std::deque<std::string> through = names_of(to);
            // With x and y pending, a link to ../d leaves .., d, x, y. A relative target goes on
            // from the directory holding the link, which is still the last one opened; an absolute
            // one starts again at the root.
            pending.insert(pending.begin(), through.begin(), through.end());
            if (to.starts_with('/')) {
                open_root();
            }
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            error = given + (make_missing ? ": cannot make the database: " : ": ") +
                    std::strerror(ENOTDIR);
            return {};
        }
        Descriptor fd(openat(parent, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat now {};
        if (fd.get() < 0 || fstat(fd.get(), &now) != 0) {
            error = given + ": " + shown + ": " + std::strerror(errno);
            return {};
        }
        // The name may have come to mean something else between the stat and the open; the same
        // device and inode show that both saw one directory. From here on the descriptor counts,
        // not the name.
        if (now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
            return refuse(shown, "was replaced while it was checked");
        }
        if (const std::string fault = directory_fault(now); !fault.empty()) {
            return refuse(shown, fault);
        }
        opened.push_back(std::move(fd));
        names.push_back(part);
        stats.push_back(now);
    }

    const int directory = opened.back().get();
    const struct stat& here = stats.back();
    // Nobody else can reach a file in a directory of the user's own with no group or other
    // access; anywhere else the files must be closed to others themselves.
    const bool reachable = here.st_uid != geteuid() || (here.st_mode & 077) != 0;
    const bool shared = (here.st_mode & 022) != 0; // sticky: refused above otherwise
    const std::string file = child_of(names, name);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string entry = name + suffix;
        const std::string shown = file + suffix;
        // The database file is made whenever make_missing is set, -wal and -shm only if others may
        // also write the directory (1777), and -journal not at all; a side file that is absent and
        // not made is no error.
        const bool make =
            make_missing && (*suffix == '\0' || (shared && std::string_view(suffix) != "-journal"));
        // After making the file the loop looks again, so it passes the same tests as one found
        // there. If another process made it first, EEXIST on the first attempt also leads to a
        // second look.
        for (int attempt = 0;; ++attempt) {
            struct stat st {};
            if (fstatat(directory, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                if (const std::string fault = file_fault(st, reachable); !fault.empty()) {
                    return refuse(given + suffix, fault);
                }
                break;
            }
            if (errno != ENOENT) {
                error = given + ": " + shown + ": " + std::strerror(errno);
                return {};
            }
            if (*suffix == '\0' && !make_missing) {
                error = given + ": " + std::strerror(ENOENT);
                return {};
            }
            if (!make) {
                break;
            }
            // Made here 0600 without following a link, so that SQLite (which would give a new
            // database 0644 under the usual umask) opens a file only its user can read.
            const int fd = openat(directory, entry.c_str(),
                                  O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                close(fd);
            } else if (errno != EEXIST || attempt > 0) {
                error = given + ": cannot make " +
                        (*suffix == '\0' ? std::string("the database") : shown) + ": " +
                        std::strerror(errno);
                return {};
            }
        }
    }
    return file;
}

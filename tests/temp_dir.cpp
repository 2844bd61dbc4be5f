/*
 * Makes scratch directories for tests and clears them away again, however deep or locked their
 * contents. The walk keeps its own stack of levels instead of recursing and reports a directory
 * both before and after its contents; TempDir's destructor needs that order to unlock on the way
 * down and unlink on the way up. The database guard puts its file in such a directory and passes
 * it on through the process environment, which a static initializer clears of any inherited value.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

TempDir::TempDir() {
    // mkdtemp overwrites the six X in place, so it needs a writable, null-terminated copy of the
    // pattern.
    std::string pattern = (std::filesystem::temp_directory_path() / "brimtest-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = buffer.data();
}

namespace {

struct Entry {
    std::string name;
    bool is_dir = false;
};

std::vector<Entry> entries_of(int dir_fd) {
    std::vector<Entry> entries;
    // closedir also closes the descriptor under the stream, so the stream gets a duplicate and
    // dir_fd stays open for the walk. If dup fails, fdopendir fails on -1 and the directory counts
    // as empty.
    DIR* stream = fdopendir(dup(dir_fd));
    if (stream == nullptr) {
        return entries;
    }
    while (const dirent* raw = readdir(stream)) {
        const std::string name = raw->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        bool is_dir = raw->d_type == DT_DIR;
        // Some file systems leave the type unset. The entry itself is then asked, not a link's
        // target; a failed fstatat counts as no directory.
        if (raw->d_type == DT_UNKNOWN) {
            struct stat st {};
            is_dir =
                fstatat(dir_fd, raw->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back({name, is_dir});
    }
    closedir(stream);
    return entries;
}

} // namespace

void walk_below(const std::string& dir,
                const std::function<void(int, const std::string&, bool, bool)>& visit) {
    // Only the deepest levels keep their descriptors; a level that gave its own up is reached
    // again through ".." of its child when the walk climbs back to it.
    constexpr size_t window = 32;
    struct Level {
        // -1 once the level has given its descriptor up.
        int fd;
        std::vector<Entry> entries;
        size_t next = 0;
    };
    const int top = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) {
        return;
    }
    std::vector<Level> levels;
    levels.push_back({top, entries_of(top)});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.entries.size()) {
            // Copied out because pop_back ends the life of level.
            const int fd = level.fd;
            levels.pop_back();
            if (!levels.empty()) {
                Level& parent = levels.back();
                if (parent.fd < 0) {
                    // Must come before close(fd): the child's descriptor is the only way back up.
                    parent.fd = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                }
                close(fd);
                // next moved on before the descent, so next - 1 is the directory just finished.
                visit(parent.fd, parent.entries[parent.next - 1].name, true, true);
            } else {
                close(fd);
            }
            continue;
        }
        const Entry entry = level.entries[level.next++];
        const int parent_fd = level.fd;
        visit(parent_fd, entry.name, entry.is_dir, false);
        if (!entry.is_dir) {
            continue;
        }
        // If the directory was replaced by a link after it was listed, O_NOFOLLOW makes this fail
        // instead of leading out of the tree.
        const int child =
            openat(parent_fd, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            // An unreadable directory still gets its second visit, so an empty one can be removed.
            visit(parent_fd, entry.name, true, true);
            continue;
        }
        levels.push_back({child, entries_of(child)});
        // The 33rd level closes index 33 - 32 - 1 = 0, the 34th index 1. After climbing and
        // descending again the slot may already hold -1, where close merely fails.
        if (levels.size() > window) {
            int& held = levels[levels.size() - window - 1].fd;
            close(held);
            held = -1;
        }
    }
}

TempDir::~TempDir() {
    // Gives back the rights that fixtures took away before descending, so that everything can
    // go, and removes without one descriptor per level, so that deep chains go too.
    chmod(path_.c_str(), 0700);
    walk_below(path_, [](int parent_fd, const std::string& name, bool is_dir, bool leaving) {
        if (!is_dir) {
            unlinkat(parent_fd, name.c_str(), 0);
        } else if (!leaving) {
            fchmodat(parent_fd, name.c_str(), 0700, 0);
        } else {
            unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR);
        }
    });
    // The walk visits only what lies below path_, not path_ itself.
    rmdir(path_.c_str());
}

void TempDir::make_dirs(const std::string& relative) const {
    std::filesystem::create_directories(path_ + "/" + relative);
}

void TempDir::make_file(const std::string& relative, size_t size) const {
    std::filesystem::path file = path_ + "/" + relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    std::string zeros(size, '\0');
    out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

namespace {

// A scan database named in the environment that ran the tests is the user's own: no test may
// write to it, nor read what it holds.
const bool users_database_forgotten = [] {
    // Runs in static initialization, so a value seen later was set by the running program.
    unsetenv("BRIMVIEW_DB");
    return true;
}();

} // namespace

OwnScanDatabase::OwnScanDatabase() {
    const char* given = std::getenv("BRIMVIEW_DB");
    // An empty value counts as unset.
    if (given == nullptr || *given == '\0') {
        setenv("BRIMVIEW_DB", (dir_ / "scans.sqlite").c_str(), 1);
        set_ = true;
    }
}

OwnScanDatabase::~OwnScanDatabase() {
    // A nested guard finds the outer one's value, leaves set_ false and so does not remove it.
    // This body runs before dir_ is destroyed, so the variable goes before the directory it names.
    if (set_) {
        unsetenv("BRIMVIEW_DB");
    }
}

#include "scan/live_watch.h"

#include "db/scan_copy.h"
#include "db/scan_database.h"
#include "db/scan_options_text.h"
#include "db/scan_reader.h"
#include "platform/brim_dir.h"
#include "platform/core_text.h"
#include "platform/directory_vocabulary.h"
#include "platform/drive_place.h"
#include "platform/drives.h"
#include "scan/drive_changes.h"
#include "scan/drive_scan.h"
#include "scan/live_update.h"
#include "scan/subtree_rescan.h"
#include "treefile/tree_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t inotify_mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                  IN_CLOSE_WRITE | IN_ATTRIB | IN_MODIFY | IN_DELETE_SELF |
                                  IN_MOVE_SELF | IN_DONT_FOLLOW | IN_ONLYDIR | IN_EXCL_UNLINK;
constexpr uint64_t fanotify_mask = FAN_CREATE | FAN_DELETE | FAN_MOVED_FROM | FAN_MOVED_TO |
                                   FAN_MODIFY | FAN_CLOSE_WRITE | FAN_ATTRIB | FAN_DELETE_SELF |
                                   FAN_MOVE_SELF | FAN_ONDIR;

// The most directories one batch walks on their own; more are folded into their parents.
constexpr size_t most_walks_per_batch = 16;
// File times are set from a coarse clock (one tick) that may lag the one the watcher reads: a
// time this much before a round began still counts as a change after it.
constexpr int64_t clock_margin_ns = 50'000'000;

int64_t now_ns() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int64_t changed_ns(const struct stat& st) {
    const auto ns = [](const timespec& t) {
        return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    return std::max(ns(st.st_mtim), ns(st.st_ctim));
}

std::string joined(const std::string& dir, const std::string& name) {
    if (name.empty()) {
        return dir;
    }
    return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string parent_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// True when path is dir or lies below it.
bool lies_in(const std::string& path, const std::string& dir) {
    if (dir == "/") {
        return path.starts_with('/');
    }
    return path == dir ||
           (path.size() > dir.size() && path.starts_with(dir) && path[dir.size()] == '/');
}

// The files of the watcher's own: a directory and the prefix of the names in it.
struct OwnFile {
    std::string dir;
    std::string prefix;
};

void add_own_file(std::vector<OwnFile>& own, const std::string& path) {
    if (path.empty()) {
        return;
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return;
    }
    const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    own.push_back(OwnFile{dir, name});
    char real[PATH_MAX];
    if (realpath(dir.c_str(), real) != nullptr && dir != real) {
        own.push_back(OwnFile{real, name});
    }
}

// A directory's cumulative bytes in the drive's newest complete scan.
struct Figures {
    int64_t apparent = 0;
    int64_t disk = 0;
    bool found = false;
};

class NewestScan {
  public:
    explicit NewestScan(char letter) : letter_(letter) {
        std::string error;
        database_ = ScanDatabase::open_for_reading(scan_database_path(), error);
        if (database_) {
            scan_ = newest_complete_scan(*database_, letter, error);
        }
        if (scan_) {
            rows_ = std::make_unique<ScanRows>(*database_, scan_->id);
        }
    }
    int64_t id() const { return scan_ ? scan_->id : 0; }
    Figures of(const std::string& native) {
        Figures figures;
        std::string error;
        const std::optional<DrivePlace> place = place_on_drive(letter_, native, error);
        if (!rows_ || !place) {
            return figures;
        }
        const std::optional<ScanPlace> found = find_scan_directory(*rows_, place->names, error);
        if (!found) {
            return figures;
        }
        rows_->read_one(found->index, [&](const ScannedDirectory& row) {
            figures = Figures{row.cum_apparent, row.cum_disk, true};
        });
        return figures;
    }

  private:
    char letter_;
    std::unique_ptr<ScanDatabase> database_;
    std::optional<ScanSummary> scan_;
    std::unique_ptr<ScanRows> rows_;
};

// The outermost of the paths: none lies below another.
std::vector<std::string> outermost(std::set<std::string> paths) {
    std::vector<std::string> kept;
    for (const std::string& path : paths) {
        if (kept.empty() || !lies_in(path, kept.back())) {
            kept.push_back(path);
        }
    }
    return kept;
}

// Folds the deepest of the paths into their parents until at most `most` are left, never
// above the root.
std::vector<std::string> fold(std::vector<std::string> paths, const std::string& root,
                              size_t most) {
    while (paths.size() > most) {
        size_t deepest = 0;
        for (const std::string& path : paths) {
            deepest = std::max<size_t>(deepest, std::count(path.begin(), path.end(), '/'));
        }
        std::set<std::string> folded;
        for (const std::string& path : paths) {
            const bool deep =
                static_cast<size_t>(std::count(path.begin(), path.end(), '/')) == deepest;
            folded.insert(deep && path != root && lies_in(path, root) ? parent_of(path) : path);
        }
        std::vector<std::string> next = outermost(folded);
        if (next.size() == paths.size() && next == paths) {
            return {root};
        }
        paths = std::move(next);
    }
    return paths;
}

} // namespace

// What both threads share lives here; each thread's own part is marked.
struct LiveWatch::State {
    char letter = 'C';
    LiveWatchOptions options;
    std::string root;      // as the drive map names it
    std::string real_root; // with links resolved, as fanotify's paths come

    // Guarded by mutex.
    mutable std::mutex mutex;
    mutable std::condition_variable changed_cv;
    LiveStatus status;
    std::set<std::string> changed;
    Clock::time_point first_event{};
    Clock::time_point last_event{};
    std::string widen_why; // set: the next batch scans the whole drive
    bool overflow_hook = false;
    bool applying = false;
    bool stopping = false;
    bool abandon = false; // a fault: nothing more can be applied
    bool reader_done = false;
    uint64_t drain_asked = 0;
    uint64_t drained = 0;
    uint64_t round_asked = 0;
    uint64_t round_done = 0;
    int64_t batches = 0;

    int wake_fd = -1;
    std::thread reader;
    std::thread applier;

    // The reading thread's own.
    struct Node {
        int32_t parent = -1;
        int wd = -1; // −1 no watch, −2 none for want of watches
        bool alive = true;
        bool removed = false; // its own removal was heard: once its watch is gone, reused
        std::string name;
    };
    // A node for every directory, by index: the root is 0, the scan's rows keep their index.
    std::vector<Node> nodes;
    // Nodes of directories that were removed and whose watch has gone: nothing refers to
    // them any more (a directory is empty when it is removed), so a new directory takes one.
    std::vector<int32_t> free_nodes;
    std::vector<int32_t> node_of_wd;
    std::vector<int32_t> unwatched_nodes; // outermost directories without a watch
    int64_t unwatched_count = 0;          // directories without a watch
    int64_t watches = 0;
    int notify_fd = -1;
    int root_fd = -1;
    dev_t root_device = 0;
    ino_t root_inode = 0;
    std::vector<OwnFile> own;
    std::string root_handle; // fanotify: the root directory's handle
    // Directory handles and their drive paths; an empty path for a directory outside the
    // drive. Forgotten whenever a directory moves, and past 100,000 entries.
    std::unordered_map<std::string, std::string> handle_paths;
    struct MovedOut {
        uint32_t cookie = 0;
        int32_t parent = -1;
        std::string name;
    } moved_out;
    int64_t round_since_ns = 0;
    Clock::time_point next_round{};

    // The applying thread's own.
    std::string database_failure;
    std::unique_ptr<LiveUpdater> updater;
    // The tree file is older than the live scan, and when it was last written.
    bool tree_behind = false;
    Clock::time_point tree_written = Clock::now();

    // ---- shared helpers ----

    void set_status(const std::function<void(LiveStatus&)>& change) {
        LiveStatus copy;
        {
            std::lock_guard lock(mutex);
            change(status);
            copy = status;
        }
        changed_cv.notify_all();
        if (options.on_status) {
            options.on_status(copy);
        }
    }

    void wake() const {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wake_fd, &one, sizeof one);
    }

    // Stops watching for good: reason says why.
    void fault(const std::string& reason) {
        {
            std::lock_guard lock(mutex);
            if (status.state == LiveState::not_watched) {
                return;
            }
            stopping = true;
            abandon = true;
        }
        set_status([&](LiveStatus& s) {
            s.state = LiveState::not_watched;
            s.reason = reason;
        });
        wake();
    }

    // Notes a change for the next batch (what, under the lock), which the quiet time then
    // waits out.
    void gather(const std::function<void()>& what) {
        {
            std::lock_guard lock(mutex);
            const Clock::time_point now = Clock::now();
            if (changed.empty() && widen_why.empty()) {
                first_event = now;
            }
            last_event = now;
            what();
        }
        changed_cv.notify_all();
    }

    // A change in the directory at path: its listing, or an entry's figures or mode.
    void mark(const std::string& path) {
        gather([&] { changed.insert(path); });
    }

    // Nothing narrower is known (why): the next batch scans the whole drive.
    void widen(const std::string& why) {
        gather([&] {
            if (widen_why.empty()) {
                widen_why = why;
            }
        });
    }

    bool is_own(const std::string& dir, std::string_view name) const {
        return std::any_of(own.begin(), own.end(), [&](const OwnFile& file) {
            return file.dir == dir && name.starts_with(file.prefix);
        });
    }

    // ---- the reading thread ----

    std::optional<std::string> path_of(int32_t node) const {
        std::vector<const std::string*> names;
        for (int32_t at = node; at > 0; at = nodes[static_cast<size_t>(at)].parent) {
            const Node& n = nodes[static_cast<size_t>(at)];
            if (!n.alive || n.parent < 0) {
                return std::nullopt;
            }
            names.push_back(&n.name);
        }
        if (node < 0 || !nodes[0].alive) {
            return std::nullopt;
        }
        std::string path = root;
        for (auto name = names.rbegin(); name != names.rend(); ++name) {
            path = joined(path, **name);
        }
        return path;
    }

    // Adds a watch for path; the descriptor, or −ENOSPC when the watches ran out (or the cap was
    // reached), or −errno.
    int add_watch(const std::string& path) {
        if (options.most_watches >= 0 && watches >= options.most_watches) {
            return -ENOSPC;
        }
        const int wd = inotify_add_watch(notify_fd, path.c_str(), inotify_mask);
        if (wd < 0) {
            return -errno;
        }
        if (static_cast<size_t>(wd) >= node_of_wd.size()) {
            node_of_wd.resize(static_cast<size_t>(wd) + 1024, -1);
        }
        if (node_of_wd[static_cast<size_t>(wd)] < 0) {
            ++watches;
        }
        return wd;
    }

    // Gives node its watch; true when it has one now. A directory whose watch cannot be had
    // for want of watches is counted as unwatched (outermost ones listed).
    bool watch_node(int32_t node, const std::string& path) {
        const int wd = add_watch(path);
        Node& n = nodes[static_cast<size_t>(node)];
        if (wd >= 0) {
            const int32_t before = node_of_wd[static_cast<size_t>(wd)];
            if (before >= 0 && before != node) {
                // The same directory under its new name: the old node goes.
                nodes[static_cast<size_t>(before)].alive = false;
            }
            node_of_wd[static_cast<size_t>(wd)] = node;
            n.wd = wd;
            return true;
        }
        if (wd == -ENOSPC) {
            n.wd = -2;
            ++unwatched_count;
            const int32_t parent = n.parent;
            if (parent < 0 || nodes[static_cast<size_t>(parent)].wd != -2) {
                unwatched_nodes.push_back(node);
            }
        }
        return false;
    }

    int32_t new_node(int32_t parent, const std::string& name) {
        if (!free_nodes.empty()) {
            const int32_t node = free_nodes.back();
            free_nodes.pop_back();
            nodes[static_cast<size_t>(node)] = Node{parent, -1, true, false, name};
            return node;
        }
        nodes.push_back(Node{parent, -1, true, false, name});
        return static_cast<int32_t>(nodes.size() - 1);
    }

    // A directory made or moved in below parent: watched with everything below it that has no
    // watch yet (the same directory reached under a new name keeps its watch and its nodes).
    void watch_new(int32_t parent, const std::string& name) {
        std::vector<std::pair<int32_t, std::string>> pending{{parent, name}};
        while (!pending.empty()) {
            auto [above, child] = std::move(pending.back());
            pending.pop_back();
            const std::optional<std::string> above_path = path_of(above);
            if (!above_path) {
                continue;
            }
            const std::string path = joined(*above_path, child);
            struct stat st {};
            if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != root_device) {
                continue; // gone, a link or a file now, or another file system
            }
            const int wd = add_watch(path);
            if (wd >= 0 && node_of_wd[static_cast<size_t>(wd)] >= 0) {
                // Known already: moved here within the drive.
                Node& known = nodes[static_cast<size_t>(node_of_wd[static_cast<size_t>(wd)])];
                known.parent = above;
                known.name = child;
                known.alive = true;
                continue;
            }
            if (wd < 0 && wd != -ENOSPC) {
                continue; // it may not be read: its parent's watch hears its mode change
            }
            const int32_t node = new_node(above, child);
            if (wd < 0) {
                nodes[static_cast<size_t>(node)].wd = -2;
                ++unwatched_count;
                if (nodes[static_cast<size_t>(above)].wd != -2) {
                    unwatched_nodes.push_back(node);
                }
                continue;
            }
            node_of_wd[static_cast<size_t>(wd)] = node;
            nodes[static_cast<size_t>(node)].wd = wd;
            const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            DIR* dir = fdopendir(fd);
            if (dir == nullptr) {
                close(fd);
                continue;
            }
            while (const dirent* entry = readdir(dir)) {
                const std::string entry_name = entry->d_name;
                if (entry_name == "." || entry_name == "..") {
                    continue;
                }
                if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) {
                    pending.emplace_back(node, entry_name);
                }
            }
            closedir(dir);
        }
        publish_unwatched();
    }

    void publish_unwatched() {
        const int64_t count = unwatched_count;
        LiveStatus now;
        {
            std::lock_guard lock(mutex);
            now = status;
        }
        const LiveState state = count > 0 ? LiveState::partly_live : LiveState::live;
        if (now.state != LiveState::not_watched && (now.state != state || now.unwatched != count)) {
            set_status([&](LiveStatus& s) {
                s.state = state;
                s.unwatched = count;
            });
        }
    }

    // The rows of the newest complete scan: a node for each, a watch for each but mount points,
    // and, for the catch-up by directory times, the directories changed since the scan began.
    bool set_up_inotify(ScanRows& rows, int64_t count, int64_t scan_started_ns) {
        notify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (notify_fd < 0) {
            const char* reason = std::strerror(errno);
            fault(filled_in(core_text("LiveWatch", "inotify cannot be used: %1"), {reason}));
            return false;
        }
        nodes.reserve(static_cast<size_t>(count));
        ScanRowCopier copier(rows);
        const bool by_times = options.catch_up == CatchUp::directory_times;
        const bool read =
            copier.copy(0, count, [&](const ScannedDirectory& row, const std::string& relative) {
                const auto node = static_cast<int32_t>(nodes.size());
                const std::string name(row.native_name);
                nodes.push_back(Node{static_cast<int32_t>(row.parent), -1, true, false, name});
                if ((row.flags & directory_flags::mount_point) != 0) {
                    return true;
                }
                const std::string path = joined(root, relative);
                if (nodes[static_cast<size_t>(std::max(row.parent, int64_t{0}))].wd == -2 &&
                    node > 0) {
                    nodes.back().wd = -2; // below a directory without a watch: none either
                    ++unwatched_count;
                    return true;
                }
                watch_node(node, path);
                if (by_times) {
                    struct stat st {};
                    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                        mark(parent_of(path));
                    } else if (changed_ns(st) >= scan_started_ns - clock_margin_ns) {
                        mark(path);
                    }
                }
                return true;
            });
        if (!read) {
            fault(filled_in(core_text("LiveWatch", "the scan database cannot be read: %1"),
                            {copier.error()}));
            return false;
        }
        if (nodes.empty() || nodes[0].wd < 0) {
            fault(
                filled_in(core_text("LiveWatch", "the drive's root %1 cannot be watched"), {root}));
            return false;
        }
        return true;
    }

    bool set_up_fanotify() {
        const int fd =
            fanotify_init(FAN_CLASS_NOTIF | FAN_CLOEXEC | FAN_NONBLOCK | FAN_REPORT_DFID_NAME,
                          O_RDONLY | O_CLOEXEC | O_LARGEFILE);
        if (fd < 0) {
            return false;
        }
        if (fanotify_mark(fd, FAN_MARK_ADD | FAN_MARK_FILESYSTEM, fanotify_mask, AT_FDCWD,
                          root.c_str()) != 0) {
            close(fd);
            return false;
        }
        alignas(file_handle) unsigned char storage[sizeof(file_handle) + MAX_HANDLE_SZ] = {};
        auto* root_fh = reinterpret_cast<file_handle*>(storage);
        root_fh->handle_bytes = MAX_HANDLE_SZ;
        int mount_id = 0;
        if (name_to_handle_at(root_fd, "", root_fh, &mount_id, AT_EMPTY_PATH) != 0) {
            close(fd);
            return false;
        }
        root_handle = handle_key(root_fh);
        notify_fd = fd;
        return true;
    }

    static std::string handle_key(const file_handle* handle) {
        std::string key(reinterpret_cast<const char*>(&handle->handle_type),
                        sizeof handle->handle_type);
        key.append(reinterpret_cast<const char*>(handle->f_handle), handle->handle_bytes);
        return key;
    }

    // The drive path of the directory of a handle; nothing when it is gone or lies outside the
    // drive's root.
    std::optional<std::string> handle_path(const file_handle* handle) {
        const std::string key = handle_key(handle);
        if (const auto known = handle_paths.find(key); known != handle_paths.end()) {
            if (known->second.empty()) {
                return std::nullopt; // outside the drive
            }
            return known->second;
        }
        if (handle_paths.size() > 100'000) {
            handle_paths.clear();
        }
        alignas(file_handle) unsigned char storage[sizeof(file_handle) + MAX_HANDLE_SZ] = {};
        if (handle->handle_bytes > MAX_HANDLE_SZ) {
            return std::nullopt;
        }
        std::memcpy(storage, handle, sizeof(file_handle) + handle->handle_bytes);
        const int fd =
            open_by_handle_at(root_fd, reinterpret_cast<file_handle*>(storage), O_PATH | O_CLOEXEC);
        if (fd < 0) {
            return std::nullopt;
        }
        char link[PATH_MAX + 1];
        const std::string proc = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = readlink(proc.c_str(), link, PATH_MAX);
        close(fd);
        if (n <= 0) {
            return std::nullopt;
        }
        const std::string real(link, static_cast<size_t>(n));
        if (real.ends_with(" (deleted)")) {
            return std::nullopt;
        }
        if (!lies_in(real, real_root)) {
            handle_paths.emplace(key, std::string());
            return std::nullopt;
        }
        std::string path = root;
        if (real.size() > real_root.size()) {
            const std::string rest = real.substr(real_root == "/" ? 1 : real_root.size() + 1);
            path = joined(root, rest);
        }
        handle_paths.emplace(key, path);
        return path;
    }

    // True when the directory of the handle is known to lie outside the drive's root.
    bool lies_outside(const file_handle* handle) {
        if (handle_path(handle)) {
            return false;
        }
        const auto known = handle_paths.find(handle_key(handle));
        return known != handle_paths.end() && known->second.empty();
    }

    void read_fanotify() {
        alignas(fanotify_event_metadata) char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = read(notify_fd, buffer, sizeof buffer);
            if (got <= 0) {
                return;
            }
            // A name makes an event as long as it takes: the next one need not start on an
            // 8-byte boundary, so every record is copied out before it is read.
            const auto length = static_cast<size_t>(got);
            size_t at = 0;
            while (at + sizeof(fanotify_event_metadata) <= length) {
                fanotify_event_metadata event{};
                std::memcpy(&event, buffer + at, sizeof event);
                if (event.event_len < sizeof event || at + event.event_len > length) {
                    break;
                }
                if (event.vers != FANOTIFY_METADATA_VERSION) {
                    fault(core_text("LiveWatch", "fanotify speaks another version"));
                    return;
                }
                const size_t next = at + event.event_len;
                if ((event.mask & FAN_Q_OVERFLOW) != 0) {
                    widen("the event queue overflowed");
                    at = next;
                    continue;
                }
                size_t info = at + event.metadata_len;
                while (info + sizeof(fanotify_event_info_header) <= next) {
                    fanotify_event_info_header header{};
                    std::memcpy(&header, buffer + info, sizeof header);
                    if (header.len == 0) {
                        break;
                    }
                    const size_t handle_at = info + offsetof(fanotify_event_info_fid, handle);
                    if ((header.info_type == FAN_EVENT_INFO_TYPE_DFID_NAME ||
                         header.info_type == FAN_EVENT_INFO_TYPE_DFID) &&
                        handle_at + sizeof(file_handle) <= info + header.len) {
                        file_handle head{};
                        std::memcpy(&head, buffer + handle_at, sizeof head);
                        const size_t bytes_at = handle_at + offsetof(file_handle, f_handle);
                        if (bytes_at + head.handle_bytes > info + header.len) {
                            break;
                        }
                        // An aligned copy of the handle, for open_by_handle_at.
                        std::vector<uint64_t> copy(
                            (sizeof(file_handle) + head.handle_bytes + 7) / 8 + 1);
                        auto* handle = reinterpret_cast<file_handle*>(copy.data());
                        std::memcpy(handle, buffer + handle_at,
                                    offsetof(file_handle, f_handle) + head.handle_bytes);
                        std::string name = ".";
                        if (header.info_type == FAN_EVENT_INFO_TYPE_DFID_NAME) {
                            const char* start = buffer + bytes_at + head.handle_bytes;
                            const char* stop = buffer + info + header.len;
                            name.assign(start, strnlen(start, static_cast<size_t>(stop - start)));
                        }
                        fanotify_event(event.mask, handle, name);
                        break;
                    }
                    info += header.len;
                }
                at = next;
            }
        }
    }

    void fanotify_event(uint64_t mask, const file_handle* handle, std::string_view name) {
        const bool on_dir = (mask & FAN_ONDIR) != 0;
        if (on_dir && (mask & (FAN_MOVED_FROM | FAN_MOVED_TO)) != 0 && !lies_outside(handle)) {
            // The paths below the moved directory are others now. A move between two
            // directories outside the drive changes no path of the drive: on a busy file system
            // those would throw the whole cache away time and again.
            handle_paths.clear();
        }
        if (name == ".") {
            if ((mask & (FAN_DELETE_SELF | FAN_MOVE_SELF)) != 0) {
                if (handle_key(handle) == root_handle) {
                    fault(filled_in((mask & FAN_DELETE_SELF) != 0
                                        ? core_text("LiveWatch", "the drive's root %1 was removed")
                                        : core_text("LiveWatch", "the drive's root %1 was moved"),
                                    {root}));
                }
                return;
            }
            if ((mask & FAN_ATTRIB) != 0) {
                if (const auto path = handle_path(handle)) {
                    mark(*path);
                }
            }
            return;
        }
        const std::optional<std::string> dir = handle_path(handle);
        if (!dir || is_own(*dir, name)) {
            return;
        }
        if (on_dir && (mask & FAN_ATTRIB) != 0) {
            mark(joined(*dir, std::string(name)));
            return;
        }
        mark(*dir);
    }

    void read_inotify() {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = read(notify_fd, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                at += sizeof(inotify_event) + event->len;
                inotify_event_seen(*event);
            }
        }
    }

    void inotify_event_seen(const inotify_event& event) {
        if ((event.mask & IN_Q_OVERFLOW) != 0) {
            widen("the event queue overflowed");
            return;
        }
        if (event.wd < 0 || static_cast<size_t>(event.wd) >= node_of_wd.size()) {
            return;
        }
        const int32_t node = node_of_wd[static_cast<size_t>(event.wd)];
        if (node < 0) {
            return;
        }
        Node& n = nodes[static_cast<size_t>(node)];
        if ((event.mask & IN_UNMOUNT) != 0) {
            fault(filled_in(
                core_text("LiveWatch", "the file system of the drive's root %1 was unmounted"),
                {root}));
            return;
        }
        if ((event.mask & IN_IGNORED) != 0) {
            node_of_wd[static_cast<size_t>(event.wd)] = -1;
            --watches;
            if (n.wd == event.wd) {
                n.wd = -1;
            }
            if (node == 0) {
                fault(filled_in(core_text("LiveWatch", "the drive's root %1 was removed"), {root}));
                return;
            }
            if (n.removed) {
                // Directories without a watch are not heard going: below a removed one they
                // would still name it, so its node is kept while there are any.
                if (unwatched_nodes.empty()) {
                    n.name = std::string();
                    free_nodes.push_back(node);
                }
                return;
            }
            // A watch lost while its directory lives on (not removed, not moved out): what it
            // would have heard meanwhile is unknown, so the directory is walked again and
            // watched anew.
            if (n.alive) {
                if (const std::optional<std::string> lost = path_of(node)) {
                    if (const int wd = add_watch(*lost); wd >= 0) {
                        node_of_wd[static_cast<size_t>(wd)] = node;
                        nodes[static_cast<size_t>(node)].wd = wd;
                    }
                    mark(*lost);
                }
            }
            return;
        }
        if (node == 0 && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
            fault(filled_in((event.mask & IN_DELETE_SELF) != 0
                                ? core_text("LiveWatch", "the drive's root %1 was removed")
                                : core_text("LiveWatch", "the drive's root %1 was moved"),
                            {root}));
            return;
        }
        if ((event.mask & IN_MOVE_SELF) != 0) {
            // Moved out of the drive when no directory of it heard where to.
            if (moved_out.cookie != 0 && moved_out.parent == n.parent && moved_out.name == n.name) {
                n.alive = false;
                inotify_rm_watch(notify_fd, event.wd);
            }
            moved_out = MovedOut{};
            return;
        }
        if ((event.mask & IN_DELETE_SELF) != 0) {
            n.alive = false;
            n.removed = true;
            return;
        }
        const std::optional<std::string> dir = path_of(node);
        if (!dir) {
            return;
        }
        if (event.len == 0) {
            if ((event.mask & IN_ATTRIB) != 0) {
                mark(*dir);
            }
            return;
        }
        const std::string name = event.name;
        if (is_own(*dir, name)) {
            return;
        }
        if ((event.mask & IN_ISDIR) != 0) {
            if ((event.mask & IN_MOVED_FROM) != 0) {
                moved_out = MovedOut{event.cookie, node, name};
            }
            if ((event.mask & IN_MOVED_TO) != 0 && moved_out.cookie == event.cookie) {
                moved_out = MovedOut{};
            }
            if ((event.mask & (IN_CREATE | IN_MOVED_TO | IN_ATTRIB)) != 0) {
                watch_new(node, name);
            }
            if ((event.mask & IN_ATTRIB) != 0) {
                mark(joined(*dir, name));
                return;
            }
        }
        mark(*dir);
    }

    // Looks at the directories without a watch: every one whose times, or its entries', are
    // not older than the last round (the scan, the first time) is walked again.
    void slow_round() {
        const int64_t started = now_ns();
        int64_t counted = 0;
        std::vector<int32_t> kept;
        for (const int32_t node : unwatched_nodes) {
            const std::optional<std::string> path = path_of(node);
            if (!path || nodes[static_cast<size_t>(node)].wd != -2) {
                continue;
            }
            kept.push_back(node);
            std::vector<std::string> pending{*path};
            while (!pending.empty()) {
                const std::string dir_path = std::move(pending.back());
                pending.pop_back();
                const int fd =
                    open(dir_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                struct stat self {};
                if (fd < 0 || fstat(fd, &self) != 0 || self.st_dev != root_device) {
                    if (fd >= 0) {
                        close(fd);
                    }
                    continue;
                }
                ++counted;
                bool changed_here = changed_ns(self) >= round_since_ns;
                DIR* dir = fdopendir(fd);
                if (dir == nullptr) {
                    close(fd);
                    continue;
                }
                while (const dirent* entry = readdir(dir)) {
                    const std::string name = entry->d_name;
                    if (name == "." || name == ".." || is_own(dir_path, name)) {
                        continue;
                    }
                    struct stat st {};
                    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                        changed_here = true;
                        continue;
                    }
                    changed_here = changed_here || changed_ns(st) >= round_since_ns;
                    if (S_ISDIR(st.st_mode) && st.st_dev == root_device) {
                        pending.push_back(joined(dir_path, name));
                    }
                }
                closedir(dir);
                if (changed_here) {
                    mark(dir_path);
                }
            }
        }
        unwatched_nodes = std::move(kept);
        round_since_ns = started - clock_margin_ns;
        next_round = Clock::now() + options.slow_round;
        LiveStatus now;
        {
            std::lock_guard lock(mutex);
            now = status;
        }
        unwatched_count = counted;
        if (now.state == LiveState::partly_live && now.unwatched != counted) {
            set_status([&](LiveStatus& s) { s.unwatched = counted; });
        }
    }

    // Whether the drive's root is still the directory that was watched.
    bool root_still_there() {
        struct stat st {};
        if (stat(root.c_str(), &st) != 0 || st.st_dev != root_device || st.st_ino != root_inode) {
            fault(filled_in(
                core_text("LiveWatch", "the drive's root %1 was removed, moved or unmounted"),
                {root}));
            return false;
        }
        return true;
    }

    void read_events() {
        const std::optional<std::string> drive_root_path = drive_root(letter);
        root = drive_root_path.value_or("");
        if (root.empty()) {
            fault(filled_in(core_text("LiveWatch", "drive %1: is not mapped"),
                            {std::string(1, letter)}));
            return;
        }
        char real[PATH_MAX];
        real_root = realpath(root.c_str(), real) != nullptr ? std::string(real) : root;
        root_fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat root_st {};
        if (root_fd < 0 || fstat(root_fd, &root_st) != 0) {
            const char* reason = std::strerror(errno);
            fault(filled_in(core_text("LiveWatch", "the drive's root %1 cannot be opened: %2"),
                            {root, reason}));
            return;
        }
        root_device = root_st.st_dev;
        root_inode = root_st.st_ino;
        add_own_file(own, brim_dir_for_writing(letter) + "/BRV32.TRE");
        add_own_file(own, scan_database_path());
        for (const std::string& file : options.own_files) {
            add_own_file(own, file);
        }

        std::string error;
        std::unique_ptr<ScanDatabase> database =
            ScanDatabase::open_for_reading(scan_database_path(), error);
        std::optional<ScanSummary> scan;
        if (database) {
            scan = newest_complete_scan(*database, letter, error);
        }
        if (!scan || scan->root != root) {
            fault(error.empty()
                      ? filled_in(core_text("LiveWatch", "no complete scan of %1 to follow; scan "
                                                         "it first"),
                                  {root})
                      : filled_in(core_text("LiveWatch", "no complete scan of %1 to follow (%2); "
                                                         "scan it first"),
                                  {root, error}));
            return;
        }
        // A tree file written after the scan (a scan without the database) holds a newer walk
        // than the rows a batch would copy.
        const std::string tree_file = brim_dir_for_writing(letter) + "/BRV32.TRE";
        struct stat tree_st {};
        if (stat(tree_file.c_str(), &tree_st) == 0 &&
            static_cast<int64_t>(tree_st.st_mtim.tv_sec) * 1'000'000'000 + tree_st.st_mtim.tv_nsec >
                scan->finished_ns) {
            fault(filled_in(core_text("LiveWatch",
                                      "the tree file %1 is newer than the newest scan of %2 (a "
                                      "scan without the database); scan the drive again to "
                                      "watch it"),
                            {tree_file, root}));
            return;
        }
        round_since_ns = scan->started_ns - clock_margin_ns;
        WatchMode mode = WatchMode::inotify;
        if (!options.force_inotify && set_up_fanotify()) {
            mode = WatchMode::fanotify;
        }
        if (mode == WatchMode::inotify) {
            ScanRows rows(*database, scan->id);
            const int64_t count = rows.count();
            if (count <= 0 || !set_up_inotify(rows, count, scan->started_ns)) {
                if (count <= 0) {
                    fault(filled_in(core_text("LiveWatch", "the scan database cannot be read: %1"),
                                    {rows.error()}));
                }
                return;
            }
        }
        if (options.catch_up == CatchUp::whole_drive) {
            widen("the drive's last watcher was stopped before it ended");
        }
        const int64_t unwatched = unwatched_count;
        next_round = Clock::now() + options.slow_round;
        set_status([&](LiveStatus& s) {
            s.mode = mode;
            s.unwatched = unwatched;
            s.state = unwatched > 0 ? LiveState::partly_live : LiveState::live;
        });
        // fanotify hears the whole file system from its mark on: the directories changed since
        // the scan began are looked for while the events queue up.
        if (mode == WatchMode::fanotify && options.catch_up == CatchUp::directory_times) {
            catch_up_by_times(*database, scan->id, scan->started_ns);
        }
        database.reset();

        pollfd fds[2] = {{notify_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
        for (;;) {
            int timeout_ms = 1000;
            if (!unwatched_nodes.empty()) {
                const auto until =
                    std::chrono::duration_cast<std::chrono::milliseconds>(next_round - Clock::now())
                        .count();
                timeout_ms = static_cast<int>(std::clamp<int64_t>(until, 0, 1000));
            }
            const int ready = poll(fds, 2, timeout_ms);
            if (ready < 0 && errno != EINTR) {
                const char* reason = std::strerror(errno);
                fault(filled_in(core_text("LiveWatch", "watching failed: %1"), {reason}));
                break;
            }
            uint64_t drain = 0;
            uint64_t round = 0;
            bool stop = false;
            {
                std::lock_guard lock(mutex);
                drain = drain_asked;
                round = round_asked;
                stop = stopping;
            }
            if ((fds[1].revents & POLLIN) != 0) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t n = read(wake_fd, &count, sizeof count);
            }
            mode == WatchMode::fanotify ? read_fanotify() : read_inotify();
            if (!root_still_there()) {
                break;
            }
            const bool round_due = !unwatched_nodes.empty() &&
                                   (Clock::now() >= next_round || round > round_done_seen());
            if (round_due) {
                slow_round();
            }
            {
                std::lock_guard lock(mutex);
                drained = drain;
                round_done = round;
            }
            changed_cv.notify_all();
            if (stop) {
                break;
            }
        }
    }

    uint64_t round_done_seen() {
        std::lock_guard lock(mutex);
        return round_done;
    }

    // fanotify sets up nothing per directory; the directories changed since the scan began are
    // found by their times all the same.
    void catch_up_by_times(ScanDatabase& database, int64_t scan, int64_t started_ns) {
        ScanRows rows(database, scan);
        ScanRowCopier copier(rows);
        copier.copy(0, rows.count(), [&](const ScannedDirectory& row, const std::string& rel) {
            if ((row.flags & directory_flags::mount_point) != 0) {
                return true;
            }
            const std::string path = joined(root, rel);
            struct stat st {};
            if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                mark(parent_of(path));
            } else if (changed_ns(st) >= started_ns - clock_margin_ns) {
                mark(path);
            }
            return true;
        });
    }

    // ---- the applying thread ----

    void apply_batches() {
        for (;;) {
            std::set<std::string> batch;
            std::string why;
            {
                std::unique_lock lock(mutex);
                for (;;) {
                    if (abandon) {
                        applying = false;
                        changed_cv.notify_all();
                        return;
                    }
                    const bool pending = !changed.empty() || !widen_why.empty();
                    if (pending && stopping) {
                        break;
                    }
                    if (!pending && stopping && reader_done) {
                        lock.unlock();
                        end_watching();
                        return;
                    }
                    if (pending) {
                        const Clock::time_point due =
                            std::min(last_event + options.quiet, first_event + options.longest);
                        if (Clock::now() >= due) {
                            break;
                        }
                        changed_cv.wait_until(lock, due);
                    } else {
                        // The walk that writes the tree file waits for a second without
                        // changes, so that it holds up no batch of a burst, but never past
                        // five intervals.
                        const Clock::time_point now = Clock::now();
                        if (tree_behind && !stopping && now >= tree_written + options.tree_every &&
                            (now >= last_event + std::chrono::seconds(1) ||
                             now >= tree_written + 5 * options.tree_every)) {
                            break;
                        }
                        changed_cv.wait_for(lock, std::chrono::milliseconds(200));
                    }
                }
                if (changed.empty() && widen_why.empty() && !overflow_hook) {
                    // Nothing heard: only the tree file is due.
                    applying = true;
                    lock.unlock();
                    catch_up_tree_file();
                    lock.lock();
                    applying = false;
                    changed_cv.notify_all();
                    continue;
                }
                batch.swap(changed);
                why.swap(widen_why);
                if (overflow_hook) {
                    overflow_hook = false;
                    if (why.empty()) {
                        why = "the event queue overflowed (a test's hook)";
                    }
                }
                applying = true;
            }
            apply(batch, why);
            {
                std::lock_guard lock(mutex);
                applying = false;
                ++batches;
            }
            changed_cv.notify_all();
        }
    }

    LiveUpdater& live_updater() {
        if (!updater) {
            updater = std::make_unique<LiveUpdater>(letter, root);
        }
        return *updater;
    }

    // The options of the scans and rescans the applier makes.
    ScanOptions rescan_options() {
        ScanOptions scan_options = options.scan;
        scan_options.listener = nullptr;
        scan_options.database_problem = [this](const std::string& line) {
            if (database_failure.empty()) {
                database_failure = line;
            }
        };
        return scan_options;
    }

    // Writes the tree file again, as a full scan of the disk writes it (the walk records
    // nothing in the database), and gives the live scan the time after it, so that the views
    // go on reading the live scan; the tree file's directory, when it lies on the drive, is
    // listed again for the file's new size.
    void catch_up_tree_file() {
        tree_written = Clock::now();
        if (!tree_behind) {
            return;
        }
        ScanOptions scan_options = rescan_options();
        scan_options.record_in_database = false;
        {
            std::string error;
            std::unique_ptr<ScanDatabase> database =
                ScanDatabase::open_for_reading(scan_database_path(), error);
            std::optional<ScanSummary> live;
            if (database) {
                live = newest_complete_scan(*database, letter, error);
            }
            if (live && live->root == root) {
                scan_options.exclude = exclusion_of_options(live->options);
            }
        }
        if (!scan_drive(letter, scan_options)) {
            return;
        }
        tree_behind = false;
        tree_written = Clock::now();
        std::string error;
        if (!live_updater().touch(error)) {
            fault(filled_in(core_text("LiveWatch", "the scan database cannot be written: %1"),
                            {error}));
            return;
        }
        // The walk told of the new tree file, and a view that read the drive meanwhile took the
        // file, newer than the live scan then: it reads the live scan again.
        drive_changes::tell(letter);
        const std::string tree_dir = tree_dir_below_root(root, native_path(tree_file_path(letter)));
        if (!tree_dir.empty()) {
            std::vector<WatchedChange> changes;
            int64_t apparent = 0;
            int64_t disk = 0;
            const std::set<std::string> dir{joined(root, tree_dir)};
            if (live_updater().apply(dir, changes, apparent, disk, error) ==
                LiveUpdater::Outcome::failed) {
                fault(filled_in(core_text("LiveWatch", "the scan database cannot be written: %1"),
                                {error}));
            }
        }
    }

    // Watching ends: the tree file is brought up to date and the live scan kept as a snapshot.
    void end_watching() {
        bool faulted = false;
        {
            std::lock_guard lock(mutex);
            faulted = abandon;
        }
        if (!faulted) {
            catch_up_tree_file();
        }
        std::string error;
        if (updater && !updater->keep_snapshot(error) && !faulted) {
            fault(filled_in(core_text("LiveWatch", "the scan database cannot be written: %1"),
                            {error}));
        }
    }

    // A day of watching: the live scan as it is becomes a snapshot, and the next change makes
    // the live scan anew from it.
    void keep_daily_snapshot() {
        if (!updater || updater->live_since_ns() == 0) {
            return;
        }
        const int64_t age = now_ns() - updater->live_since_ns();
        if (age <
            std::chrono::duration_cast<std::chrono::nanoseconds>(options.snapshot_every).count()) {
            return;
        }
        std::string error;
        if (!updater->keep_snapshot(error)) {
            fault(filled_in(core_text("LiveWatch", "the scan database cannot be written: %1"),
                            {error}));
        }
    }

    void apply(const std::set<std::string>& batch, const std::string& why) {
        keep_daily_snapshot();
        if (why.empty()) {
            AppliedBatch applied;
            std::string error;
            switch (live_updater().apply(batch, applied.directories, applied.apparent, applied.disk,
                                         error)) {
            case LiveUpdater::Outcome::applied:
                applied.scan_id = live_updater().live_scan();
                applied.in_place = true;
                applied.database_ns = live_updater().last_write_ns();
                tree_behind = true;
                if (options.on_batch) {
                    options.on_batch(applied);
                }
                return;
            case LiveUpdater::Outcome::failed:
                fault(filled_in(core_text("LiveWatch", "the scan database cannot be written: %1"),
                                {error}));
                return;
            case LiveUpdater::Outcome::rescan:
                break;
            }
        }
        rescan(batch, why);
    }

    // Applies the batch by updates of the outermost subtrees (or of the whole drive), each of
    // which makes a new scan in the live scan's place.
    void rescan(const std::set<std::string>& batch, const std::string& why) {
        AppliedBatch applied;
        applied.why = why;
        std::vector<std::string> targets = outermost(batch);
        if (!why.empty() || std::find(targets.begin(), targets.end(), root) != targets.end()) {
            targets = {root};
        }
        if (targets.size() > most_walks_per_batch) {
            targets = fold(targets, root, most_walks_per_batch);
            if (targets.size() == 1 && targets[0] == root) {
                applied.why = "changes in more than " + std::to_string(most_walks_per_batch) +
                              " directories of the drive at once";
            }
        }
        const ScanOptions scan_options = rescan_options();
        std::vector<Figures> before;
        Figures root_before;
        {
            NewestScan newest(letter);
            root_before = newest.of(root);
            for (const std::string& target : targets) {
                before.push_back(newest.of(target));
            }
        }
        std::vector<std::string> walked;
        for (std::string target : targets) {
            for (;;) {
                const SubtreeUpdate update = rescan_subtree(letter, target, scan_options);
                if (update.done || target == root) {
                    applied.whole_drive = applied.whole_drive || update.full_scan;
                    break;
                }
                // Refused (a link took a directory's place on the way): the parent is walked.
                target = parent_of(target);
                if (!lies_in(target, root)) {
                    target = root;
                }
            }
            walked.push_back(target);
            if (!database_failure.empty()) {
                fault("the scan database cannot be written: " + database_failure);
                return;
            }
            if (applied.whole_drive) {
                break;
            }
        }
        std::string adopted;
        if (!live_updater().adopt_newest(adopted)) {
            fault("the scan database cannot be written: " + adopted);
            return;
        }
        // A whole scan wrote the tree file of the disk as it is; an update of a subtree wrote
        // it from a tree file that may have been behind already.
        tree_behind = !applied.whole_drive && tree_behind;
        NewestScan newest(letter);
        applied.scan_id = newest.id();
        if (applied.whole_drive) {
            walked = {root};
            before = {root_before};
        }
        for (size_t i = 0; i < walked.size(); ++i) {
            const Figures after = newest.of(walked[i]);
            const Figures was =
                i < before.size() && walked[i] == targets[i] ? before[i] : Figures{};
            applied.directories.push_back(WatchedChange{
                walked[i], !after.found, after.apparent - was.apparent, after.disk - was.disk});
        }
        const Figures root_after = newest.of(root);
        applied.apparent = root_after.apparent - root_before.apparent;
        applied.disk = root_after.disk - root_before.disk;
        if (options.on_batch) {
            options.on_batch(applied);
        }
    }
};

LiveWatch::LiveWatch(char drive_letter, LiveWatchOptions options)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.letter = drive_letter;
    s.options = std::move(options);
    s.wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    s.reader = std::thread([&s] {
        s.read_events();
        {
            std::lock_guard lock(s.mutex);
            s.reader_done = true;
            s.stopping = true;
            if (s.status.state == LiveState::starting) {
                s.status.state = LiveState::not_watched;
            }
        }
        s.changed_cv.notify_all();
    });
    s.applier = std::thread([&s] { s.apply_batches(); });
}

LiveWatch::~LiveWatch() {
    stop();
    State& s = *state_;
    if (s.notify_fd >= 0) {
        close(s.notify_fd);
    }
    if (s.root_fd >= 0) {
        close(s.root_fd);
    }
    close(s.wake_fd);
}

char LiveWatch::drive() const {
    return state_->letter;
}

LiveStatus LiveWatch::status() const {
    std::lock_guard lock(state_->mutex);
    return state_->status;
}

LiveStatus LiveWatch::wait_ready(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    state_->changed_cv.wait_for(lock, timeout,
                                [&] { return state_->status.state != LiveState::starting; });
    return state_->status;
}

bool LiveWatch::settle(std::chrono::milliseconds timeout) {
    State& s = *state_;
    uint64_t drain = 0;
    uint64_t round = 0;
    {
        std::lock_guard lock(s.mutex);
        drain = ++s.drain_asked;
        round = ++s.round_asked;
    }
    s.wake();
    std::unique_lock lock(s.mutex);
    return s.changed_cv.wait_for(lock, timeout, [&] {
        if (s.status.state == LiveState::not_watched) {
            return true;
        }
        return s.drained >= drain && s.round_done >= round && s.changed.empty() &&
               s.widen_why.empty() && !s.applying;
    }) && s.status.state != LiveState::not_watched;
}

void LiveWatch::stop() {
    State& s = *state_;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
    }
    s.wake();
    s.changed_cv.notify_all();
    if (s.reader.joinable()) {
        s.reader.join();
    }
    if (s.applier.joinable()) {
        s.applier.join();
    }
    std::lock_guard lock(s.mutex);
    if (s.status.state != LiveState::not_watched) {
        s.status.state = LiveState::not_watched;
        s.status.reason = core_text("LiveWatch", "watching was ended");
    }
}

int64_t LiveWatch::batches() const {
    std::lock_guard lock(state_->mutex);
    return state_->batches;
}

void LiveWatch::overflow_next_batch() {
    std::lock_guard lock(state_->mutex);
    state_->overflow_hook = true;
}

// ---- WatchLock ----

namespace {

std::string lock_dir() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        return std::string(runtime) + "/brimview";
    }
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/') {
        return std::string(cache) + "/brimview";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.cache/brimview";
    }
    return {};
}

// Makes dir and its missing parents, 0700, never through a link at its last level.
bool make_private_dir(const std::string& dir) {
    for (size_t slash = 1; slash != std::string::npos;) {
        slash = dir.find('/', slash + 1);
        const std::string part = dir.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    struct stat st {};
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

std::string read_text(int fd) {
    std::string text;
    char buffer[128];
    ssize_t n = 0;
    off_t at = 0;
    while ((n = pread(fd, buffer, sizeof buffer, at)) > 0 && text.size() < 1024) {
        text.append(buffer, static_cast<size_t>(n));
        at += n;
    }
    return text;
}

void write_text(int fd, const std::string& text) {
    if (ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t n = pwrite(fd, text.data(), text.size(), 0);
    }
}

} // namespace

WatchLock::WatchLock(const std::string& root) {
    const std::string dir = lock_dir();
    if (dir.empty() || !make_private_dir(dir)) {
        error_ = filled_in(
            core_text("LiveWatch", "no directory for the watcher's lock (%1)"),
            {dir.empty() ? core_text("LiveWatch", "XDG_RUNTIME_DIR and HOME are unset") : dir});
        return;
    }
    path_ = dir + "/watch-" + escaped_root_name(root) + ".lock";
    const int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ = path_ + ": " + std::strerror(errno);
        return;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        const std::string text = read_text(fd);
        close(fd);
        if (error == EWOULDBLOCK) {
            holder_ = std::atoi(text.c_str());
            if (holder_ == 0) {
                holder_ = -1;
            }
        } else {
            error_ = path_ + ": " + std::strerror(error);
        }
        return;
    }
    const std::string text = read_text(fd);
    // "PID watching" while a watcher runs, "PID ended" once it ended its watching.
    if (text.find(" watching") != std::string::npos) {
        killed_before_ = std::max(1, std::atoi(text.c_str()));
    }
    write_text(fd, std::to_string(getpid()) + " watching\n");
    fd_ = fd;
}

bool root_is_watched(const std::string& root) {
    const std::string dir = lock_dir();
    struct stat st {};
    if (dir.empty() ||
        lstat((dir + "/watch-" + escaped_root_name(root) + ".lock").c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode)) {
        return false;
    }
    // "1: FLOCK  ADVISORY  WRITE 1234 00:1a:5678 0 EOF", the device in hexadecimal; a line
    // of a process waiting for a lock has "->" after the number.
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, type, kind, mode, pid, place;
        fields >> number >> type;
        if (type == "->") {
            continue;
        }
        fields >> kind >> mode >> pid >> place;
        unsigned major_number = 0;
        unsigned minor_number = 0;
        unsigned long long inode = 0;
        if (type == "FLOCK" &&
            std::sscanf(place.c_str(), "%x:%x:%llu", &major_number, &minor_number, &inode) == 3 &&
            major_number == major(st.st_dev) && minor_number == minor(st.st_dev) &&
            inode == st.st_ino) {
            return true;
        }
    }
    return false;
}

WatchLock::~WatchLock() {
    if (fd_ >= 0) {
        write_text(fd_, std::to_string(getpid()) + " ended\n");
        close(fd_); // lets the flock go
    }
}

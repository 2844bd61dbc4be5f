#include "scan/scan_recording.h"

#include "db/scan_options_text.h"
#include "platform/dir_search.h"
#include "platform/file_replacement.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::string scan_options_json(const ScanOptions& options, const ReadMethod& method) {
    std::string json = R"({"threads":)" + std::to_string(walk_thread_count(options.walk_threads));
    if (!options.exclude.empty()) {
        json += R"(,"exclude":)" + exclusion_json(options.exclude);
    }
    if (method.tables) {
        json += R"(,"method":"tables")";
    } else if (!method.fallback.empty()) {
        json += R"(,"method":"walk","fallback":)" + json_string(method.fallback);
    }
    return json + "}";
}

ScanRecording::ScanRecording(char letter, const std::string& native_root,
                             const ScanOptions& options, const std::string& tree_file,
                             const ReadMethod& method)
    : problem_(options.database_problem), root_(native_root) {
    if (!options.record_in_database || native_root.empty()) {
        return;
    }
    if (const size_t slash = tree_file.rfind('/'); slash != std::string::npos && slash > 0) {
        tree_dir_ = tree_file.substr(0, slash);
        tree_name_ = tree_file.substr(slash + 1);
        tree_file_dir_ = tree_dir_;
        const size_t above = tree_dir_.rfind('/');
        const std::string parent = above == 0 ? "/" : tree_dir_.substr(0, above);
        std::string root = root_;
        while (root.size() > 1 && root.back() == '/') {
            root.pop_back();
        }
        if (above == std::string::npos || parent != root) {
            tree_dir_.clear(); // not directly below the root: the walk saw it as it is
        }
    }
    std::string error;
    database_ = ScanDatabase::open_for_writing(scan_database_path(), error);
    if (database_ == nullptr) {
        fail(error);
        return;
    }
    find_bind_mounts();
    writer_ = std::make_unique<ScanWriter>(*database_);
    if (!writer_->begin_scan(
            ScanStart{letter, root_, now_ns(), scan_options_json(options, method), options.host})) {
        fail(writer_->error());
        return;
    }
    thread_ = std::thread([this] { write_items(); });
}

ScanRecording::~ScanRecording() {
    // The thread uses writer_, so it has to end first. A failure it left behind makes stop_writing
    // reset writer_, hence the null check after it.
    stop_writing();
    if (writer_ != nullptr) {
        writer_->abandon();
    }
}

namespace {

// A mount point as the mount table writes it, with "\040" for a space and the like.
std::string unescaped_mount_point(std::string_view field) {
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string path;
    for (size_t i = 0; i < field.size(); ++i) {
        // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. A backslash without three octal digits
        // after it is kept as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) &&
            octal(field[i + 2]) && octal(field[i + 3])) {
            path += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0'));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

} // namespace

void ScanRecording::find_bind_mounts() {
    struct stat root {};
    if (stat(root_.c_str(), &root) != 0) {
        return;
    }
    // The mount table names every mount point by its path without links.
    std::string real_root = root_;
    if (char* resolved = realpath(root_.c_str(), nullptr)) {
        real_root = resolved;
        free(resolved);
    }
    // The closing slash keeps "/data2" from passing as a mount point below "/data".
    std::string below = real_root;
    if (below.empty() || below.back() != '/') {
        below += '/';
    }
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        // id, parent id, device, root, mount point, ...
        size_t start = 0;
        // Steps over four spaces to reach the fifth field, the mount point; a line with fewer
        // fields is skipped.
        for (int field = 0; field < 4 && start != std::string::npos; ++field) {
            start = line.find(' ', start);
            start = start == std::string::npos ? start : start + 1;
        }
        if (start == std::string::npos) {
            continue;
        }
        const size_t end = line.find(' ', start);
        const std::string point = unescaped_mount_point(
            std::string_view(line).substr(start, end == std::string::npos ? end : end - start));
        struct stat st {};
        // Another file system is never listed; the drive's own shown again may be (the root
        // too, when it is itself a bind mount of a directory below it).
        if ((point == real_root || point.starts_with(below)) && stat(point.c_str(), &st) == 0 &&
            S_ISDIR(st.st_mode) && st.st_dev == root.st_dev) {
            bind_mounted_.insert(FileKey{st.st_dev, st.st_ino});
        }
    }
}

// Call it only while the writing thread is not running, as it destroys the writer. The writer goes
// before the database it was built on.
void ScanRecording::fail(std::string reason) {
    if (writer_ != nullptr) {
        writer_->abandon();
    }
    writer_.reset();
    database_.reset();
    if (problem_) {
        problem_(reason);
    }
}

void ScanRecording::directory(const WalkedDirectory& found) {
    if (!active() || found.own == nullptr || found.own->empty()) {
        return;
    }
    const std::string& relative = found.relative_path != nullptr ? *found.relative_path : "";
    Item& item = batch_.emplace_back();
    if (!relative.empty()) {
        item.depth = static_cast<int>(std::count(relative.begin(), relative.end(), '/')) + 1;
        const size_t slash = relative.rfind('/');
        item.name = slash == std::string::npos ? relative : relative.substr(slash + 1);
        item.attr = found.attr;
    }
    item.rows = std::move(*found.own);
    if (batch_.size() == items_per_batch) {
        hand_over();
    }
}

void ScanRecording::hand_over() {
    if (batch_.empty()) {
        return;
    }
    // Items in the queue at most: enough to ride out a slow commit, and for the walk to hand
    // over its last directories without waiting, the writing thread catching up while the
    // tree file is finished; bounded however far the walk runs ahead of the database.
    constexpr size_t max_batches = 128;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < max_batches || failed_; });
    if (!failed_) {
        queue_.push_back(std::move(batch_));
        changed_.notify_all();
    }
    batch_.clear();
    batch_.reserve(items_per_batch);
}

void ScanRecording::write_items() {
    const auto failed = [this] {
        std::lock_guard lock(mutex_);
        failed_ = true;
        failure_ = writer_->error();
        queue_.clear();
        changed_.notify_all();
    };
    bool idle_work_left = true;
    while (true) {
        std::vector<Item> items;
        {
            std::unique_lock lock(mutex_);
            if (idle_work_left && queue_.empty() && !closing_ && !walk_over_) {
                // Nothing from the walk for now: the time goes to work that can wait.
                lock.unlock();
                idle_work_left = writer_->use_idle_time();
                if (!writer_->error().empty()) {
                    failed();
                    return;
                }
                continue;
            }
            changed_.wait(lock, [this] { return !queue_.empty() || closing_ || walk_over_; });
            if (queue_.empty()) {
                const bool walk_over = walk_over_;
                lock.unlock();
                if (walk_over && !writer_->end_walk()) {
                    failed();
                }
                return;
            }
            items = std::move(queue_.front());
            queue_.pop_front();
        }
        changed_.notify_all();
        for (Item& item : items) {
            if (!write(item)) {
                failed();
                return;
            }
        }
    }
}

void ScanRecording::walk_ended() {
    if (!thread_.joinable()) {
        return;
    }
    hand_over();
    {
        std::lock_guard lock(mutex_);
        walk_over_ = true;
    }
    changed_.notify_all();
}

// After the join the thread is no longer joinable, so the destructor's call following finish()
// does nothing.
void ScanRecording::stop_writing() {
    if (!thread_.joinable()) {
        return;
    }
    hand_over();
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
    if (failed_) {
        fail(failure_);
    }
}

bool ScanRecording::write(Item& item) {
    if (!record(item.rows.front(), item.depth, item.name, item.attr)) {
        return false;
    }
    for (size_t i = 1; i < item.rows.size(); ++i) {
        const OwnFigures& row = item.rows[i];
        if (!record(row, item.depth + row.depth, row.native_name(), row.attr)) {
            return false;
        }
    }
    filter_.least_wanted_file.store(writer_->least_wanted_file(), std::memory_order_relaxed);
    return true;
}

bool ScanRecording::record(const OwnFigures& own, int depth, const std::string& name,
                           uint8_t attr) {
    if (skip_below_ >= 0 && depth > skip_below_) {
        return true;
    }
    skip_below_ = -1;
    names_.resize(static_cast<size_t>(depth));
    names_.push_back(name);

    DirectoryFigures figures;
    figures.depth = depth;
    figures.name = name;
    figures.attr = attr;
    figures.flags = own.flags;
    const FileKey self{own.device, own.inode};
    const bool met_before =
        own.inode != 0 && bind_mounted_.contains(self) && !directories_met_.insert(self).second;
    bool tree_dir_here = false;
    if (depth == 1 && !met_before && tree_dir_index_ < 0 && !tree_dir_.empty() &&
        tree_dir_.compare(tree_dir_.rfind('/') + 1, std::string::npos, name) == 0) {
        tree_dir_index_ = writer_->directories_added();
        tree_dir_here = true;
    } else if (depth > 0 && !met_before && tree_file_path_.empty() &&
               tree_file_dir_.size() > name.size() && tree_file_dir_.ends_with(name) &&
               tree_file_dir_[tree_file_dir_.size() - name.size() - 1] == '/') {
        // Deeper (the user's own cache inside the drive): the directory of the tree file,
        // when the walk reached it by the same path.
        tree_dir_here = file_path(tree_name_) == tree_file_dir_ + "/" + tree_name_;
        if (tree_dir_here && tree_dir_index_ < 0) {
            tree_dir_index_ = writer_->directories_added();
        }
    }
    if (tree_dir_here) {
        tree_file_path_ = file_path(tree_name_);
    }
    if (met_before) {
        // The same directory reached a second way (a bind mount): it counts where it was met
        // first, and nothing below it is recorded here.
        skip_below_ = depth;
    } else {
        figures.own_apparent = own.apparent;
        figures.own_disk = own.disk;
        figures.files = own.files;
        figures.newest_mtime = own.newest_mtime;
        // A file with several names counts in the first directory that holds one, once,
        // however many of its names that directory holds; it is listed by the first of them
        // in name order.
        std::vector<FileKey> counted_before;
        std::vector<FileKey> first_here;
        for (const LinkedFile& file : own.linked()) {
            const FileKey key{file.device, file.inode};
            if (linked_met_.insert(key).second) {
                first_here.push_back(key);
                continue;
            }
            figures.own_apparent -= file.apparent;
            figures.own_disk -= file.disk;
            --figures.files;
            if (std::find(first_here.begin(), first_here.end(), key) == first_here.end()) {
                counted_before.push_back(key);
            }
        }
        std::sort(counted_before.begin(), counted_before.end());
        std::vector<FileKey> listed_here;
        for (const FileCandidate& file : own.candidates()) {
            bool again = false;
            if (file.linked) {
                const FileKey key{file.device, file.inode};
                again = std::binary_search(counted_before.begin(), counted_before.end(), key) ||
                        std::find(listed_here.begin(), listed_here.end(), key) != listed_here.end();
                if (!again) {
                    listed_here.push_back(key);
                }
            }
            // The tree file as the walk saw it is the old one, or a temporary file of this or
            // of another scan: the tree file is offered at its final size by finish().
            const bool replaced =
                tree_dir_here && (file.native_name == tree_name_ ||
                                  is_replacement_name(file.native_name, tree_name_));
            if (!again && !replaced && writer_->wants_file(file.apparent) &&
                !writer_->add_file_candidate(file_path(file.native_name), file.apparent, file.disk,
                                             file.mtime)) {
                return false;
            }
        }
    }
    if (!writer_->add_directory(figures)) {
        return false;
    }
    if (!met_before) {
        const int64_t index = writer_->directories_added() - 1;
        for (const LinkedFile& file : own.linked()) {
            if (!writer_->add_linked_name(index, file.native_name, file.device, file.inode,
                                          file.links, file.apparent, file.disk, file.mtime)) {
                return false;
            }
        }
    }
    return true;
}

std::string ScanRecording::file_path(const std::string& name) const {
    std::string path = root_;
    // Starts at 1 because names_[0] is the root's empty name, which root_ already covers.
    for (size_t i = 1; i < names_.size(); ++i) {
        if (path.empty() || path.back() != '/') {
            path += '/';
        }
        path += names_[i];
    }
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path + name;
}

bool ScanRecording::refresh_tree_dir() {
    if (tree_dir_index_ < 0) {
        return true;
    }
    const int fd = open(tree_file_dir_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return true; // gone since: the row keeps what the walk saw
    }
    ListedSelf self;
    int error = 0;
    const std::vector<DirEntry> entries = list_directory_fd(fd, false, &error, &self);
    close(fd);
    if (error != 0) {
        return true;
    }
    int64_t apparent = 0;
    int64_t disk = self.disk;
    int64_t files = 0;
    int64_t newest_mtime = self.mtime;
    for (const DirEntry& entry : entries) {
        newest_mtime = std::max(newest_mtime, entry.mtime);
        if (!is_counted_file(entry) || is_replacement_name(entry.native_name, tree_name_)) {
            continue; // a subdirectory has its own row; another scan's file is not there to stay
        }
        apparent = add_saturated(apparent, entry.size);
        disk = add_saturated(disk, entry.disk);
        ++files;
    }
    return writer_->refresh_directory(tree_dir_index_, apparent, disk, files, newest_mtime);
}

bool ScanRecording::offer_tree_file() {
    if (tree_file_path_.empty()) {
        return true; // the walk never listed its directory
    }
    const int fd = open(tree_file_dir_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    const bool found = fd >= 0 && fstatat(fd, tree_name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISREG(st.st_mode);
    if (fd >= 0) {
        close(fd);
    }
    return !found || writer_->refresh_file(tree_file_path_, st.st_size,
                                           static_cast<int64_t>(st.st_blocks) * 512, st.st_mtime);
}

void ScanRecording::finish() {
    stop_writing();
    if (active() &&
        (!refresh_tree_dir() || !offer_tree_file() || !writer_->finish_scan(now_ns()))) {
        fail(writer_->error());
        return;
    }
    writer_.reset();
    database_.reset();
}

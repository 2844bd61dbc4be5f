#include "scan/scan_recording.h"

#include "platform/brim_dir.h"
#include "platform/dir_search.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace {

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

ScanRecording::ScanRecording(char letter, const std::string& native_root,
                             const ScanOptions& options)
    : problem_(options.database_problem), root_(native_root) {
    if (!options.record_in_database || native_root.empty()) {
        return;
    }
    std::string error;
    database_ = ScanDatabase::open_for_writing(scan_database_path(), error);
    if (database_ == nullptr) {
        fail(error);
        return;
    }
    writer_ = std::make_unique<ScanWriter>(*database_);
    const std::string threads = std::to_string(walk_thread_count(options.walk_threads));
    // The scan writes its tree file into BRIM while the walk lists it: its row is listed again
    // at the end, as the tree file's record of it is.
    if (brim_is_on_drive(letter)) {
        writer_->refresh_at_end("BRIM");
        brim_ = root_ + (root_.ends_with('/') ? "" : "/") + "BRIM";
    }
    if (!writer_->begin_scan(
            ScanStart{letter, root_, now_ns(), R"({"threads":)" + threads + "}"})) {
        fail(writer_->error());
        return;
    }
    thread_ = std::thread([this] { write_items(); });
}

ScanRecording::~ScanRecording() {
    stop_writing();
    if (writer_ != nullptr) {
        writer_->abandon();
    }
}

void ScanRecording::fail(const std::string& reason) {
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
    if (batch_.size() == 256) {
        hand_over();
    }
}

void ScanRecording::hand_over() {
    if (batch_.empty()) {
        return;
    }
    // Items in the queue at most: enough to ride out a slow commit, bounded however far the
    // walk runs ahead of the database.
    constexpr size_t max_batches = 64;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < max_batches || failed_; });
    if (!failed_) {
        queue_.push_back(std::move(batch_));
        changed_.notify_all();
    }
    batch_.clear();
}

void ScanRecording::write_items() {
    while (true) {
        std::vector<Item> items;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
            if (queue_.empty()) {
                return;
            }
            items = std::move(queue_.front());
            queue_.pop_front();
        }
        changed_.notify_all();
        for (Item& item : items) {
            if (!write(item)) {
                std::lock_guard lock(mutex_);
                failed_ = true;
                failure_ = writer_->error();
                queue_.clear();
                changed_.notify_all();
                return;
            }
        }
    }
}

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
        if (!record(row, item.depth + row.depth, row.native_name, row.attr)) {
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
    const bool met_before =
        own.inode != 0 && !directories_met_.insert(FileKey{own.device, own.inode}).second;
    if (met_before) {
        // The same directory reached a second way (a bind mount): it counts where it was met
        // first, and nothing below it is recorded here.
        skip_below_ = depth;
    } else {
        figures.own_apparent = own.apparent;
        figures.own_disk = own.disk;
        figures.files = own.files;
        figures.newest_mtime = own.newest_mtime;
        std::vector<FileKey> counted_before;
        for (const LinkedFile& file : own.linked) {
            if (!linked_met_.insert(FileKey{file.device, file.inode}).second) {
                figures.own_apparent -= file.apparent;
                figures.own_disk -= file.disk;
                counted_before.push_back(FileKey{file.device, file.inode});
            }
        }
        for (const FileCandidate& file : own.candidates) {
            const bool again =
                file.linked && std::find(counted_before.begin(), counted_before.end(),
                                         FileKey{file.device, file.inode}) != counted_before.end();
            if (!again && writer_->wants_file(file.apparent) &&
                !writer_->add_file_candidate(file_path(file.native_name), file.apparent, file.disk,
                                             file.mtime)) {
                return false;
            }
        }
    }
    return writer_->add_directory(figures);
}

std::string ScanRecording::file_path(const std::string& name) const {
    std::string path = root_;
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

namespace {

// The own figures of a directory as the walk counts them: the sizes and blocks of its entries
// that are not directories, and its own blocks.
std::optional<RefreshedFigures> listed_again(const std::string& native_dir) {
    const int fd = open(native_dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    int error = 0;
    ListedSelf self;
    const std::vector<DirEntry> entries = list_directory_fd(fd, false, &error, &self);
    close(fd);
    if (error != 0) {
        return std::nullopt;
    }
    RefreshedFigures figures;
    figures.own_disk = self.disk;
    for (const DirEntry& entry : entries) {
        if ((entry.attr & attr_bits::directory) == 0) {
            figures.own_apparent += entry.size;
            figures.own_disk += entry.disk;
            ++figures.files;
        }
    }
    return figures;
}

} // namespace

void ScanRecording::finish() {
    stop_writing();
    const std::optional<RefreshedFigures> brim =
        active() && !brim_.empty() ? listed_again(brim_) : std::nullopt;
    if (active() && !writer_->finish_scan(now_ns(), brim)) {
        fail(writer_->error());
        return;
    }
    writer_.reset();
    database_.reset();
}

#include "scan/scan_recording.h"

#include <algorithm>
#include <chrono>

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
    if (!writer_->begin_scan(
            ScanStart{letter, root_, now_ns(), R"({"threads":)" + threads + "}"})) {
        fail(writer_->error());
    }
}

ScanRecording::~ScanRecording() {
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
    int depth = 0;
    std::string name;
    if (!relative.empty()) {
        depth = static_cast<int>(std::count(relative.begin(), relative.end(), '/')) + 1;
        const size_t slash = relative.rfind('/');
        name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    }
    const std::vector<OwnFigures>& rows = *found.own;
    record(rows.front(), depth, name, depth == 0 ? 0 : found.attr);
    for (size_t i = 1; i < rows.size() && active(); ++i) {
        record(rows[i], depth + rows[i].depth, rows[i].native_name, rows[i].attr);
    }
    if (active()) {
        filter_.least_wanted_file.store(writer_->least_wanted_file(), std::memory_order_relaxed);
    }
}

void ScanRecording::record(const OwnFigures& own, int depth, const std::string& name,
                           uint8_t attr) {
    if (skip_below_ >= 0 && depth > skip_below_) {
        return;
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
                fail(writer_->error());
                return;
            }
        }
    }
    if (!writer_->add_directory(figures)) {
        fail(writer_->error());
    }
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

void ScanRecording::finish() {
    if (active() && !writer_->finish_scan(now_ns())) {
        fail(writer_->error());
        return;
    }
    writer_.reset();
    database_.reset();
}

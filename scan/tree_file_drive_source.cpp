#include "scan/tree_file_drive_source.h"

#include "platform/cp437.h"
#include "platform/drives.h"
#include "platform/io_codes.h"
#include "scan/tree_access.h"
#include "treefile/tree_file_source.h"

TreeFileDriveSource::TreeFileDriveSource(char drive_letter, Measure chosen, int64_t count,
                                         int64_t written_ns)
    : DriveSource(drive_letter, chosen), count_(count), written_ns_(written_ns) {}

TreeFileDriveSource::~TreeFileDriveSource() {
    if (kept_) {
        kept_->close();
    }
}

int TreeFileDriveSource::read(int64_t first, int64_t end, const Visit& visit) {
    if (kept_) {
        TreeFileSource source(*kept_);
        return source.read(first, end, visit);
    }
    TreeFile file;
    open_failure_ = file.open(drive(), true);
    if (open_failure_ != io::ok) {
        return open_failure_;
    }
    TreeFileSource source(file);
    const int code = source.read(first, end, visit);
    file.close();
    return code;
}

int TreeFileDriveSource::hold_open() {
    if (kept_) {
        return io::ok;
    }
    auto file = std::make_unique<TreeFile>();
    if (const int code = file->open(drive(), true); code != io::ok) {
        return code;
    }
    kept_ = std::move(file);
    holding_ = true;
    return io::ok;
}

int TreeFileDriveSource::release() {
    if (!holding_) {
        return io::ok;
    }
    holding_ = false;
    const int code = kept_->close();
    kept_.reset();
    return code;
}

std::string TreeFileDriveSource::shown_path(int64_t k) {
    std::string path;
    read_one(k, [&](const Directory& directory) { path = utf8_from_cp437(directory.path); });
    return path;
}

std::string TreeFileDriveSource::shown_path_of(int64_t, const Directory& directory) {
    return utf8_from_cp437(directory.path);
}

std::string TreeFileDriveSource::chart_name(int64_t k) {
    if (kept_) {
        return get_dir_name(*kept_, k);
    }
    TreeFile file;
    file.open(drive(), true);
    std::string name = get_dir_name(file, k);
    file.close();
    return name;
}

std::string TreeFileDriveSource::native_path_of(const Directory& directory, const std::string&) {
    return ::native_path(directory.path);
}

std::unique_ptr<DriveSource> TreeFileDriveSource::open_copy() const {
    auto file = std::make_unique<TreeFile>();
    if (file->open(drive(), true) != io::ok) {
        return nullptr;
    }
    auto copy =
        std::make_unique<TreeFileDriveSource>(drive(), chosen_measure(), count_, written_ns_);
    copy->kept_ = std::move(file);
    return copy;
}

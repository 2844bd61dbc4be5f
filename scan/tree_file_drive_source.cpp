/*
 * Serves a drive's directories from the records of its tree file, normally opening the file for
 * one read and closing it again. Such reads go through open_own, which compares the version of the
 * file found with the one this source stands for; a mismatch sets stale_, after which reads visit
 * nothing. While kept_ holds an open file, reads and chart names use that handle directly, with no
 * further version check.
 */
#include "scan/tree_file_drive_source.h"

#include "platform/cp437.h"
#include "platform/drives.h"
#include "platform/io_codes.h"
#include "scan/tree_access.h"
#include "treefile/tree_file_source.h"

TreeFileDriveSource::TreeFileDriveSource(char drive_letter, Measure chosen, int64_t count,
                                         int64_t written_ns, FileVersion version)
    : DriveSource(drive_letter, chosen), count_(count), written_ns_(written_ns), version_(version) {
}

int TreeFileDriveSource::open_own(TreeFile& file) {
    open_failure_ = file.open(drive(), true);
    if (open_failure_ != io::ok) {
        return open_failure_;
    }
    if (version_ == FileVersion{}) {
        version_ = file.version(); // none given: the first file found is the source's
    }
    if (file.version() == version_) {
        return io::ok;
    }
    file.close();
    // stale_ is set before the listeners are told, so one that reads this source again from its
    // callback gets nothing instead of opening the file once more.
    if (!stale_) {
        stale_ = true;
        tell_changed();
    }
    return io::ok;
}

TreeFileDriveSource::~TreeFileDriveSource() {
    // Still set here for a copy, whose file release() leaves alone, or for a view that was never
    // released.
    if (kept_) {
        kept_->close();
    }
}

int TreeFileDriveSource::read(int64_t first, int64_t end, const Visit& visit) {
    if (kept_) {
        TreeFileSource source(*kept_);
        return source.read(first, end, visit);
    }
    if (stale_) {
        return io::ok;
    }
    TreeFile file;
    // io::ok with stale_ set means that open_own has already closed the file, so both must be
    // tested before reading.
    if (const int code = open_own(file); code != io::ok || stale_) {
        return code;
    }
    TreeFileSource source(file);
    const int code = source.read(first, end, visit);
    file.close();
    return code;
}

int TreeFileDriveSource::hold_open() {
    // Returning without setting holding_ matters for a copy: a later release() then does nothing
    // and the copy keeps its file.
    if (kept_) {
        return io::ok;
    }
    if (stale_) {
        return io::ok;
    }
    auto file = std::make_unique<TreeFile>();
    if (const int code = open_own(*file); code != io::ok || stale_) {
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
    // Later reads open the file by name again, and so check its version again.
    kept_.reset();
    return code;
}

std::string TreeFileDriveSource::shown_path(int64_t k) {
    std::string path;
    // The path stays empty when no record is handed over, as with a stale source.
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
    if (stale_) {
        return {};
    }
    TreeFile file;
    open_own(file);
    if (stale_) {
        return {};
    }
    std::string name = get_dir_name(file, k);
    file.close();
    return name;
}

std::string TreeFileDriveSource::native_path_of(const Directory& directory, const std::string&) {
    return ::native_path(directory.path);
}

std::unique_ptr<DriveSource> TreeFileDriveSource::open_copy() const {
    // A file of its own: the view's reads go on on this thread meanwhile.
    auto file = std::make_unique<TreeFile>();
    // Being const, this neither marks the source stale nor records the open's failure; a replaced
    // file only yields no copy.
    if (stale_ || file->open(drive(), true) != io::ok ||
        (version_ != FileVersion{} && file->version() != version_)) {
        return nullptr;
    }
    // The copy takes the version of the file just opened, so it is pinned even when this source
    // has none yet.
    auto copy = std::make_unique<TreeFileDriveSource>(drive(), chosen_measure(), count_,
                                                      written_ns_, file->version());
    copy->kept_ = std::move(file);
    return copy;
}

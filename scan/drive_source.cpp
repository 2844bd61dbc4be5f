#include "scan/drive_source.h"

#include "platform/brim_dir.h"
#include "platform/drives.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"
#include "scan/drive_changes.h"
#include "scan/recorded_scan_source.h"
#include "scan/tree_access.h"
#include "scan/tree_file_drive_source.h"
#include "treefile/tree_file.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

int DriveSource::read_outline(int64_t first, int64_t end, const OutlineVisit& visit) {
    const Measure in = measure();
    return read(first, end, [&](int64_t k, const Directory& d) {
        DirectoryOutline outline;
        outline.parent = d.parent;
        outline.level = d.level;
        outline.own = d.own(in);
        outline.cumulative = d.cumulative(in);
        outline.subtree = d.subtree(in);
        outline.exact = d.exact;
        return visit(k, outline);
    });
}

DriveSource::DriveSource(char drive_letter, Measure chosen)
    : drive_(drive_letter), chosen_(chosen),
      drive_revision_at_open_(drive_changes::revision(drive_letter)) {}

DriveSource::~DriveSource() {
    drive_changes::stop_all_of(this);
}

int DriveSource::add_change_listener(ChangeListener listener) {
    return drive_changes::listen(drive_, std::move(listener), this);
}

void DriveSource::remove_change_listener(int key) {
    drive_changes::stop(key);
}

void DriveSource::tell_changed() {
    ++told_;
    drive_changes::tell_owner(this);
}

uint64_t DriveSource::revision() const {
    return told_ + (drive_changes::revision(drive_) - drive_revision_at_open_);
}

std::unique_ptr<DriveSource> open_drive_source(char drive_letter, const ScanOptions& options,
                                               const SourceRequest& request) {
    if (other_host_drive(drive_letter)) {
        // Another machine's drive has only its recorded scans here: nothing is scanned and no
        // tree file is read. Without a scan it shows no directories (count() −1).
        std::string problem;
        std::unique_ptr<DriveSource> source;
        if (!request.tree_file_only) {
            source = open_recorded_scan(drive_letter, -1, request.measure, problem);
        }
        if (!problem.empty() && request.tells_database_problem && options.database_problem) {
            options.database_problem(problem);
        }
        if (!source) {
            source = std::make_unique<TreeFileDriveSource>(drive_letter, request.measure, -1, -1,
                                                           FileVersion{});
        }
        source->set_fallback_reason(std::move(problem));
        return source;
    }
    TreeFile file;
    bool has_tree_file = file.open(drive_letter, true) == io::ok;
    std::string problem;
    const auto recorded = [&](int64_t not_before_ns) -> std::unique_ptr<DriveSource> {
        if (request.tree_file_only) {
            return nullptr;
        }
        std::unique_ptr<RecordedScanSource> scan = open_recorded_scan(
            drive_letter, request.newest_recorded ? -1 : not_before_ns, request.measure, problem);
        if (scan && scan->count() > request.most_directories) {
            scan.reset();
        }
        return scan;
    };
    std::unique_ptr<DriveSource> source;
    if (!has_tree_file && request.without_tree_file != WithoutTreeFile::scan) {
        source = recorded(-1);
    }
    if (!source && !has_tree_file && request.without_tree_file != WithoutTreeFile::show_recorded) {
        // A scan now, which writes the tree file and records the drive in the database when it
        // can; a tree file that cannot be opened after it ends the program. A scan stopped by
        // the user leaves the drive without directories to show.
        has_tree_file = open_or_scan(file, drive_letter, options);
    }
    const int64_t records = has_tree_file ? std::max<int64_t>(file.count(), 0) : -1;
    const int64_t written_ns = file.modified_ns();
    const FileVersion version = file.version();
    if (has_tree_file) {
        if (const int code = file.close(); code != io::ok) {
            run_time_error(code);
        }
        source = recorded(written_ns);
    }
    if (!problem.empty() && request.tells_database_problem && options.database_problem) {
        options.database_problem(problem);
    }
    // The layer read only a tree file it trusts (and counted only its time against the
    // recorded scan's); one it passed over is told.
    if (const std::string refusal = brim_refusal(drive_letter);
        !refusal.empty() && options.tree_file_problem) {
        const std::optional<std::string> root = drive_root(drive_letter);
        options.tree_file_problem(refusal + "; the tree file in " +
                                  (root ? per_user_brim_dir(*root) : std::string()) +
                                  " is used instead");
    }
    if (!source) {
        source = std::make_unique<TreeFileDriveSource>(drive_letter, request.measure, records,
                                                       written_ns, version);
    }
    source->set_fallback_reason(std::move(problem));
    return source;
}

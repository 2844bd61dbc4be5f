#include "views/spacemap/space_map_source.h"

#include "db/scan_database.h"
#include "db/scan_reader.h"
#include "platform/brim_dir.h"
#include "platform/cp437.h"
#include "platform/drives.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"
#include "scan/tree_access.h"
#include "treefile/tree_file.h"
#include "treefile/tree_file_source.h"

#include <ctime>
#include <sys/stat.h>

namespace {

/// The modification time of the drive's tree file as reading finds it: the newer of the one on
/// the drive and the per-user one.
int64_t tree_file_time(char drive) {
    int64_t newest = 0;
    const auto consider = [&newest](const std::string& native) {
        struct stat st {};
        if (!native.empty() && ::stat(native.c_str(), &st) == 0) {
            newest = std::max<int64_t>(newest, st.st_mtim.tv_sec);
        }
    };
    consider(native_path(tree_file_path(drive)));
    if (const std::optional<std::string> root = drive_root(drive)) {
        const std::string per_user = per_user_brim_dir(*root);
        if (!per_user.empty()) {
            consider(per_user + "/BRV32.TRE");
        }
    }
    return newest;
}

} // namespace

SpaceMapSource::SpaceMapSource(char drive_letter, const ScanOptions& scan_options,
                               SpaceMeasure measure)
    : drive_(drive_letter), measure_(measure) {
    const auto newest_scan = [this]() -> std::optional<ScanSummary> {
        std::string error;
        auto database = ScanDatabase::open_for_reading(scan_database_path(), error);
        if (!database) {
            return std::nullopt;
        }
        std::optional<ScanSummary> scan = newest_complete_scan(*database, drive_, error);
        // A scan of another directory that the letter named once, or one older than the tree
        // file (written by a scan that could not record into the database), is not this
        // drive's present state. The scan writes the tree file just before it completes its
        // row: a few seconds between the two are the same scan.
        const std::optional<std::string> root = drive_root(drive_);
        if (!scan || (root && scan->root != *root) ||
            tree_file_time(drive_) > scan->finished_ns / 1'000'000'000 + 5) {
            return std::nullopt;
        }
        database_ = std::move(database);
        return scan;
    };
    std::optional<ScanSummary> scan = newest_scan();
    if (!scan) {
        // No scan in the database: the tree file, made by a scan now when there is none. That
        // scan records the drive in the database too, when it can.
        TreeFile file;
        open_or_scan(file, drive_, scan_options);
        file.close();
        scan = newest_scan();
    }
    if (scan) {
        // The rows themselves are read by take_nodes, which may run on another thread.
        scan_ = std::make_unique<ScanDirectorySource>(*database_, scan->id);
        const int64_t count = scan_->count();
        scan_time_ = scan->finished_ns / 1'000'000'000;
        if (count > 0 && count <= INT32_MAX) {
            return;
        }
        scan_.reset();
        database_.reset();
    }
    measure_ = SpaceMeasure::apparent;
    read_tree_file(scan_options);
    scan_time_ = tree_file_time(drive_);
}

SpaceMapSource::~SpaceMapSource() = default;

std::vector<SpaceNode> SpaceMapSource::take_nodes() {
    if (scan_ && nodes_.empty()) {
        read_database();
    }
    return std::move(nodes_);
}

void SpaceMapSource::read_database() {
    const int64_t count = scan_->count();
    nodes_.reserve(static_cast<size_t>(count));
    const bool disk = measure_ == SpaceMeasure::disk;
    const int code = scan_->read(0, count, [&](int64_t, const ScannedDirectory& d) {
        nodes_.push_back({static_cast<int32_t>(d.parent), d.depth,
                          disk ? d.cum_disk : d.cum_apparent, disk ? d.own_disk : d.own_apparent});
        return true;
    });
    if (code != io::ok) {
        nodes_.clear();
    }
}

void SpaceMapSource::read_tree_file(const ScanOptions& scan_options) {
    TreeFile file;
    open_or_scan(file, drive_, scan_options);
    TreeFileSource source(file);
    const int64_t count = std::min<int64_t>(source.count(), INT32_MAX);
    std::vector<int32_t> depths;
    depths.reserve(static_cast<size_t>(std::max<int64_t>(count, 0)));
    nodes_.reserve(depths.capacity());
    // The root and the top-level directories both have one backslash in their paths.
    const int code = source.read(0, count, [&](int64_t k, const Directory& d) {
        const int32_t depth = k == 0 ? 0 : d.depth();
        depths.push_back(depth);
        nodes_.push_back({-1, depth, d.cumulative_size, d.own_size});
        return true;
    });
    if (code != io::ok) {
        run_time_error(code);
    }
    if (int closed = file.close(); closed != io::ok) {
        run_time_error(closed);
    }
    const std::vector<int32_t> parents = parents_of_preorder(depths);
    for (size_t i = 0; i < nodes_.size(); ++i) {
        nodes_[i].parent = parents[i];
    }
}

SpaceFigures SpaceMapSource::figures_of(int32_t k) {
    SpaceFigures figures;
    const bool disk = measure_ == SpaceMeasure::disk;
    if (scan_) {
        scan_->read_one(k, [&](const ScannedDirectory& d) {
            figures.cumulative = disk ? d.cum_disk : d.cum_apparent;
            figures.own = disk ? d.own_disk : d.own_apparent;
            figures.files = d.files;
        });
        figures.path = scan_->path_of(k).value_or(std::string());
        return figures;
    }
    TreeFile file;
    if (file.open(drive_, true) != io::ok) {
        return figures;
    }
    TreeFileSource source(file);
    source.read_one(k, [&](const Directory& d) {
        figures.path = utf8_from_cp437(d.path);
        figures.cumulative = d.cumulative_size;
        figures.own = d.own_size;
        figures.files = d.file_count;
    });
    file.close();
    return figures;
}

std::string scan_time_text(int64_t seconds) {
    if (seconds <= 0) {
        return "unknown";
    }
    const auto t = static_cast<time_t>(seconds);
    struct tm parts {};
    localtime_r(&t, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}

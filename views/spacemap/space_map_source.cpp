/*
 * Reads one drive's directories for the map and answers later questions about single ones. The
 * constructor settles where they come from: with a database scan it keeps view_ and leaves the
 * rows to take_nodes, with a tree file it reads them into nodes_ at once and closes the file. From
 * then on a set view_ decides the path taken in figures_of, selected and find, which without it go
 * back to the tree file. A directory is known by its index in the listing, which holds for this
 * source alone.
 */
#include "views/spacemap/space_map_source.h"

#include "db/scan_reader.h"
#include "platform/cp437.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"
#include "scan/database_view.h"
#include "scan/tree_access.h"
#include "treefile/tree_file.h"
#include "treefile/tree_file_source.h"

#include <climits>
#include <ctime>

SpaceMapSource::SpaceMapSource(char drive_letter, const ScanOptions& scan_options, Measure measure)
    : drive_(drive_letter), measure_(measure) {
    TreeFile file;
    const bool has_tree_file = file.open(drive_, true) == io::ok;
    // −1 stands for no tree file to compare the scan with.
    int64_t tree_file_ns = has_tree_file ? file.records().modified_ns() : -1;
    std::string problem;
    std::optional<DatabaseView> view = database_view(drive_, tree_file_ns, problem);
    if (!view && !has_tree_file) {
        // Neither: a scan now, which writes the tree file and records the drive in the database
        // when it can.
        open_or_scan(file, drive_, scan_options);
        tree_file_ns = file.records().modified_ns();
        view = database_view(drive_, tree_file_ns, problem);
    }
    // SpaceNode holds its parent as a 32-bit index, so a larger scan is not taken.
    if (view && view->directories->count() > 0 && view->directories->count() <= INT32_MAX) {
        // The rows themselves are read by take_nodes, which may run on another thread.
        file.close();
        scan_time_ = view->directories->scan().finished_ns / 1'000'000'000;
        view_ = std::make_unique<DatabaseView>(std::move(*view));
        return;
    }
    // The database path has returned by now and kept the measure asked for; a tree file has
    // apparent sizes only.
    measure_ = Measure::apparent;
    // A time of −1 becomes 0 here, which scan_time_text writes as "unknown".
    scan_time_ = std::max<int64_t>(tree_file_ns, 0) / 1'000'000'000;
    TreeFileSource source(file);
    read_nodes(source);
    if (int code = file.close(); code != io::ok) {
        run_time_error(code);
    }
}

SpaceMapSource::~SpaceMapSource() = default;

std::vector<SpaceNode> SpaceMapSource::take_nodes() {
    // Only a database scan can still be unread here; a tree file's nodes are already in place.
    if (view_ && nodes_.empty()) {
        read_scan_rows();
    }
    return std::move(nodes_);
}

void SpaceMapSource::read_scan_rows() {
    // The rows as the database holds them: the map needs no listing lines, which cost the
    // views' reader a look at every directory's siblings and ancestors.
    ScanDirectorySource rows(*view_->database, view_->directories->scan().id);
    const int64_t count = rows.count();
    if (count <= 0 || count > INT32_MAX) {
        return;
    }
    nodes_.reserve(static_cast<size_t>(count));
    const bool disk = measure_ == Measure::disk;
    const int code = rows.read(0, count, [&](int64_t, const ScannedDirectory& d) {
        nodes_.push_back({static_cast<int32_t>(d.parent), d.depth,
                          disk ? d.cum_disk : d.cum_apparent, disk ? d.own_disk : d.own_apparent});
        return true;
    });
    if (code != io::ok) {
        nodes_.clear(); // a scan that cannot be read whole is not shown in part
    }
}

void SpaceMapSource::read_nodes(DirectorySource& source) {
    const int64_t count = std::min<int64_t>(source.count(), INT32_MAX);
    if (count <= 0) {
        return;
    }
    nodes_.reserve(static_cast<size_t>(count));
    bool parents_known = true;
    const int code = source.read(0, count, [&](int64_t k, const Directory& d) {
        // A tree file's cumulative figure may be blank: the layout then weighs the directory by
        // what is below it.
        const int64_t cumulative = d.cumulative(measure_);
        // Only the first directory may have depth 0; any other one is put at 1 or deeper, so that
        // the map has a single root.
        const int32_t depth = k == 0 ? 0 : std::max(d.level, 1);
        // One missing parent below the root is enough to have all of them worked out again after
        // the read.
        parents_known = parents_known && (k == 0 || d.parent >= 0);
        nodes_.push_back({static_cast<int32_t>(d.parent), depth, cumulative, d.own(measure_)});
        return true;
    });
    if (code != io::ok) {
        run_time_error(code);
    }
    if (!parents_known) {
        std::vector<int32_t> depths;
        depths.reserve(nodes_.size());
        for (const SpaceNode& node : nodes_) {
            depths.push_back(node.depth);
        }
        // In pre-order a directory's parent is the nearest earlier one that is a level higher:
        // depths 0, 1, 2, 1 give the last three the parents 0, 1 and 0.
        const std::vector<int32_t> parents = parents_of_preorder(depths);
        for (size_t i = 0; i < nodes_.size(); ++i) {
            nodes_[i].parent = parents[i];
        }
    }
}

SpaceFigures SpaceMapSource::figures_of(int32_t k) {
    SpaceFigures figures;
    // Shared by both sources. The path is converted from CP437, which suits a tree file; for a
    // database scan it is replaced by shown_path below.
    const auto take = [&](const Directory& d) {
        figures.own = d.own(measure_);
        figures.files = d.file_count;
        if (!d.path.empty()) {
            figures.path = utf8_from_cp437(d.path);
        }
    };
    if (view_) {
        view_->directories->read_one(k, take);
        figures.path = view_->directories->shown_path(k);
        return figures;
    }
    // The tree file is opened for this one question and closed again. If that fails, the figures
    // go back with an empty path and zeros.
    TreeFile file;
    if (file.open(drive_, true) != io::ok) {
        return figures;
    }
    TreeFileSource source(file);
    source.read_one(k, take);
    file.close();
    return figures;
}

std::optional<SelectedDirectory> SpaceMapSource::selected(int32_t k) {
    return read_selected_directory(drive_, view_ ? view_->directories.get() : nullptr, k, measure_);
}

int32_t SpaceMapSource::find(const SelectedDirectory& directory) {
    // The index stored in the directory may come from another source, so it is looked up again
    // instead of being used as it is.
    int64_t k = -1;
    if (view_) {
        k = find_directory(*view_->directories, view_->directories.get(), directory);
    } else {
        TreeFile file;
        if (file.open(drive_, true) != io::ok) {
            return -1;
        }
        TreeFileSource source(file);
        k = find_directory(source, nullptr, directory);
        file.close();
    }
    // Narrowed only after the range check; an index beyond 32 bits counts as not found.
    return k >= 0 && k <= INT32_MAX ? static_cast<int32_t>(k) : -1;
}

std::string scan_time_text(int64_t seconds) {
    if (seconds <= 0) {
        return "unknown";
    }
    const auto t = static_cast<time_t>(seconds);
    struct tm parts {};
    localtime_r(&t, &parts);
    // The text takes 16 characters and the closing zero, which fits the 32.
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}

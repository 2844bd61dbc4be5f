#pragma once

#include "charts/space_layout.h"
#include "scan/drive_source.h"
#include "treefile/directory_source.h"
#include "views/common/selection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct ScanOptions;

/// What one directory of the map holds, for its tooltip.
struct SpaceFigures {
    /// The whole path, UTF-8.
    std::string path;
    /// In the source's measure: the directory's own files.
    int64_t own = 0;
    int64_t files = 0;
};

/// The drive's largest files placed in the directories of the map's tree that hold them, for
/// the map's file tiles.
struct SpaceMapFiles {
    /// Each directory's files in the source's measure, largest first (charts/space_layout.h).
    SpaceFileSizes sizes;
    /// The whole native path of each file, in the same places.
    std::unordered_map<int32_t, std::vector<std::string>> paths;
};

/// The directories of one drive for the space map, in one measure: the drive's source
/// (scan/drive_source.h), which has apparent sizes only when it is a tree file. When the drive
/// has neither a tree file nor a recorded scan, it is scanned first (under the wait dialog), and
/// the scan it makes is read.
class SpaceMapSource {
  public:
    SpaceMapSource(char drive_letter, const ScanOptions& scan_options, Measure measure);
    ~SpaceMapSource();
    SpaceMapSource(const SpaceMapSource&) = delete;
    SpaceMapSource& operator=(const SpaceMapSource&) = delete;

    char drive_letter() const { return source_->drive(); }
    /// The measure of the sizes: apparent for a tree file whatever was asked.
    Measure measure() const { return source_->measure(); }
    const DriveSource& source() const { return *source_; }
    DriveSource& source() { return *source_; }
    /// When the scan was made, as seconds since 1970: the end of the database scan, or the
    /// tree file's modification time (0 when unknown).
    int64_t scan_time() const { return scan_time_; }

    /// The directories in pre-order, each with its parent, depth, cumulative and own size, once:
    /// the rows of a recorded scan are read now (nothing when they cannot be read), those of a
    /// tree file were read by the constructor. It may be called on another thread, provided
    /// nothing else of the source is used meanwhile.
    std::vector<SpaceNode> take_nodes();

    /// Directory k's path and figures; the path empty when it cannot be read.
    SpaceFigures figures_of(int32_t k);

    /// Directory k's name as a label shows it, in UTF-8: its last name, the whole shown path for
    /// the root; empty when it cannot be read. One read of one directory.
    std::string name_of(int32_t k);

    /// The largest files the source keeps (a recorded scan's; a tree file keeps none), each in
    /// the directory of tree (made from take_nodes) that holds it, found by its names from the
    /// root down: one read of each child of every directory on the way. A file whose directory
    /// is not found (a name that is not UTF-8, a file outside the root) is left out.
    SpaceMapFiles largest_files(const SpaceTree& tree);

    /// Directory k as the Directory commands take it (views/common/selection.h); nothing when
    /// it cannot be read.
    std::optional<SelectedDirectory> selected(int32_t k);
    /// Where a directory selected in an earlier source of the drive is in this one; −1 when it
    /// is not there.
    int32_t find(const SelectedDirectory& directory);

  private:
    /// Reads every directory; a tree file that cannot be read ends the program with the run
    /// time's report.
    void read_nodes();

    std::unique_ptr<DriveSource> source_;
    int64_t scan_time_ = 0;
    std::vector<SpaceNode> nodes_;
};

/// The local date and time of seconds since 1970, "2026-12-18 21:05"; "unknown" for 0.
std::string scan_time_text(int64_t seconds);

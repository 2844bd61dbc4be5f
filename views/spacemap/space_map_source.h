#pragma once

#include "charts/space_layout.h"
#include "treefile/directory_source.h"
#include "views/common/selection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct DatabaseView;
struct ScanOptions;

/// What one directory of the map holds, for its tooltip.
struct SpaceFigures {
    /// The whole path, UTF-8.
    std::string path;
    /// In the source's measure: the directory's own files.
    int64_t own = 0;
    int64_t files = 0;
};

/// The directories of one drive for the space map, in one measure: the scan a view of the
/// drive shows from the scan database (database_view: the newest complete scan of the drive's
/// present root, no older than its tree file), otherwise the drive's tree file, which has
/// apparent sizes only. When there is neither, the drive is scanned first (open_or_scan, under
/// the wait dialog), and the scan it makes is read.
class SpaceMapSource {
  public:
    SpaceMapSource(char drive_letter, const ScanOptions& scan_options, Measure measure);
    ~SpaceMapSource();
    SpaceMapSource(const SpaceMapSource&) = delete;
    SpaceMapSource& operator=(const SpaceMapSource&) = delete;

    char drive_letter() const { return drive_; }
    /// The measure of the sizes: apparent for a tree file whatever was asked.
    Measure measure() const { return measure_; }
    /// True when the directories come from the scan database.
    bool from_database() const { return view_ != nullptr; }
    /// When the scan was made, as seconds since 1970: the end of the database scan, or the
    /// tree file's modification time (0 when unknown).
    int64_t scan_time() const { return scan_time_; }

    /// The directories in pre-order, each with its parent, depth, cumulative and own size, once:
    /// the rows of a database scan are read now (nothing when they cannot be read), those of a
    /// tree file were read by the constructor. It may be called on another thread, provided
    /// nothing else of the source is used meanwhile.
    std::vector<SpaceNode> take_nodes();

    /// Directory k's path and figures; the path empty when it cannot be read.
    SpaceFigures figures_of(int32_t k);

    /// Directory k as the Directory commands take it (views/common/selection.h); nothing when
    /// it cannot be read.
    std::optional<SelectedDirectory> selected(int32_t k);
    /// Where a directory selected in an earlier source of the drive is in this one; −1 when it
    /// is not there.
    int32_t find(const SelectedDirectory& directory);

  private:
    /// The tree file's directories; a failed read ends the program with the run time's report.
    void read_nodes(DirectorySource& source);
    void read_scan_rows();

    char drive_;
    Measure measure_;
    int64_t scan_time_ = 0;
    std::vector<SpaceNode> nodes_;
    std::unique_ptr<DatabaseView> view_;
};

/// The local date and time of seconds since 1970, "2026-12-18 21:05"; "unknown" for 0.
std::string scan_time_text(int64_t seconds);

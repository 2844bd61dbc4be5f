#pragma once

#include "scan/drive_source.h"
#include "treefile/directory_source.h"
#include "views/common/background_job.h"
#include "views/treemap/listing_order.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

/// The widest figures of a listing, which the column widths are made from: the largest own size,
/// cumulative size, file count and subtree count in the listing's measure, and the most glyph
/// cells before any name.
struct ListingFigures {
    int64_t own = 0;
    int64_t cumulative = 0;
    int64_t files = 0;
    int64_t subtree = 0;
    /// The smallest of each (a damaged tree file may hold negative fields).
    int64_t least_own = 0;
    int64_t least_files = 0;
    int deepest_prefix = 0;

    /// Takes in one directory shown with the given prefix.
    void add(const Directory& directory, Measure measure, int prefix);
};

/// Glyph cells before a directory's name: the tree file's prefix rule for its lines (a name that
/// begins with a byte above 0xB2 loses it to the prefix), the exact glyph count for UTF-8 lines.
int shown_prefix(const Directory& directory);

/// What the tree map lists: the drive's source (scan/drive_source.h), in its pre-order or
/// largest first.
///
/// The widest figures are known once the whole listing has been read. A listing of up to
/// background_threshold directories is read at construction; a larger one on a thread of its
/// own (through a copy of the source) while the window already shows the rows
/// it needs: figures() then holds the root's figures only and ready() is false until the result
/// is in. The search stops early when the listing goes (a database query runs to its end).
class ListingSource {
  public:
    static constexpr int64_t background_threshold = 100000;

    /// The directories of `source`. found_at_once: the most directories whose widest figures
    /// are found during construction; a larger listing has them found in the background.
    explicit ListingSource(std::unique_ptr<DriveSource> source,
                           int64_t found_at_once = background_threshold);
    ~ListingSource();
    ListingSource(const ListingSource&) = delete;
    ListingSource& operator=(const ListingSource&) = delete;

    char drive() const { return source_->drive(); }
    int64_t count() const { return count_; }
    DriveSource& source() { return *source_; }
    const DriveSource& source() const { return *source_; }
    bool has_disk_usage() const { return source_->has_disk_usage(); }
    /// The recorded scan listed and its database's path; 0 and empty when there is none.
    int64_t scan_id() const { return source_->recorded_scan() ? source_->recorded_scan()->id : 0; }
    std::string database_path() const { return source_->database_path(); }
    /// The directory on each row when the listing has an order of its own (row → directory);
    /// empty when the rows are the directories' own pre-order.
    std::vector<int32_t> row_order() const;
    /// The measure the user chose.
    Measure chosen_measure() const { return source_->chosen_measure(); }
    /// The measure the figures are in: disk only from a source that has disk usage.
    Measure measure() const { return source_->measure(); }

    /// Hands directories first to end − 1 to visit; the codes of DirectorySource::read. A tree
    /// file that cannot be opened ends the program with the run time's error report.
    int read(int64_t first, int64_t end, const DirectorySource::Visit& visit);
    /// Lists each directory's children largest first from now on: reads every directory once
    /// to make the order (listing_order.h); read and shown_path then count rows in it.
    void set_ordering(ListingOrdering ordering);
    ListingOrdering ordering() const {
        return order_ ? ListingOrdering::largest_first : ListingOrdering::file_system;
    }
    /// The directory (its index in the tree file or the scan) that row r shows, and back: the
    /// same number unless the listing is ordered largest first.
    int64_t directory_at(int64_t row) const { return order_ ? order_->at(row) : row; }
    int64_t row_of(int64_t k) const { return order_ ? order_->row_of(k) : k; }

    /// The rows whose directory keep accepts, in row order: one pass over the listing in the
    /// order it is stored, whatever order the rows show it in (a find through a large sorted
    /// listing reads each directory once this way). The directories are handed over with their
    /// stored lines.
    std::vector<int64_t> rows_where(const std::function<bool(const Directory&)>& keep);

    /// The same pass for a thread of its own: made here (a copy of the source opened, the
    /// listing's order copied), run there as often as wanted, one run at a time; each run polls
    /// stop between directories and returns early once asked to stop. It never reads through
    /// this listing, which may go before it. Empty when the source cannot be opened again.
    using RowSearch = std::function<std::vector<int64_t>(
        const std::function<bool(const Directory&)>& keep, const std::stop_token& stop)>;
    RowSearch search_copy() const;

    /// Directory k's whole path as shown, in UTF-8 ("C:\WINDOWS\SYSTEM" from a tree file,
    /// "/home/ann/src" from the database); empty when k cannot be read.
    std::string shown_path(int64_t k);

    const ListingFigures& figures() const { return figures_; }
    bool ready() const { return ready_; }
    /// Starts finding the figures in the background when they are not known yet; on_ready
    /// runs on this thread once they are (never after the listing is gone).
    void find_figures(std::function<void()> on_ready);
    /// Waits for the background search, if any, and takes its result.
    void wait_for_figures();

  private:
    int read_stored(int64_t first, int64_t end, const DirectorySource::Visit& visit);

    std::unique_ptr<DriveSource> source_;
    int64_t count_;
    ListingFigures figures_;
    bool ready_ = false;
    BackgroundJob finder_;
    std::optional<ListingOrder> order_;
};

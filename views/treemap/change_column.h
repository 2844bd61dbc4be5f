#pragma once

#include "db/scan_growth.h"
#include "scan/recorded_scan_source.h"
#include "treefile/directory_source.h"
#include "treefile/size_text.h"
#include "views/common/background_job.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DeviceContext;
class ListingSource;
class QObject;
struct RowLayout;

/// The first word of the column's caption (ChangeColumn::caption), as the catalogue gives it,
/// in code page 437.
std::string change_caption();

/// The caption of a column against an older scan that ended at older_finished_ns (nanoseconds
/// since 1970): "Change since 2027-01-04 21:40", in local time.
std::string change_caption_since(int64_t older_finished_ns);

/// What the Change column says of one row.
struct RowChange {
    enum class Kind : uint8_t { same, changed, added, removed };
    Kind kind = Kind::same;
    /// The signed change of the directory's cumulative bytes in the listing's measure.
    int64_t bytes = 0;
};

/// The column's text: the signed change in the units ("+1,234,567", "-89,000", "+1.5 MB"),
/// blank when it is 0, then " new" or " removed" for a directory in one scan only.
std::string change_text(const RowChange& change, SizeUnits units = SizeUnits::bytes);

/// The newer scan's listing with the directories of the older scan that are gone put in: each
/// removed directory with its whole subtree sits where it was among its older siblings, after
/// the subtree of the nearest earlier sibling that is still there (or right after its parent),
/// in the older scan's pre-order. In a listing ordered largest first it sits where its size (its
/// cumulative bytes in the older scan) puts it among its parent's listed children: before the
/// first one smaller than it, after those of its size, at the end of the parent's subtree when
/// none is smaller; removed siblings at one point come largest first. Inside a removed subtree
/// the older pre-order stays. Row r of the listing is either directory k of the newer scan or
/// directory j of the older. About 9 bytes a directory of the newer scan are kept, and 8 a
/// removed one.
///
/// The newer scan's rows are those of the listing: its directories in their own pre-order, or in
/// the listing's order when it has one (order: row → directory, empty for none; a subtree stays
/// a run of rows in any such order).
class ChangeRows {
  public:
    static ChangeRows from(const ScanComparison& comparison, std::vector<int32_t> order = {});

    /// Rows in all: the newer scan's directories and the removed ones.
    int64_t size() const { return newer_count_ + removed_count_; }
    int64_t removed_count() const { return removed_count_; }

    struct Place {
        bool removed = false;
        int64_t index = 0; ///< the listing's row, or the older scan's directory when removed
    };
    Place at(int64_t row) const;
    /// The row the listing's row k is shown on.
    int64_t row_of_newer(int64_t k) const;
    /// The rows first to end − 1 as runs of consecutive directories of one scan.
    struct Run {
        Place first;
        int64_t row = 0;
        int64_t length = 0;
    };
    std::vector<Run> runs(int64_t first, int64_t end) const;

    /// The change of the directory on the listing's row k.
    RowChange newer_change(int64_t k) const;
    RowChange removed_change(int64_t row) const;
    /// The changes whose texts are the widest of each kind.
    const std::vector<RowChange>& widest() const { return widest_; }

  private:
    RowChange change_of_directory(int64_t k) const;

    struct Block {
        int64_t row;    ///< its first row in the listing
        int64_t before; ///< the listing's row it is shown before (newer count: at the end)
        int32_t first;  ///< its older directories first to end − 1
        int32_t end;
        int64_t removed_before; ///< removed rows in the blocks before it
    };
    int64_t newer_count_ = 0;
    int64_t removed_count_ = 0;
    std::vector<int64_t> newer_bytes_;
    std::vector<uint8_t> added_;
    std::vector<Block> blocks_;
    std::vector<int64_t> removed_bytes_; // by removed row, in listing order
    std::vector<RowChange> widest_;
    std::vector<int32_t> order_;
};

/// The Change column of a tree map listing a database scan: the comparison of that scan with
/// an older one of the drive, made on a thread of its own (with its own database connection)
/// while the window goes on painting, and the older scan kept open for the rows of the removed
/// directories.
class ChangeColumn {
  public:
    /// Compares scan older with scan newer of the database at database_path in the measure (the
    /// listing shows newer in order: row → directory, empty for its own pre-order);
    /// on_ready runs on this thread once the result (or the error) is in, never after the column
    /// is gone.
    ChangeColumn(std::string database_path, int64_t older, int64_t newer, Measure measure,
                 std::vector<int32_t> order, std::function<void()> on_ready);
    ~ChangeColumn();
    ChangeColumn(const ChangeColumn&) = delete;
    ChangeColumn& operator=(const ChangeColumn&) = delete;

    int64_t older_scan() const { return older_; }
    /// The column's caption: "Change since" the time the older scan ended (local time,
    /// "Change since 2027-01-04 21:40"); "Change" while the comparison runs or after it failed.
    const std::string& caption() const { return caption_; }
    /// True once the comparison is in and the rows are known.
    bool ready() const { return rows_.has_value(); }
    /// Why the comparison failed; empty while it runs and after it succeeded.
    const std::string& error() const { return error_; }
    /// Waits for the comparison and takes its result.
    void wait();

    const ChangeRows& rows() const { return *rows_; }

    using Visit = std::function<bool(int64_t row, const Directory& directory,
                                     const RowChange& change, int64_t listing_index)>;
    /// Hands rows first to end − 1 to visit: the newer ones read through listing (with their
    /// index in it), the removed ones from the older scan (index −1). The codes of
    /// DirectorySource::read.
    int read(int64_t first, int64_t end, ListingSource& listing, const Visit& visit);

    /// The whole path of the directory on a row as shown (a removed one's from the older scan).
    std::string shown_path(int64_t row, ListingSource& listing);

    /// What the column's caption holds: the whole caption (on screen), or its first word alone
    /// (on paper, where the page heading says since when: the page has no room to spare).
    enum class Caption { whole, first_word };
    /// Puts the column after the listing's last one: as wide as the widest change text and the
    /// caption, the figures aligned on its right edge.
    void lay_out(const DeviceContext& dc, RowLayout& layout,
                 Caption caption = Caption::whole) const;
    /// The room the column takes after the listing in dc's font, gaps included, for texts in
    /// the units.
    int room(const DeviceContext& dc, int char_width, SizeUnits units = SizeUnits::bytes,
             Caption caption = Caption::whole) const;

  private:
    /// What the comparison found: the rows, or why there are none.
    struct Comparison {
        std::optional<ChangeRows> rows;
        std::string error;
        int64_t older_finished_ns = 0;
    };
    void take_result(Comparison found);

    std::string path_;
    int64_t older_;
    std::string caption_ = change_caption();
    std::optional<ChangeRows> rows_;
    std::string error_;
    std::unique_ptr<RecordedScanSource> older_directories_;
    BackgroundJob job_;
};

/// Draws a row with its change: a removed directory's row in grey, then the change text aligned
/// on the column's right edge (nothing when the layout has no Change column).
void draw_change_row(DeviceContext& dc, const Directory& directory, const RowChange& change, int y,
                     const RowLayout& layout);

/// The grey of a removed directory's row.
constexpr uint8_t removed_grey = 128;

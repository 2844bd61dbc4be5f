#pragma once

#include "platform/gui/child_window.h"
#include "treefile/directory_source.h"
#include "views/common/selection.h"
#include "views/common/view_protocol.h"
#include "views/treemap/tree_row.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class ChangeColumn;
class HeadingArea;
class QObject;
class ListingSource;
struct ScanOptions;

/// The scrolling part of the tree map: one row per directory of the drive, 15 pixels high, from
/// y = 15 down; scroll units 8 pixels across and 15 down. It counts as a printable view from its
/// construction to its destruction (view_protocol.h).
///
/// The drive letter is given. At construction it opens the drive's tree file (open_or_scan may
/// scan the drive first, with the given scan options, which are read only during construction),
/// then looks for the drive's newest complete database scan at least as new as the tree file:
/// when there is one, it lists that scan for its whole life (every directory, whole UTF-8 names,
/// 64-bit figures in the chosen measure); otherwise it lists the tree file, in apparent sizes,
/// reopening it at every paint (a tree file that cannot be reopened ends the program with the run
/// time's error report; a damaged file never breaks a paint: a short file shows fewer rows, a
/// length byte above its field's capacity reads as the capacity). The row count is fixed at
/// construction.
///
/// Names are clipped to their column with "..."; hovering over a name shows the directory's
/// whole path as a tooltip. The number columns are as wide as the listing's widest figures need
/// (RowLayout); for a large listing they are found in the background and the columns move, if
/// they must, once they are known.
///
/// A click selects the row under it, highlighted across the listing in the selection colours;
/// Up, Down, Page Up, Page Down, Home and End move the selection, scrolling to keep it in view.
/// Hovering over a row shows the directory's tooltip (its whole path, sizes and counts). The
/// right button, the Menu key and Shift+F10 open the frame's Directory menu on the selection.
class DataArea : public ChildWindow {
  public:
    DataArea(QWidget* parent, std::string_view cp437_title, char drive_letter,
             const ScanOptions& scan_options, Measure measure = Measure::apparent);
    ~DataArea() override;

    /// The heading area that repaints with every paint of this area (not owned; may be null).
    void set_heading(HeadingArea* heading) { heading_ = heading; }
    char drive() const;
    /// Directories in the listing when the area was made.
    int64_t count() const;
    /// What the area lists (owned by the area).
    ListingSource& listing() const { return *listing_; }
    /// Where the columns sit on the screen now.
    const RowLayout& layout() const { return layout_; }
    /// The whole path (UTF-8) of the directory under the point of the client area, when the
    /// point lies on a row's name column; empty otherwise. What the tooltip shows.
    std::string path_at(int x, int y) const;
    /// Waits until the widest figures are known and lays the columns out for them.
    void wait_for_layout();

    /// Shows the Change column against the older scan older of the listed database scan: the
    /// comparison runs in the background, then the column and the removed directories' rows
    /// come in, the top row kept in view. on_done runs then, with the reason when the scans
    /// could not be compared (the column is gone again then). A listing from a tree file has
    /// no column.
    void show_changes(int64_t older, std::function<void(const std::string& error)> on_done);
    /// Hides the column and the removed directories' rows.
    void hide_changes();
    /// The column asked for (it may still be being made), or nullptr.
    ChangeColumn* changes() const { return change_.get(); }
    /// The column when it is shown with its rows, or nullptr.
    ChangeColumn* shown_changes() const;
    /// Rows listed: every directory, and the removed ones while the Change column is shown.
    int64_t rows() const;
    /// The row of the window that shows row k of the listing, and the listing's row on a row of
    /// the window (−1 for a removed directory's); the same while no Change column is shown.
    int64_t shown_row(int64_t k) const;
    int64_t listed_row(int64_t row) const;
    /// The row (directory index) under a point of the client area, −1 below the last row or
    /// above the first.
    int64_t row_at(int x, int y) const;
    /// Selects directory k (outside the listing: none) and scrolls it into view.
    void select(int64_t k);
    const std::optional<SelectedDirectory>& selected_directory() const {
        return selection_.current();
    }
    /// The selected row, −1 for none.
    int64_t selected_row() const;
    /// The tooltip text for a point of the client area; empty where no row is.
    std::string tooltip_at(int x, int y);
    /// Lists the drive's tree file or newest scan again, as at construction (the row count
    /// with it); the selection is dropped.
    void reload(const ScanOptions& scan_options);

  protected:
    void paint(DeviceContext& dc, const Rect& update) override;
    void on_size(int w, int h) override;
    bool viewportEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    /// Opens the tree file (scanning a drive without one) and the listing of it.
    void open_listing(char drive_letter, const ScanOptions& scan_options, Measure measure);
    /// Where the context menu of the keyboard opens: at the selected row when it is in view.
    QPoint menu_point() const;
    void lay_out();
    long listing_columns() const;

    PrintableViewMark printable_;
    HeadingArea* heading_ = nullptr;
    std::unique_ptr<ListingSource> listing_;
    // What the listing's background search reports to: it goes with the listing it served.
    RowLayout layout_;
    std::unique_ptr<ChangeColumn> change_;
    DirectorySelection selection_;
};

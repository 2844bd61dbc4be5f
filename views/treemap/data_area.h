#pragma once

#include "platform/gui/accessible_view.h"
#include "platform/gui/child_window.h"
#include "scan/scan_options.h"
#include "treefile/directory_source.h"
#include "views/common/change_follower.h"
#include "views/common/row_metrics.h"
#include "views/common/selection.h"
#include "views/common/view_protocol.h"
#include "views/treemap/branch_folds.h"
#include "views/treemap/folded_rows.h"
#include "views/treemap/listing_order.h"
#include "views/treemap/tree_row.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ChangeColumn;
class HeadingArea;
class QObject;
class ListingSource;
struct RowChange;
struct ScanOptions;

/// The scrolling part of the tree map: one row per directory of the drive, 15 pixels high, from
/// y = 15 down; scroll units 8 pixels across and 15 down. It counts as a printable view from its
/// construction to its destruction (view_protocol.h).
///
/// The drive letter is given. At construction it opens the drive's tree file (open_or_scan may
/// scan the drive first, with the given scan options, of which the area keeps a copy for its
/// reloads), then looks for the drive's newest complete database scan at least as new as the
/// tree file: when there is one, it lists that scan (every directory, whole UTF-8 names, 64-bit
/// figures in the chosen measure); otherwise it lists the tree file, in apparent sizes,
/// reopening it at every paint (a tree file that cannot be reopened ends the program with the run
/// time's error report; a damaged file never breaks a paint: a short file shows fewer rows, a
/// length byte above its field's capacity reads as the capacity).
///
/// The area follows its drive: when the drive's source tells of a change (a scan, a rescan, a
/// move to the trash, a tree file replaced under it; change_follower.h) it lists the drive
/// again from the event loop, as refresh() does, and then runs on_refreshed.
///
/// Names are clipped to their column with "..."; hovering over a name shows the directory's
/// whole path as a tooltip. The number columns are as wide as the listing's widest figures need
/// (RowLayout); for a large listing they are found in the background and the columns move, if
/// they must, once they are known. A listing deeper than the area is wide keeps its number
/// columns in the area: the name column takes what they leave (screen_layout's fit width is
/// the area's width less the Change column's room), and follows every change of the width.
///
/// A click selects the row under it, highlighted across the listing in the selection colours;
/// Up, Down, Page Up, Page Down, Home and End move the selection, scrolling to keep it in view.
/// Hovering over a row shows the directory's tooltip (its whole path, sizes and counts). The
/// right button, the Menu key and Shift+F10 open the frame's Directory menu on the selection.
///
/// Branches fold: a click on the connector left of a branch's name (its two prefix columns
/// before the name; on a folded root, its mark) folds or unfolds it; with a branch selected,
/// Left and '-' fold it (Left on a folded branch or a directory without subdirectories selects
/// its parent), Right and '+' unfold it (Right on an unfolded branch selects its first
/// subdirectory), '*' unfolds it and every branch below it. Without a selection Left and Right
/// scroll. The listing opens unfolded. A folded branch's subtree leaves the window's rows (the
/// scroll range, the keys, the find and the printout go by the rows in view); its row carries
/// the fold mark (draw_fold_mark). Selecting a directory that a fold hides unfolds the branches
/// around it. The folds are kept by path in a BranchFolds (the window's, or the area's own):
/// after the rows change (reload, another order), refold() folds the same directories again.
///
/// To a screen reader the area is a tree named "<window title>: <root's path>, N directories"
/// whose one item is the selected directory (accessible_view.h).
class DataArea : public ChildWindow, public AccessibleView {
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
    /// Rows in the window: every directory, and the removed ones while the Change column is
    /// shown, but those a folded branch hides.
    int64_t rows() const;
    /// The row of the window that shows row k of the listing (−1 when a fold hides it), and the
    /// listing's row on a row of the window (−1 for a removed directory's); the same while no
    /// Change column is shown and nothing is folded.
    int64_t shown_row(int64_t k) const;
    int64_t listed_row(int64_t row) const;

    /// What read_rows hands over for one row of the window: the directory, its change while the
    /// Change column is shown (else null), its row in the listing (−1 for a removed one) and
    /// whether its branch is folded.
    using RowVisit = std::function<bool(int64_t row, const Directory& directory,
                                        const RowChange* change, int64_t listed, bool folded)>;
    /// Hands rows first to end − 1 of the window to visit, in order, as the window shows them;
    /// the codes of DirectorySource::read. What the paint and the printout draw.
    int read_rows(int64_t first, int64_t end, const RowVisit& visit) const;

    /// Where the folds are kept: folds (not owned; it must outlive the area), or the area's own
    /// for nullptr. The area folds what folds holds at once.
    void set_branch_folds(BranchFolds* folds);
    /// Row k of the listing: whether its branch is folded; folds it (nothing for a directory
    /// without subdirectories), unfolds it, and unfolds it with every branch below it.
    bool folded(int64_t k) const;
    void fold(int64_t k);
    void unfold(int64_t k);
    void unfold_all_below(int64_t k);
    /// Folds the branches the folds name where they are in the rows now; after the rows have
    /// changed under the area (the listing read again, another order).
    void refold();
    /// Runs after every change of the folds (the window forgets a find's matches).
    std::function<void()> on_folds_changed;
    /// The row (directory index) under a point of the client area, −1 below the last row or
    /// above the first.
    int64_t row_at(int x, int y) const;
    /// Selects directory k (outside the listing: none) and scrolls it into view, or to the
    /// middle of the view (ScrollTo).
    void select(int64_t k, ScrollTo scroll = ScrollTo::nearest);
    const std::optional<SelectedDirectory>& selected_directory() const {
        return selection_.current();
    }
    /// The selected row, −1 for none.
    int64_t selected_row() const;
    /// The view whose selection the area's is, told to the views linked with it.
    void link_selection(const SelectingView* view) { selection_.link_to(view); }
    /// The tooltip text for a point of the client area; empty where no row is.
    std::string tooltip_at(int x, int y);
    /// Lists the drive's tree file or newest scan again, as at construction (the row count
    /// with it), in the measure and the ordering. The directory at the top of the window stays
    /// at the top and the selected one selected wherever they are still listed (found by their
    /// paths, find_directory); otherwise the scroll position stays as far as the rows reach and
    /// nothing is selected. A Change column shown stays, comparing the same older scan with the
    /// one listed now (gone when the listing is the tree file or that scan itself). The folds
    /// stay in their BranchFolds, and the same directories fold again (refold()).
    void refresh(const ScanOptions& scan_options, Measure measure, ListingOrdering ordering);
    /// refresh() in the measure and ordering the area lists in now, with the options it keeps.
    void reload();
    /// The scan options the area reloads with.
    const ScanOptions& scan_options() const { return scan_options_; }
    /// Runs after every refresh (the window's title and find bar follow the listing).
    std::function<void()> on_refreshed;

    QString accessible_text() const override;
    std::optional<AccessibleItem> accessible_item() const override;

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
    void set_ranges();
    long listing_columns() const;
    /// Selects directory k without scrolling (outside the listing: none).
    void set_selection(int64_t k);

    // The rows as listed unfolded ("shown rows"): the listing's, with the removed directories'
    // among them while the Change column is shown.
    int64_t shown_count() const;
    int64_t shown_of_listing(int64_t k) const;
    int64_t listing_of_shown(int64_t s) const;
    using ShownVisit = std::function<bool(int64_t s, const Directory& directory,
                                          const RowChange* change, int64_t listed)>;
    int read_shown(int64_t first, int64_t end, const ShownVisit& visit) const;
    /// The end of the subtree on shown row s: s + 1 for a directory without subdirectories.
    int64_t branch_end(int64_t s) const;
    /// The listing's rows of the directories with these shown paths, in order, with the paths.
    std::vector<std::pair<int64_t, std::string>>
    listing_rows_of(const std::set<std::string>& paths) const;
    /// Directory k's parent's row and its first subdirectory's; −1 for none.
    int64_t parent_row(int64_t k) const;
    int64_t first_child_row(int64_t k) const;
    /// Unfolds the folded branch on shown row s (its path forgotten).
    void unfold_shown(int64_t s);
    void folds_changed();
    /// The listing's row whose fold mark or connector is under a point of the client area; −1
    /// for none.
    int64_t connector_at(int x, int y) const;
    /// The listing's row nearest to row `row` of the window going by `step` (+1, −1), row
    /// itself when it is one; −1 when there is none that way.
    int64_t listing_row_from(int64_t row, int step) const;

    PrintableViewMark printable_;
    HeadingArea* heading_ = nullptr;
    std::unique_ptr<ListingSource> listing_;
    // What the listing's background search reports to: it goes with the listing it served.
    RowLayout layout_;
    std::unique_ptr<ChangeColumn> change_;
    /// What hears the end of the Change column's comparison, kept for the column shown anew.
    std::function<void(const std::string& error)> change_done_;
    DirectorySelection selection_;
    BranchFolds own_folds_;
    BranchFolds* folds_ = &own_folds_;
    FoldedRows folded_;                         // in shown rows
    std::map<int64_t, std::string> fold_paths_; // shown row → the path folded on it
    ScanOptions scan_options_;
    ChangeFollower follower_{[this] { reload(); }};
};

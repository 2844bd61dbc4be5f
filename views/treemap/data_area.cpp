/*
 * Lists a drive's directories as scrolling rows and turns mouse, keys and a background comparison
 * into selection, folds and scrolling. Rows are counted in three ways: listing rows as
 * ListingSource orders them, shown rows with the Change column's removed directories among them,
 * and window rows with the folded ones left out. shown_of_listing and listing_of_shown go between
 * the first two, folded_ between the last two, and shown_row and listed_row go the whole way. A
 * scroll position is one more than a window row, for the blank strip above row 0. When the listing
 * or the Change column is replaced, shown rows are renumbered, so refold() has to run again, and
 * lay_out() after it for the columns and the scroll ranges.
 */
#include "views/treemap/data_area.h"

#include "platform/cp437.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/scroller.h"
#include "platform/io_codes.h"
#include "platform/visible_text.h"
#include "scan/drive_source.h"
#include "treefile/size_text.h"
#include "views/common/shown_size_units.h"
#include "views/common/visible_records.h"
#include "views/treemap/change_column.h"
#include "views/treemap/heading_area.h"
#include "views/treemap/listing_source.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <QToolTip>

#include <algorithm>
#include <climits>

namespace {

constexpr int initial_width = 530;

/// Rows lie at y = 15 × row in pixel coordinates of 32 bits; a file that claims more records
/// than fit (a damaged or sparse one) scrolls only as far as the rows that do, with a screenful
/// to spare.
constexpr int64_t max_scroll_rows = INT_MAX / screen_row_height - 1000;

// The cap is applied in 64 bits before the narrowing cast: with rows of 15 pixels it is 143165576
// − 1000 = 143164576, which fits a long of 32 bits.
long scroll_rows(int64_t count) {
    return static_cast<long>(std::min(count, max_scroll_rows));
}

/// The rows a fold reads at a time, at first and at most: a directory without subdirectories
/// is told after a short read.
constexpr int64_t first_fold_block = 64;
constexpr int64_t fold_block = 65536;

/// A level as a fold counts it: every row after the root lies below it, whatever a damaged tree
/// file says.
int fold_level(int64_t row, const Directory& directory) {
    return row == 0 ? 0 : std::max(directory.level, 1);
}

} // namespace

DataArea::DataArea(QWidget* parent, std::string_view cp437_title, char drive_letter,
                   const ScanOptions& scan_options, Measure measure)
    : ChildWindow(parent, cp437_title),
      AccessibleView(this, QAccessible::Tree, QAccessible::TreeItem), scan_options_(scan_options) {
    set_scroll_bars(true, true);
    resize(initial_width, height());

    // The listing comes first, since lay_out() measures its figures, and the scroller after the
    // layout, since its range across is taken from layout_.right. lay_out() leaves the ranges
    // alone while there is no scroller.
    open_listing(drive_letter, scan_options, measure);
    lay_out();
    create_scroller(screen_cell_width, screen_row_height, listing_columns() - 40,
                    scroll_rows(count()));
    // Asked for last, so that the lay_out() it leads to finds a scroller whose ranges it can
    // correct.
    listing_->find_figures([this] { lay_out(); });
    start_accessible();
}

void DataArea::open_listing(char drive_letter, const ScanOptions& scan_options, Measure measure) {
    // The old listing's search is cancelled first.
    listing_.reset();
    listing_ = std::make_unique<ListingSource>(
        open_drive_source(drive_letter, scan_options, SourceRequest{.measure = measure}));
    // The follower is pointed at the new source each time a listing is opened; a change there runs
    // reload(), which comes back here through refresh().
    follower_.follow(listing_->source());
}

void DataArea::reload() {
    refresh(scan_options_, listing_->chosen_measure(), listing_->ordering());
}

// Replaces the listing and puts the user's place back. Everything to be kept is noted as a path, a
// scan number or a scroll position before open_listing() destroys the old listing, because row
// numbers mean nothing in the new one.
void DataArea::refresh(const ScanOptions& scan_options, Measure measure, ListingOrdering ordering) {
    // What the user looks at, by path: the selection, the directory at the top of the window.
    const std::optional<SelectedDirectory> selected = selection_.current();
    const long x_pos = scroller() != nullptr ? scroller()->x_pos() : 0;
    const long y_pos = scroller() != nullptr ? scroller()->y_pos() : 0;
    std::optional<SelectedDirectory> top;
    // Scroll position 0 is the strip above the first row, so position y has window row y − 1 at
    // the top. A removed directory there gives −1, and then the bare scroll position is what is
    // kept.
    if (const int64_t row = y_pos > 0 ? listed_row(y_pos - 1) : -1; row >= 0) {
        top = read_selected_directory(listing_->source(), listing_->directory_at(row));
    }
    // 0 stands for no column; the number has to be read before the reset below.
    const int64_t older = change_ ? change_->older_scan() : 0;
    // The column compared the scan that was listed.
    change_.reset();
    // The rows folded were the old listing's; the paths stay, and fold again below.
    folded_ = FoldedRows{};
    fold_paths_.clear();
    open_listing(listing_->drive(), scan_options, measure);
    // Set before refold(), which looks up row numbers, and those depend on the order.
    listing_->set_ordering(ordering);
    // The same directories fold again, wherever the new rows put them.
    refold();
    lay_out();
    if (Scroller* s = scroller()) {
        long y = y_pos;
        if (top) {
            // find_directory() answers with an index in the source, not a row; row_of() turns it
            // into the listing's row and shown_row() into the window's. A directory now on window
            // row 41 is scrolled to 42.
            if (const int64_t k = find_directory(listing_->source(), *top); k >= 0) {
                y = static_cast<long>(
                    std::min<int64_t>(shown_row(listing_->row_of(k)) + 1, max_scroll_rows));
            }
        }
        s->scroll_to(x_pos, y);
    }
    const int64_t chosen = selected ? find_directory(listing_->source(), *selected) : -1;
    // Goes by way of set_selection(), not select(), so the scroll position just restored is not
    // moved. It still unfolds branches that hide the selected directory.
    set_selection(chosen >= 0 ? listing_->row_of(chosen) : -1);
    listing_->find_figures([this] { lay_out(); });
    // The comparison is started anew only when a database scan is listed (its number is not 0) and
    // it is not the older scan itself. The callback given to the first show_changes() is told
    // again.
    if (older != 0 && listing_->scan_id() != 0 && older != listing_->scan_id()) {
        show_changes(older, change_done_);
    }
    viewport()->update();
    if (on_refreshed) {
        on_refreshed();
    }
}

// The column and the listing both hold callbacks into this area, so they go first, while the
// layout and the scroller those callbacks use still stand.
DataArea::~DataArea() {
    change_.reset();
    listing_.reset();
    release_scroller();
}

char DataArea::drive() const {
    return listing_->drive();
}

int64_t DataArea::count() const {
    return listing_->count();
}

// Rounded up, so a cell that is only partly covered counts: with cells of 8 pixels a right edge at
// 530 gives (530 + 7) / 8 = 67 columns.
long DataArea::listing_columns() const {
    return (layout_.right + screen_cell_width - 1) / screen_cell_width;
}

// Recomputes the columns from the figures, the units and the width, then the scroll ranges, then
// asks for repaints of the area and its heading. The image of one pixel is there to give a device
// context for measuring text outside a paint.
void DataArea::lay_out() {
    QImage probe(1, 1, QImage::Format_RGB32);
    const DeviceContext dc(probe);
    const ChangeColumn* change = shown_changes();
    // Whole cells of the area, so that a listing that fits needs no scrolling across.
    const int room =
        change != nullptr ? change->room(dc, screen_cell_width, shown_size_units()) : 0;
    // With cells of 8 pixels a client width of 525 counts as 520, and the Change column's room
    // comes off that. The result can fall to 0 or below in a narrow window, hence the floor of 1
    // in the call that follows.
    const int fit = client_rect().right / screen_cell_width * screen_cell_width - room;
    layout_ = screen_layout(dc, listing_->figures(), listing_->measure(), shown_size_units(),
                            std::max(1, fit));
    if (change != nullptr) {
        change->lay_out(dc, layout_);
    }
    if (scroller() != nullptr) {
        set_ranges();
        viewport()->update();
    }
    if (heading_ != nullptr) {
        heading_->viewport()->update();
    }
}

// Needs a scroller. Across, the range is what does not fit: 67 columns with 65 in the window leave
// 2. Down, it is the full row count and not a page less, so that even the last row can be scrolled
// to the top.
void DataArea::set_ranges() {
    scroller()->set_range(
        std::max<long>(0, listing_columns() - client_rect().right / screen_cell_width),
        scroll_rows(rows()));
}

// Blocks until the background search ends, then lays out at once rather than waiting for the
// search's own callback. Does nothing when the figures are known already.
void DataArea::wait_for_layout() {
    if (!listing_->ready()) {
        listing_->wait_for_figures();
        lay_out();
    }
}

void DataArea::on_size(int w, int h) {
    (void)w;
    (void)h;
    // The name column takes what the new width leaves.
    lay_out();
}

void DataArea::paint(DeviceContext& dc, const Rect& update) {
    if (layout_.units != shown_size_units()) {
        // The units were switched since the columns were laid out.
        lay_out();
    }
    if (heading_ != nullptr) {
        heading_->viewport()->update();
    }
    // Only the rows that meet the update rectangle are read and drawn; a row's text may hang
    // below its 15 pixels, which the extent allows for.
    const int extent = std::max(screen_row_height, dc.get_text_metrics().tmHeight);
    const RecordSpan span = records_meeting(update.top, update.bottom, rows(), extent);
    if (span.empty()) {
        // The tree file is reopened at every paint, even one that draws no row.
        listing_->read(0, 0, [](int64_t, const Directory&) { return true; });
        return;
    }
    // Row k of the window shows row `listed` of the listing (−1: a removed directory, with its
    // change when the Change column is shown).
    const int64_t selected = selected_row();
    // A file that ended early shows the rows that came.
    read_rows(
        span.first, span.last + 1,
        [&](int64_t k, const Directory& directory, const RowChange* change, int64_t listed,
            bool folded) {
            // Row 0 starts one row height down, at y = 15, below the blank strip.
            const int y = static_cast<int>(screen_row_height * (k + 1));
            const auto draw_it = [&] {
                if (change != nullptr) {
                    draw_change_row(dc, directory, *change, y, layout_);
                } else {
                    draw_row(dc, directory, y, layout_);
                }
                if (folded) {
                    draw_fold_mark(dc, directory, y, layout_);
                }
            };
            // Without a selection `selected` is −1, the same value a removed directory's row
            // carries, so the test for a negative row keeps removed rows from being highlighted
            // then.
            if (listed < 0 || listed != selected) {
                draw_it();
                return true;
            }
            // Across the whole listing and whatever of the window lies beyond it.
            const long x_pos = scroller() != nullptr ? scroller()->x_pos() : 0;
            const int right = std::max(layout_.right, static_cast<int>(x_pos * screen_cell_width) +
                                                          client_rect().right);
            dc.fill_rect({0, y, right, y + screen_row_height}, Brush::solid(selection_colour()));
            // The colours are put back after the row because the same device context draws the
            // rows that follow.
            const ColorRef kept_text = dc.set_text_color(selection_text_colour());
            const ColorRef kept_bk = dc.set_bk_color(selection_colour());
            draw_it();
            dc.set_bk_color(kept_bk);
            dc.set_text_color(kept_text);
            return true;
        });
}

// Walks the stretches of shown rows that the folds leave in view and renumbers them for the
// window. If a fold on row 2 hides rows 3 to 9, the second run starts at window row 3 and shown
// row 10, so shown row 12 is handed over as window row 5.
int DataArea::read_rows(int64_t first, int64_t end, const RowVisit& visit) const {
    bool stopped = false;
    for (const FoldedRows::Run& run : folded_.runs(first, std::min(end, rows()))) {
        const int code = read_shown(
            run.shown, run.shown + run.length,
            [&](int64_t s, const Directory& directory, const RowChange* change, int64_t listed) {
                stopped = !visit(run.visible + (s - run.shown), directory, change, listed,
                                 folded_.folded(s));
                return !stopped;
            });
        // A visitor that returned false must not be called for the next run, so its refusal ends
        // the loop over the runs as well as the read.
        if (code != io::ok || stopped) {
            return code;
        }
    }
    return io::ok;
}

// Reads from the column while it is ready, else from the listing, where a shown row and a listing
// row are the same number and there is no change to hand over.
int DataArea::read_shown(int64_t first, int64_t end, const ShownVisit& visit) const {
    if (ChangeColumn* change = shown_changes()) {
        return change->read(first, end, *listing_,
                            [&](int64_t s, const Directory& directory, const RowChange& row,
                                int64_t listed) { return visit(s, directory, &row, listed); });
    }
    return listing_->read(first, end, [&](int64_t k, const Directory& directory) {
        return visit(k, directory, nullptr, k);
    });
}

// change_ exists from the moment a comparison is asked for, but its rows count only once it is
// ready. At that point shown rows take on the column's numbering, and folds recorded before are
// out of step until refold() runs.
ChangeColumn* DataArea::shown_changes() const {
    return change_ && change_->ready() ? change_.get() : nullptr;
}

int64_t DataArea::shown_count() const {
    const ChangeColumn* change = shown_changes();
    return change != nullptr ? change->rows().size() : count();
}

int64_t DataArea::rows() const {
    return shown_count() - folded_.hidden();
}

// Negative rows pass through unchanged, here and in the three functions below, so that −1 for
// "none" survives a chain of conversions.
int64_t DataArea::shown_of_listing(int64_t k) const {
    const ChangeColumn* change = shown_changes();
    return change != nullptr && k >= 0 ? change->rows().row_of_newer(k) : k;
}

int64_t DataArea::listing_of_shown(int64_t s) const {
    const ChangeColumn* change = shown_changes();
    if (change == nullptr || s < 0) {
        return s;
    }
    const ChangeRows::Place place = change->rows().at(s);
    return place.removed ? -1 : place.index;
}

int64_t DataArea::shown_row(int64_t k) const {
    return k < 0 ? k : folded_.visible_row(shown_of_listing(k));
}

int64_t DataArea::listed_row(int64_t row) const {
    return row < 0 ? row : listing_of_shown(folded_.shown_row(row));
}

// Takes a directory scan's own count when it is exact and no removed rows are mixed in, and
// otherwise reads on until a row is no deeper than row s. The end is exclusive, so a result of s +
// 1 means there is nothing to fold, which is also the answer for a row out of range.
int64_t DataArea::branch_end(int64_t s) const {
    const int64_t n = shown_count();
    if (s < 0 || s >= n) {
        return s + 1;
    }
    // Every other row lies below the root, so nothing has to be read.
    if (s == 0) {
        return n;
    }
    int level = 0;
    int64_t counted = -1;
    read_shown(s, s + 1, [&](int64_t, const Directory& d, const RowChange* change, int64_t) {
        level = fold_level(s, d);
        // A scan's own count of the subtree is exact, and a subtree is a run of rows in any
        // order of the listing; removed directories may lie among the rows of the Change
        // column.
        if (d.exact && change == nullptr) {
            // The count includes the directory itself: row 10 with a count of 5 ends at 15. A
            // count below 1 is taken as 1, so the end lies past s.
            counted = s + std::max<int64_t>(1, d.subtree_count);
        }
        return true;
    });
    if (counted >= 0) {
        return std::min(counted, n);
    }
    // The subtree runs on while the rows are deeper.
    int64_t end = s + 1;
    bool done = false;
    // The blocks grow eightfold to the cap: 64, 512, 4096, 32768, 65536. first moves on by the
    // block just read before block is enlarged; the other way round rows would be skipped.
    for (int64_t first = s + 1, block = first_fold_block; first < n && !done;
         first += block, block = std::min(block * 8, fold_block)) {
        const int code = read_shown(first, std::min(n, first + block),
                                    [&](int64_t r, const Directory& d, const RowChange*, int64_t) {
                                        if (fold_level(r, d) <= level) {
                                            done = true;
                                            return false;
                                        }
                                        end = r + 1;
                                        return true;
                                    });
        // A failed read ends the branch at the last row that did arrive.
        if (code != io::ok) {
            break;
        }
    }
    return end;
}

// Finds the rows of the given paths in one pass from the top, rebuilding each row's path from its
// ancestors and jumping over subtrees that hold none of them. Paths that are no longer listed are
// simply absent from the result.
std::vector<std::pair<int64_t, std::string>>
DataArea::listing_rows_of(const std::set<std::string>& paths) const {
    std::vector<std::pair<int64_t, std::string>> found;
    const int64_t n = count();
    if (paths.empty() || n <= 0) {
        return found;
    }
    // A tree file's row carries its path; a scan's is its parent's and its name, and the
    // listing's pre-order gives the parents' paths on the way down.
    const std::string root = listing_->shown_path(0);
    const char separator = listing_->source().separator();
    // Whether a folded path lies below path: a scan's subtree that holds none is passed over
    // (it is a run of rows of its exact size), so that a large listing is not read through.
    const auto leads_to_a_fold = [&](const std::string& path) {
        const std::string below = path.ends_with(separator) ? path : path + separator;
        const auto next = paths.lower_bound(below);
        return next != paths.end() && next->starts_with(below);
    };
    // The path of the current row and of each of its ancestors, indexed by level: a row at level 3
    // finds its parent's path at index 2.
    std::vector<std::string> above;
    for (int64_t first = 0; first < n && found.size() < paths.size();) {
        int64_t next = std::min(n, first + fold_block);
        const int code = listing_->read(first, next, [&](int64_t k, const Directory& d) {
            const int level = fold_level(k, d);
            std::string path;
            if (!d.path.empty()) {
                path = utf8_from_cp437(d.path);
            } else if (level == 0) {
                path = root;
            } else {
                // A damaged file may skip levels, so the parent's entry is looked up only if there
                // is one.
                if (static_cast<size_t>(level) <= above.size()) {
                    path = above[static_cast<size_t>(level) - 1];
                }
                if (!path.ends_with(separator)) {
                    path += separator;
                }
                path += d.name();
            }
            // Cuts off the deeper levels of the branch just left, or pads skipped levels with
            // empty paths, so that the path pushed next lands at index `level`.
            above.resize(static_cast<size_t>(level));
            above.push_back(path);
            // Worked out before the path is moved into `found`. A subtree is passed over only when
            // its count is exact; an inexact one has to be read row by row.
            const bool descend = !d.exact || d.subtree_count <= 1 || leads_to_a_fold(path);
            if (paths.contains(path)) {
                found.emplace_back(k, std::move(path));
            }
            if (!descend) {
                // Row 100 with a subtree of 5000 sends the next read to row 5100. Returning false
                // ends this read early, and the outer loop goes on from `next`.
                next = std::min(n, k + d.subtree_count);
                return false;
            }
            return found.size() < paths.size();
        });
        if (code != io::ok) {
            break;
        }
        first = next;
    }
    return found;
}

// The folds collected so far stay with the BranchFolds they were kept in; only those named by the
// new one are applied to the rows.
void DataArea::set_branch_folds(BranchFolds* folds) {
    folds_ = folds != nullptr ? folds : &own_folds_;
    refold();
}

bool DataArea::folded(int64_t k) const {
    return k >= 0 && k < count() && folded_.folded(shown_of_listing(k));
}

// Records the fold in three places that have to agree: the shared paths, which outlast a listing;
// fold_paths_, which ties a path to its shown row; and folded_, which hides the rows.
void DataArea::fold(int64_t k) {
    if (k < 0 || k >= count()) {
        return;
    }
    const int64_t s = shown_of_listing(k);
    const int64_t end = branch_end(s);
    if (folded_.folded(s) || end <= s + 1) {
        return;
    }
    std::string path = listing_->shown_path(k);
    folds_->paths.insert(path);
    fold_paths_[s] = std::move(path);
    // A selection inside the branch goes to the branch, which stays in view.
    const int64_t selected = selected_row() >= 0 ? shown_of_listing(selected_row()) : -1;
    // Done before select(), which works out its scroll row from the folds in force. The branch's
    // own row s stays visible, so a selection on it needs no move and the test below leaves it
    // out.
    folded_.fold(s, end);
    if (selected > s && selected < end) {
        select(k);
    }
    folds_changed();
}

// Undoes all three records of a fold. The shared path is erased first, while the map entry that
// holds its text still exists. Nothing is announced here: callers may unfold several branches and
// then call folds_changed() once.
void DataArea::unfold_shown(int64_t s) {
    if (const auto at = fold_paths_.find(s); at != fold_paths_.end()) {
        folds_->paths.erase(at->second);
        fold_paths_.erase(at);
    }
    folded_.unfold(s);
}

void DataArea::unfold(int64_t k) {
    if (k < 0 || k >= count() || !folded_.folded(shown_of_listing(k))) {
        return;
    }
    unfold_shown(shown_of_listing(k));
    folds_changed();
}

// Folds are kept in shown rows, which folding does not renumber, so s and end hold good through
// the whole loop.
void DataArea::unfold_all_below(int64_t k) {
    if (k < 0 || k >= count()) {
        return;
    }
    const int64_t s = shown_of_listing(k);
    const int64_t end = branch_end(s);
    bool any = false;
    for (const int64_t r : folded_.folded_rows()) {
        if (r >= s && r < end) {
            unfold_shown(r);
            any = true;
        }
    }
    if (any) {
        folds_changed();
    }
}

// Rebuilds folded_ and fold_paths_ from the shared paths, which it leaves untouched: a path
// without a row now, or whose directory has no subdirectories now, is kept and folds again if a
// later listing has its branch.
void DataArea::refold() {
    folded_ = FoldedRows{};
    fold_paths_.clear();
    for (auto& [k, path] : listing_rows_of(folds_->paths)) {
        const int64_t s = shown_of_listing(k);
        const int64_t end = branch_end(s);
        if (end > s + 1) {
            folded_.fold(s, end);
            fold_paths_[s] = std::move(path);
        }
    }
    folds_changed();
}

void DataArea::folds_changed() {
    if (scroller() != nullptr) {
        set_ranges();
    }
    viewport()->update();
    if (on_folds_changed) {
        on_folds_changed();
    }
}

// Uses the parent the directory names, converted from index to row, and falls back on levels when
// it names none. The root and rows outside the listing have no parent.
int64_t DataArea::parent_row(int64_t k) const {
    if (k <= 0 || k >= count()) {
        return -1;
    }
    int level = 0;
    int64_t parent = -1;
    listing_->read(k, k + 1, [&](int64_t, const Directory& d) {
        level = fold_level(k, d);
        parent = d.parent;
        return true;
    });
    if (parent >= 0) {
        return listing_->row_of(parent);
    }
    // The nearest row before at a smaller level.
    for (int64_t end = k; end > 0;) {
        const int64_t first = std::max<int64_t>(0, end - first_fold_block);
        int64_t found = -1;
        listing_->read(first, end, [&](int64_t r, const Directory& d) {
            if (fold_level(r, d) < level) {
                found = r;
            }
            return true;
        });
        if (found >= 0) {
            return found;
        }
        end = first;
    }
    return 0;
}

// In the listing's pre-order a first subdirectory comes directly after its parent, so two rows
// tell: the next row is the child if its level is greater.
int64_t DataArea::first_child_row(int64_t k) const {
    if (k < 0 || k + 1 >= count()) {
        return -1;
    }
    int level = 0;
    bool below = false;
    listing_->read(k, k + 2, [&](int64_t r, const Directory& d) {
        if (r == k) {
            level = fold_level(r, d);
        } else {
            below = fold_level(r, d) > level;
        }
        return true;
    });
    return below ? k + 1 : -1;
}

// Tests the point in unscrolled coordinates, first against the fold mark of a folded row, then
// against the connector.
int64_t DataArea::connector_at(int x, int y) const {
    const int64_t k = row_at(x, y);
    if (k < 0) {
        return -1;
    }
    const long x_pos = scroller() != nullptr ? scroller()->x_pos() : 0;
    const int logical_x = x + static_cast<int>(x_pos * screen_cell_width);
    const int top = static_cast<int>(screen_row_height * (shown_row(k) + 1));
    const bool folded_here = folded(k);
    bool on = false;
    QImage probe(1, 1, QImage::Format_RGB32);
    const DeviceContext dc(probe);
    listing_->read(k, k + 1, [&](int64_t, const Directory& d) {
        if (folded_here) {
            const Rect mark = fold_mark_rect(dc, d, top, layout_);
            on = logical_x >= mark.left && logical_x < mark.right;
        }
        // The connector takes the two prefix columns before the name.
        const int name_x = name_left(d, layout_);
        if (!on && name_x > 5) {
            // The right edge is exclusive: with a cell of 8 and the name at 40, x from 24 to 39
            // counts.
            on = logical_x >= name_x - 2 * layout_.cell && logical_x < name_x;
        }
        return true;
    });
    return on ? k : -1;
}

// Steps over the rows of removed directories, which have no listing row. step must not be 0, since
// leaving the window's rows is what ends the search.
int64_t DataArea::listing_row_from(int64_t row, int step) const {
    for (int64_t r = row; r >= 0 && r < rows(); r += step) {
        if (const int64_t k = listed_row(r); k >= 0) {
            return k;
        }
    }
    return -1;
}

// Does nothing for a listing without a scan number or while a column exists, even one still being
// compared; to change the older scan, hide_changes() has to come first.
void DataArea::show_changes(int64_t older, std::function<void(const std::string& error)> on_done) {
    if (listing_->scan_id() == 0 || change_) {
        return;
    }
    // A copy is kept because the original is moved into the callback below, and refresh() needs it
    // to ask for the column again.
    change_done_ = on_done;
    change_ = std::make_unique<ChangeColumn>(
        listing_->database_path(), older, listing_->scan_id(), listing_->measure(),
        listing_->row_order(), [this, on_done = std::move(on_done)] {
            const std::string error = change_->error();
            if (!error.empty()) {
                change_.reset();
            } else {
                // The row at the top stays there while the removed ones come in above it. The
                // folds were made in the listing's rows, which are the column's now.
                const long top = scroller() != nullptr ? scroller()->y_pos() : 0;
                // folded_ still counts in the listing's rows here, so its answer is a listing row.
                // listed_row() would convert that once more through the column's rows and give a
                // wrong one.
                const int64_t listed = top > 0 ? folded_.shown_row(top - 1) : -1;
                refold();
                lay_out();
                if (scroller() != nullptr) {
                    // Worked out after refold(), in the new numbering: if listing row 10 was at
                    // the top and 3 removed directories now come before it, with nothing folded it
                    // is window row 13 and scroll position 14.
                    const int64_t row = listed >= 0 ? shown_row(listed) + 1 : 0;
                    scroller()->scroll_to(scroller()->x_pos(), static_cast<long>(row));
                }
            }
            lay_out();
            if (on_done) {
                on_done(error);
            }
        });
}

// Notes what is at the top while the column's rows still exist, drops the column, then scrolls
// that directory back to the top. A comparison still running is dropped without touching the
// folds, which are then in listing rows already.
void DataArea::hide_changes() {
    if (!change_) {
        return;
    }
    const bool shown = change_->ready();
    long row = 0;
    int64_t listed = -1;
    if (scroller() != nullptr && shown && scroller()->y_pos() > 0) {
        const ChangeRows::Place place =
            change_->rows().at(folded_.shown_row(scroller()->y_pos() - 1));
        // A removed directory has no row to return to, so the scroll position itself is kept,
        // limited below to the shorter range.
        row = place.removed ? scroller()->y_pos() : 0;
        listed = place.removed ? -1 : place.index;
    }
    change_.reset();
    if (shown) {
        refold();
    }
    lay_out();
    if (listed >= 0) {
        row = static_cast<long>(shown_row(listed) + 1);
    }
    if (scroller() != nullptr && row > 0) {
        scroller()->scroll_to(scroller()->x_pos(), std::min<long>(row, scroll_rows(rows())));
    }
}

int64_t DataArea::row_at(int x, int y) const {
    (void)x;
    const long y_pos = scroller() != nullptr ? scroller()->y_pos() : 0;
    const int64_t logical_y = y + static_cast<int64_t>(y_pos) * screen_row_height;
    // Example: y = 20 at scroll position 3 is 20 + 45 = 65 in the whole listing, and 65 / 15 − 1
    // gives window row 3.
    const int64_t k = logical_y / screen_row_height - 1;
    // A removed directory's row (Change column) cannot be selected.
    return logical_y < screen_row_height || k >= rows() ? -1 : listed_row(k);
}

int64_t DataArea::selected_row() const {
    // The selection names the directory; a listing ordered largest first shows it elsewhere.
    return selection_.current() ? listing_->row_of(selection_.current()->index) : -1;
}

// A row outside the listing leaves `directory` empty, which clears the selection. This changes the
// selection and tells the screen reader, but neither scrolls nor repaints the highlight; select()
// does that.
void DataArea::set_selection(int64_t k) {
    std::optional<SelectedDirectory> directory;
    if (k >= 0 && k < count()) {
        // A directory inside folded branches comes into view.
        const int64_t s = shown_of_listing(k);
        bool unfolded = false;
        // Folds can be nested, so after one is undone the search for a hiding branch starts again
        // until none is left.
        for (int64_t h = folded_.hiding(s); h >= 0; h = folded_.hiding(s)) {
            unfold_shown(h);
            unfolded = true;
        }
        if (unfolded) {
            folds_changed();
        }
        std::string shown = listing_->shown_path(k);
        listing_->read(k, k + 1, [&](int64_t, const Directory& d) {
            directory = describe_directory(listing_->source(), d, listing_->directory_at(k), shown);
            return true;
        });
    }
    selection_.set(std::move(directory));
    tell_accessible_item();
}

QString DataArea::accessible_text() const {
    QString title = windowTitle();
    // Takes the title of the nearest MDI child window around the area; without one the area's own
    // title stands.
    for (const QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (dynamic_cast<const MdiChild*>(w) != nullptr) {
            title = w->windowTitle();
            break;
        }
    }
    const int64_t n = count();
    const QString root =
        n > 0 ? QString::fromStdString(visible_text(listing_->shown_path(0))) : QString();
    return QCoreApplication::translate("DataArea", "%1: %2, %3 directories")
        .arg(title, root, QString::fromStdString(size_text(n, SizeUnits::bytes)));
}

std::optional<AccessibleItem> DataArea::accessible_item() const {
    const std::optional<SelectedDirectory>& d = selection_.current();
    if (!d) {
        return std::nullopt;
    }
    const long y_pos = scroller() != nullptr ? scroller()->y_pos() : 0;
    const int64_t top = (shown_row(selected_row()) + 1 - y_pos) * screen_row_height;
    QRect row;
    // The rectangle stays empty when the row's top edge is outside the viewport; the item itself
    // is still reported.
    if (top >= 0 && top < viewport()->height()) {
        row = QRect(0, static_cast<int>(top), viewport()->width(), screen_row_height);
    }
    return accessible_directory(*d, row);
}

// Moves the selection first, since that may unfold branches and shift the rows, and then scrolls
// no further than needed unless the middle is asked for.
void DataArea::select(int64_t k, ScrollTo scroll) {
    set_selection(k);
    if (Scroller* s = scroller(); s != nullptr && selected_row() >= 0) {
        // Row k lies at scroll row k + 1 (after the removed rows before it while the Change
        // column is shown); the rows that fit in the window are a page and one.
        const long row = static_cast<long>(std::min<int64_t>(shown_row(k) + 1, max_scroll_rows));
        // A window 400 pixels high fits 26 rows. Row 100 out of view below goes to position 100 −
        // 13 = 87 for the middle, or to 100 − 26 + 1 = 75 for the nearest, where it is the last
        // whole row.
        const long fits = std::max(1, client_rect().bottom / screen_row_height);
        const bool in_view = row >= s->y_pos() && row < s->y_pos() + fits;
        if (k == 0) {
            s->scroll_to(s->x_pos(), 0); // the space above the first row with it
        } else if (scroll == ScrollTo::middle && !in_view) {
            s->scroll_to(s->x_pos(), std::max(0L, row - fits / 2));
        } else if (row < s->y_pos()) {
            s->scroll_to(s->x_pos(), row);
        } else if (row >= s->y_pos() + fits) {
            s->scroll_to(s->x_pos(), row - fits + 1);
        }
    }
    viewport()->update();
}

std::string DataArea::tooltip_at(int x, int y) {
    const int64_t k = row_at(x, y);
    if (k < 0) {
        return {};
    }
    std::optional<SelectedDirectory> directory;
    const std::string shown = listing_->shown_path(k);
    listing_->read(k, k + 1, [&](int64_t, const Directory& d) {
        directory = describe_directory(listing_->source(), d, k, shown);
        return true;
    });
    return directory ? directory_tooltip(*directory) : std::string();
}

void DataArea::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) {
        const QPoint p = e->position().toPoint();
        // Looked up before select(), which may scroll and so put another row under the same point.
        const int64_t branch =
            e->button() == Qt::LeftButton ? connector_at(p.x(), p.y()) : int64_t{-1};
        // A click where there is no selectable row gives −1 and clears the selection.
        select(row_at(p.x(), p.y()));
        if (branch >= 0) {
            folded(branch) ? unfold(branch) : fold(branch);
        }
        setFocus(Qt::MouseFocusReason);
        e->accept();
        return;
    }
    ChildWindow::mousePressEvent(e);
}

QPoint DataArea::menu_point() const {
    const long y_pos = scroller() != nullptr ? scroller()->y_pos() : 0;
    const int64_t k = selected_row();
    // The bottom edge of the selected row, so the menu does not cover it: scroll row 5 at position
    // 2 gives (5 − 2) × 15 + 15 = 60. When that is out of view the middle of the viewport serves.
    const int64_t y = (shown_row(k) + 1 - y_pos) * screen_row_height + screen_row_height;
    if (k < 0 || y < 0 || y > client_rect().bottom) {
        return viewport()->rect().center();
    }
    return {layout_.own_x / 2, static_cast<int>(y)};
}

void DataArea::contextMenuEvent(QContextMenuEvent* e) {
    const QPoint at = e->reason() == QContextMenuEvent::Mouse
                          ? e->globalPos()
                          : viewport()->mapToGlobal(menu_point());
    show_directory_menu(at);
    e->accept();
}

// Handles the menu shortcut, then the folding keys, which need a selection and no modifier of
// Ctrl, Alt or Meta, then the moving keys. What matches none of them goes to ChildWindow.
void DataArea::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier)) {
        show_directory_menu(viewport()->mapToGlobal(menu_point()));
        e->accept();
        return;
    }
    const int64_t last = count() - 1;
    // One row less than fits, so that a row stays in view across a page move: 26 rows give a page
    // of 25.
    const int64_t page = std::max<int64_t>(1, client_rect().bottom / screen_row_height - 1);
    // The selection moves among the rows in view (a removed directory's cannot be selected).
    const int64_t now = shown_row(selected_row()) >= 0 ? selected_row() : -1;
    const int64_t at = shown_row(now);
    // The folding keys leave the shortcuts with Ctrl, Alt or Meta alone.
    const bool plain =
        (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    if (now >= 0 && plain) {
        switch (e->key()) {
        case Qt::Key_Left:
            // Folds only if the branch is open and has rows below it; on a folded branch or a leaf
            // the key goes to the parent instead.
            if (!folded(now) && branch_end(shown_of_listing(now)) > shown_of_listing(now) + 1) {
                fold(now);
            } else if (const int64_t parent = parent_row(now); parent >= 0) {
                select(parent);
            }
            e->accept();
            return;
        case Qt::Key_Right:
            if (folded(now)) {
                unfold(now);
            } else if (const int64_t child = first_child_row(now); child >= 0) {
                select(child);
            }
            e->accept();
            return;
        case Qt::Key_Minus:
            fold(now);
            e->accept();
            return;
        case Qt::Key_Plus:
            unfold(now);
            e->accept();
            return;
        case Qt::Key_Asterisk:
            unfold_all_below(now);
            e->accept();
            return;
        default:
            break;
        }
    }
    int64_t next = -1;
    switch (e->key()) {
    case Qt::Key_Up:
        next = now < 0 ? 0 : listing_row_from(at - 1, -1);
        break;
    case Qt::Key_Down:
        next = now < 0 ? 0 : listing_row_from(at + 1, 1);
        break;
    case Qt::Key_PageUp:
        next = now < 0 ? 0 : listing_row_from(std::max<int64_t>(0, at - page), -1);
        break;
    case Qt::Key_PageDown:
        if (now < 0) {
            next = 0;
        } else {
            // Stops at the last row. If only removed directories lie from there on, the search
            // turns back up to the nearest one that can be selected.
            const int64_t row = std::min(rows() - 1, at + page);
            next = listing_row_from(row, 1);
            next = next >= 0 ? next : listing_row_from(row, -1);
        }
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        // The last row in view may belong to a removed directory, so the search goes upwards from
        // it.
        next = listing_row_from(rows() - 1, -1);
        break;
    default:
        ChildWindow::keyPressEvent(e);
        return;
    }
    // At either end there is no row to move to; the selection stays, and the key still counts as
    // handled.
    if (next >= 0 && next <= last) {
        select(next);
    }
    e->accept();
}

std::string DataArea::path_at(int x, int y) const {
    const long x_pos = scroller() != nullptr ? scroller()->x_pos() : 0;
    const long y_pos = scroller() != nullptr ? scroller()->y_pos() : 0;
    const int64_t logical_x = x + static_cast<int64_t>(x_pos) * screen_cell_width;
    const int64_t logical_y = y + static_cast<int64_t>(y_pos) * screen_row_height;
    const int64_t k = logical_y / screen_row_height - 1;
    // Limits the answer to the name column, which ends at own_x. Unlike row_at(), this does not
    // refuse a removed directory's row: the column supplies its path.
    if (logical_y < screen_row_height || k >= rows() || logical_x >= layout_.own_x) {
        return {};
    }
    const int64_t s = folded_.shown_row(k);
    if (ChangeColumn* change = shown_changes()) {
        return change->shown_path(s, *listing_);
    }
    return listing_->shown_path(s);
}

bool DataArea::viewportEvent(QEvent* e) {
    // A tooltip request is answered by tooltip_at(); events it does not take go on to the base
    // class, which would otherwise never see them.
    if (answer_tooltip(e, viewport(), [this](int x, int y) { return tooltip_at(x, y); })) {
        return true;
    }
    return ChildWindow::viewportEvent(e);
}

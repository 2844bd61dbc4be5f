/*
 * Shows how each directory's size changed between two scans of a drive, with the directories gone
 * since the older scan merged into the newer listing. A background job compares the scans,
 * ChangeRows::from turns the comparison into sorted blocks of removed directories, and take_result
 * installs them when the job ends. From then on at, row_of_newer and runs convert between merged
 * rows and the two scans by binary search in those blocks, and read fetches each run from the scan
 * it belongs to. Reading rows or paths needs ready() to be true, because rows_ and
 * older_directories_ are dereferenced unchecked.
 */
#include "views/treemap/change_column.h"

#include "platform/gui/device_context.h"
#include "platform/gui/translated_text.h"
#include "views/treemap/listing_source.h"
#include "views/treemap/tree_row.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <utility>

std::string change_caption() {
    return translated_cp437("ChangeColumn", "Change");
}

std::string change_caption_since(int64_t older_finished_ns) {
    // Integer division drops the fraction of a second; the caption shows minutes only.
    const time_t seconds = static_cast<time_t>(older_finished_ns / 1'000'000'000);
    struct tm parts {};
    localtime_r(&seconds, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return filled_in(translated_cp437("ChangeColumn", "%1 since %2"), {change_caption(), text});
}

// The space goes in only when there is a figure before the mark: an added directory of 0 bytes
// reads "new", one of 1,000 bytes "+1,000 new".
std::string change_text(const RowChange& change, SizeUnits units) {
    std::string text = change.bytes != 0 ? signed_size_text(change.bytes, units) : std::string();
    const std::string mark =
        change.kind == RowChange::Kind::added     ? translated_cp437("ChangeColumn", "new")
        : change.kind == RowChange::Kind::removed ? translated_cp437("ChangeColumn", "removed")
                                                  : std::string();
    if (!mark.empty()) {
        text += (text.empty() ? "" : " ") + mark;
    }
    return text;
}

namespace {

int64_t cumulative_of(const GrowthFigures& figures, Measure measure) {
    return measure == Measure::disk ? figures.cum_disk : figures.cum_apparent;
}

uint64_t magnitude(int64_t value) {
    // Negating after the cast to unsigned keeps the lowest int64_t defined: its magnitude, 2^63,
    // does not fit in int64_t.
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// Keeps the change whose text is the longest of its kind: the largest in magnitude, the sign
// taking one place whichever it is.
void widen(std::vector<RowChange>& widest, const RowChange& change) {
    // The kind's enumerator value is its slot in widest. A removed change (3) coming first grows
    // the list to four, the slots below it filled with blank "same" entries.
    const size_t kind = static_cast<size_t>(change.kind);
    if (widest.size() <= kind) {
        widest.resize(kind + 1, RowChange{RowChange::Kind::same, 0});
    }
    RowChange& kept = widest[kind];
    // A differing kind means the slot still holds the filler, so the first change of a kind is
    // kept even at 0 bytes: an added empty directory still needs room for its mark.
    if (kept.kind != change.kind || magnitude(change.bytes) > magnitude(kept.bytes)) {
        kept = change;
    }
}

} // namespace

// Takes one pass over the newer directories for their changes, then one over the older ones to
// find the top of each removed subtree, then sorts those blocks and numbers their rows. Both scans
// must have directory 0 as root and number parents before their children.
ChangeRows ChangeRows::from(const ScanComparison& comparison, std::vector<int32_t> order) {
    ChangeRows rows;
    rows.order_ = std::move(order);
    const Measure measure = comparison.measure();
    const int32_t n = comparison.newer_count();
    const int32_t m = comparison.older_count();
    rows.newer_count_ = n;
    rows.newer_bytes_.resize(static_cast<size_t>(n));
    rows.added_.resize(static_cast<size_t>(n));
    // The inverse of older_match, filled in the loop over the newer directories; an entry still −1
    // after it marks an older directory as removed.
    std::vector<int32_t> newer_of(static_cast<size_t>(m), -1);
    // Where each newer directory is listed: its own place, or the order's.
    std::vector<int32_t> row_of;
    if (!rows.order_.empty()) {
        // The inverse of order_, from directory to row. Entries of the order outside 0 to n − 1
        // are passed over.
        row_of.assign(static_cast<size_t>(n), 0);
        for (size_t r = 0; r < rows.order_.size(); ++r) {
            if (rows.order_[r] >= 0 && rows.order_[r] < n) {
                row_of[static_cast<size_t>(rows.order_[r])] = static_cast<int32_t>(r);
            }
        }
    }
    const auto listed = [&](int32_t k) -> int64_t {
        return row_of.empty() ? k : row_of[static_cast<size_t>(k)];
    };
    for (int32_t k = 0; k < n; ++k) {
        const int32_t j = comparison.older_match(k);
        const int64_t now = cumulative_of(comparison.newer_figures(k), measure);
        // An added directory counts from 0, so its change is its whole size.
        const int64_t before = j >= 0 ? cumulative_of(comparison.older_figures(j), measure) : 0;
        rows.newer_bytes_[static_cast<size_t>(k)] = now - before;
        rows.added_[static_cast<size_t>(k)] = j < 0 ? 1 : 0;
        if (j >= 0) {
            newer_of[static_cast<size_t>(j)] = k;
        }
        // Reads newer_bytes_ and added_ at k, so both must be set first. Unchanged directories
        // have blank text and need no width.
        const RowChange change = rows.change_of_directory(k);
        if (change.kind != RowChange::Kind::same) {
            widen(rows.widest_, change);
        }
    }

    // The older directories in pre-order: the last child seen of each (the earlier sibling of
    // the next one), and each removed directory whose parent is still there opens a block.
    struct Pending {
        int64_t before;
        int32_t first;
        int32_t end;
        int64_t weight; ///< its cumulative bytes in the older scan
    };
    std::vector<Pending> pending;
    // In a listing ordered by size, each parent's listed children in their rows' order (largest
    // first): the children of k are children[child_start[k]] to children[child_start[k + 1]] − 1.
    std::vector<int32_t> child_start;
    std::vector<int32_t> children;
    if (!rows.order_.empty()) {
        // Each count goes one slot past its parent, so that the running sum turns counts into
        // starts. With directories 1, 2 and 3 under parents 0, 0 and 1, the counts 0 2 1 0 0
        // become 0 2 3 3 3: the children of 0 fill slots 0 and 1, the child of 1 slot 2.
        child_start.assign(static_cast<size_t>(n) + 1, 0);
        for (int32_t k = 1; k < n; ++k) {
            ++child_start[static_cast<size_t>(comparison.newer_parent(k)) + 1];
        }
        for (size_t k = 1; k < child_start.size(); ++k) {
            child_start[k] += child_start[k - 1];
        }
        children.resize(static_cast<size_t>(std::max(0, n - 1)));
        // The next free slot of each parent; a copy, since child_start is still needed to bound
        // the searches below.
        std::vector<int32_t> filled(child_start.begin(), child_start.end() - 1);
        // Going through the directories in row order leaves each parent's children in that order
        // too, which the binary search by size relies on.
        for (const int32_t k : rows.order_) {
            if (k > 0 && k < n) {
                const auto parent = static_cast<size_t>(comparison.newer_parent(k));
                children[static_cast<size_t>(filled[parent]++)] = k;
            }
        }
    }
    std::vector<int32_t> last_child(static_cast<size_t>(m), -1);
    for (int32_t j = 1; j < m; ++j) {
        const int32_t parent = comparison.older_parent(j);
        const int32_t earlier = last_child[static_cast<size_t>(parent)];
        // Set before the skip below, so that siblings still present also count as the earlier
        // sibling of a removed one.
        last_child[static_cast<size_t>(parent)] = j;
        // Only the top of a removed subtree opens a block. A directory whose parent is gone as
        // well is already inside the block of an ancestor.
        if (newer_of[static_cast<size_t>(j)] >= 0 || newer_of[static_cast<size_t>(parent)] < 0) {
            continue;
        }
        const int64_t weight = cumulative_of(comparison.older_figures(j), measure);
        const int32_t kept_parent = newer_of[static_cast<size_t>(parent)];
        int64_t before = 0;
        if (!rows.order_.empty()) {
            // Largest first: before the first listed sibling smaller than it (after those of
            // its size), else after the parent's whole subtree.
            const auto first = children.begin() + child_start[static_cast<size_t>(kept_parent)];
            const auto end = children.begin() + child_start[static_cast<size_t>(kept_parent) + 1];
            // With children of 900, 500, 500 and 200 bytes and a weight of 500, this stops at the
            // 200; with a weight of 100 it reaches the end, and the block goes after the parent's
            // subtree.
            const auto smaller = std::partition_point(first, end, [&](int32_t k) {
                return cumulative_of(comparison.newer_figures(k), measure) >= weight;
            });
            before = smaller != end
                         ? listed(*smaller)
                         : listed(kept_parent) + comparison.newer_figures(kept_parent).cum_dirs;
        } else if (earlier >= 0 && newer_of[static_cast<size_t>(earlier)] < 0) {
            // After the nearest earlier sibling: the same point as its block when it is removed
            // too (the last block opened: all below it is removed with it), its newer subtree
            // when it is still there, else right after the parent.
            before = pending.back().before;
        } else if (earlier >= 0) {
            const int32_t k = newer_of[static_cast<size_t>(earlier)];
            // cum_dirs counts the directory itself: one on row 4 with cum_dirs 3 covers rows 4 to
            // 6, so the block goes before row 7.
            before = listed(k) + comparison.newer_figures(k).cum_dirs;
        } else {
            // No earlier sibling: it was the parent's first child, so it goes directly below the
            // parent.
            before = listed(kept_parent) + 1;
        }
        // A block has at least the row of its own top directory, which keeps the starting rows of
        // the blocks strictly increasing. The limits n and m keep the place and the end inside the
        // two scans.
        const int64_t size = std::max<int64_t>(1, comparison.older_figures(j).cum_dirs);
        pending.push_back({std::min<int64_t>(before, n), j,
                           static_cast<int32_t>(std::min<int64_t>(j + size, m)), weight});
    }
    // Blocks at one point keep the older pre-order, or, in a listing ordered by size, come
    // largest first.
    const bool by_size = !rows.order_.empty();
    // The sort has to be stable. In a pre-order listing, a directory removed from the end of a
    // kept one and that one's next removed sibling share a point, and only the older order puts
    // the inner one first.
    std::stable_sort(pending.begin(), pending.end(), [by_size](const Pending& a, const Pending& b) {
        if (a.before != b.before) {
            return a.before < b.before;
        }
        return by_size && a.weight > b.weight;
    });
    int64_t removed = 0;
    for (const Pending& p : pending) {
        // before counts listing rows only; adding the rows removed so far gives the merged row. A
        // block of 2 before row 3 and a block of 1 before row 5 start on merged rows 3 and 7, with
        // removed_before 0 and 2.
        rows.blocks_.push_back({p.before + removed, p.before, p.first, p.end, removed});
        for (int32_t j = p.first; j < p.end; ++j) {
            const RowChange change{RowChange::Kind::removed,
                                   -cumulative_of(comparison.older_figures(j), measure)};
            // Pushed in the order of the merged rows, so removed_change can index by
            // removed_before plus the offset in the block.
            rows.removed_bytes_.push_back(change.bytes);
            widen(rows.widest_, change);
        }
        removed += p.end - p.first;
    }
    rows.removed_count_ = removed;
    return rows;
}

// With blocks of 2 on row 3 and of 1 on row 7, row 4 is the second directory of the first block,
// and row 8 is past the second block: 8 − 2 − 1 gives listing row 5. The row is not checked
// against size().
ChangeRows::Place ChangeRows::at(int64_t row) const {
    // The last block that starts at or before the row.
    const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), row,
                                        [](int64_t r, const Block& b) { return r < b.row; });
    if (after == blocks_.begin()) {
        return {false, row};
    }
    const Block& block = *(after - 1);
    const int64_t into = row - block.row;
    if (into < block.end - block.first) {
        return {true, block.first + into};
    }
    return {false, row - block.removed_before - (block.end - block.first)};
}

// The way back from at: with the same blocks, listing row 5 is shown on 5 + 2 + 1 = 8. When
// several blocks share a point the last one is found, and its removed_before covers the others.
int64_t ChangeRows::row_of_newer(int64_t k) const {
    // Blocks shown before directory k: those placed before it or at it.
    const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), k,
                                        [](int64_t v, const Block& b) { return v < b.before; });
    if (after == blocks_.begin()) {
        return k;
    }
    const Block& block = *(after - 1);
    return k + block.removed_before + (block.end - block.first);
}

// The range is cut to the rows there are, and may come out empty. With the blocks above, rows 2 to
// 7 give four runs: listing row 2, two removed, listing rows 3 and 4, one removed.
std::vector<ChangeRows::Run> ChangeRows::runs(int64_t first, int64_t end) const {
    std::vector<Run> out;
    end = std::min(end, size());
    for (int64_t row = std::max<int64_t>(first, 0); row < end;) {
        const Place place = at(row);
        int64_t length = 0;
        if (place.removed) {
            const auto block =
                std::upper_bound(blocks_.begin(), blocks_.end(), row,
                                 [](int64_t r, const Block& b) { return r < b.row; }) -
                1;
            length = block->end - place.index;
        } else {
            const auto next = std::upper_bound(blocks_.begin(), blocks_.end(), row,
                                               [](int64_t r, const Block& b) { return r < b.row; });
            // A run of listing rows lasts until the next block starts, or to the end of the
            // listing after the last block.
            length = (next == blocks_.end() ? size() : next->row) - row;
        }
        length = std::min(length, end - row);
        out.push_back({place, row, length});
        row += length;
    }
    return out;
}

// k is a row of the listing, so an ordered listing needs order_ to find the directory; a row past
// the order's end is taken as the directory's own number.
RowChange ChangeRows::newer_change(int64_t k) const {
    return change_of_directory(order_.empty() || k >= static_cast<int64_t>(order_.size())
                                   ? k
                                   : order_[static_cast<size_t>(k)]);
}

// Takes a directory number, not a row; from calls it with directory numbers, so it must not go
// through order_.
RowChange ChangeRows::change_of_directory(int64_t k) const {
    const auto at_k = static_cast<size_t>(k);
    if (added_[at_k] != 0) {
        return {RowChange::Kind::added, newer_bytes_[at_k]};
    }
    const int64_t bytes = newer_bytes_[at_k];
    return {bytes != 0 ? RowChange::Kind::changed : RowChange::Kind::same, bytes};
}

// The row must be one that at reports as removed. Nothing checks this here, and before the first
// block there is no block to step back to.
RowChange ChangeRows::removed_change(int64_t row) const {
    const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), row,
                                        [](int64_t r, const Block& b) { return r < b.row; });
    const Block& block = *(after - 1);
    return {RowChange::Kind::removed,
            removed_bytes_[static_cast<size_t>(block.removed_before + row - block.row)]};
}

ChangeColumn::ChangeColumn(std::string database_path, int64_t older, int64_t newer, Measure measure,
                           std::vector<int32_t> order, std::function<void()> on_ready)
    : path_(std::move(database_path)), older_(older) {
    // The comparison reads both scans whole (about a second at 1,000,000 directories): a thread
    // and a connection of its own keep the window painting meanwhile.
    job_.start(
        [path = path_, older, newer, measure, order = std::move(order)](std::stop_token) {
            // The work uses its own captures and never the column; everything it finds goes back
            // in this value.
            Comparison found;
            std::string error;
            if (std::unique_ptr<ScanDatabase> database =
                    ScanDatabase::open_for_reading(path, error)) {
                if (std::optional<ScanComparison> comparison =
                        compare_scans(*database, older, newer, measure, error)) {
                    // order is const inside this lambda, so from receives a copy of it.
                    found.rows = ChangeRows::from(*comparison, order);
                    found.older_finished_ns = comparison->older().finished_ns;
                }
            }
            // The fallback text is set after a success too; take_result reads error only when
            // there are no rows.
            found.error = error.empty()
                              ? translated_utf8("ChangeColumn", "the scans cannot be compared")
                              : error;
            return found;
        },
        [this, on_ready = std::move(on_ready)](Comparison found) {
            // The result is taken before the callback runs, so on_ready already sees ready() or
            // error() settled.
            take_result(std::move(found));
            if (on_ready) {
                on_ready();
            }
        });
}

// Members are destroyed in reverse order of declaration, so job_, declared last, goes first, while
// the members its result is written to still exist.
ChangeColumn::~ChangeColumn() = default;

void ChangeColumn::wait() {
    job_.wait();
}

void ChangeColumn::take_result(Comparison found) {
    if (!found.rows) {
        error_ = found.error;
        return;
    }
    // The removed directories' rows are read from the older scan for the column's life.
    std::string problem;
    // Opened before rows_ is set: ready() then also means that the removed rows can be read. If it
    // fails, the column stays without rows and keeps its short caption.
    older_directories_ = open_recorded_scan(path_, older_, Measure::apparent, problem);
    if (!older_directories_) {
        error_ = problem.empty() ? translated_utf8("ChangeColumn", "the older scan cannot be read")
                                 : problem;
        return;
    }
    rows_ = std::move(found.rows);
    caption_ = change_caption_since(found.older_finished_ns);
}

int ChangeColumn::read(int64_t first, int64_t end, ListingSource& listing, const Visit& visit) {
    int code = 0;
    for (const ChangeRows::Run& run : rows_->runs(first, end)) {
        // Turns an index in the run's scan into a merged row: a run starting at directory 3 on row
        // 5 has offset 2, so directory 4 is handed over as row 6.
        const int64_t offset = run.row - run.first.index;
        bool more = true;
        const auto hand = [&](int64_t index, const Directory& directory) {
            const int64_t row = index + offset;
            more = run.first.removed ? visit(row, directory, rows_->removed_change(row), -1)
                                     : visit(row, directory, rows_->newer_change(index), index);
            return more;
        };
        code = run.first.removed
                   ? older_directories_->read(run.first.index, run.first.index + run.length, hand)
                   : listing.read(run.first.index, run.first.index + run.length, hand);
        // A visitor that returns false must end the whole walk, not just its run, so more is
        // tested beside the code; the runs after it belong to separate reads.
        if (code != 0 || !more) {
            break;
        }
    }
    return code;
}

std::string ChangeColumn::shown_path(int64_t row, ListingSource& listing) {
    const ChangeRows::Place place = rows_->at(row);
    return place.removed ? older_directories_->shown_path(place.index)
                         : listing.shown_path(place.index);
}

int ChangeColumn::room(const DeviceContext& dc, int char_width, SizeUnits units,
                       Caption caption) const {
    // Until the result is taken caption_ is the first word alone, so the width can grow once the
    // comparison is in.
    int width = dc.get_text_extent(caption == Caption::whole ? caption_ : change_caption()).cx;
    if (rows_) {
        // The largest change is not the widest text in units: 1023.9 MB is wider than 1.0 GB.
        constexpr int64_t wide_unit_figure = 1023 * (int64_t{1} << 20) + 943'718;
        for (const RowChange& change : rows_->widest()) {
            width = std::max(width, dc.get_text_extent(change_text(change, units)).cx);
            // Whole byte counts are covered by the largest change. A change of 0 has no figure,
            // only its mark, so it needs no wider one.
            if (units != SizeUnits::bytes && change.bytes != 0) {
                // Keeps the kind, so that the mark is measured together with the figure, and is
                // negative, so that a sign is too.
                const RowChange wide{change.kind, -wide_unit_figure};
                width = std::max(width, dc.get_text_extent(change_text(wide, units)).cx);
            }
        }
    }
    // One character's width on each side of the text; lay_out sets change_right inside the right
    // one.
    return width + 2 * char_width;
}

// Extends layout.right, so each call adds another column's width. With right at 600, a room of 120
// and characters 8 wide, the column starts at 600, the listing ends at 720 and the figures end at
// 712.
void ChangeColumn::lay_out(const DeviceContext& dc, RowLayout& layout, Caption caption) const {
    layout.change_x = layout.right;
    layout.right = layout.change_x + room(dc, layout.char_width, layout.units, caption);
    layout.change_right = layout.right - layout.char_width;
}

void draw_change_row(DeviceContext& dc, const Directory& directory, const RowChange& change, int y,
                     const RowLayout& layout) {
    const bool removed = change.kind == RowChange::Kind::removed;
    // set_text_color returns the colour it replaces, which is put back at the end so that the next
    // row is not grey. The change text is drawn in between and turns grey with the row.
    const ColorRef kept =
        removed ? dc.set_text_color(rgb(removed_grey, removed_grey, removed_grey)) : 0;
    draw_row(dc, directory, y, layout);
    // A change_right of 0 stands for a layout without the column, as lay_out has not set it.
    if (layout.change_right != 0) {
        const std::string text = change_text(change, layout.units);
        if (!text.empty()) {
            dc.text_out(layout.change_right - dc.get_text_extent(text).cx, y, text);
        }
    }
    if (removed) {
        dc.set_text_color(kept);
    }
}

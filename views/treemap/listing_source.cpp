/*
 * Serves a drive's directories as the rows of a listing, in the source's own order or sorted by
 * size, and finds the extreme figures among them. order_ decides what a row number means: while it
 * is unset, row and directory index are the same, otherwise each method translates between them.
 * The figures are complete at construction for a short listing; for a longer one they wait for
 * find_figures, which searches in the background through a second copy of the source.
 */
#include "views/treemap/listing_source.h"

#include "platform/cp437.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <limits>
#include <utility>

// Only maxima and minima are kept, so directories may be added in any order, and one added twice
// changes nothing.
void ListingFigures::add(const Directory& directory, Measure measure, int prefix) {
    own = std::max(own, directory.own(measure));
    least_own = std::min(least_own, directory.own(measure));
    cumulative = std::max(cumulative, directory.cumulative(measure));
    files = std::max(files, directory.file_count);
    least_files = std::min(least_files, directory.file_count);
    subtree = std::max(subtree, directory.subtree_count);
    deepest_prefix = std::max(deepest_prefix, prefix);
}

int shown_prefix(const Directory& directory) {
    return directory.encoding == NameEncoding::utf8 ? directory.tree_prefix
                                                    : tree_prefix_length(directory.tree_line);
}

namespace {

/// The figures a scan's root gives at once: the cumulative columns hold no figure above the
/// root's.
ListingFigures root_figures(DirectorySource& source, Measure measure) {
    ListingFigures figures;
    source.read_one(0, [&](const Directory& root) { figures.add(root, measure, 0); });
    return figures;
}

// Raises only the own size, the file count and the prefix; the other figures stay as passed in. A
// depth of 12 gives a prefix of 24 bytes.
ListingFigures with_widest(ListingFigures figures, const WidestFigures& widest, Measure measure) {
    figures.own =
        std::max(figures.own, measure == Measure::disk ? widest.own_disk : widest.own_apparent);
    figures.files = std::max(figures.files, widest.files);
    // Two glyph bytes a level.
    figures.deepest_prefix = std::max(figures.deepest_prefix, 2 * widest.depth);
    return figures;
}

/// The widest figures of every directory: what the source knows of them at once, or one read of
/// each directory (stopped early, with what was read, when stop says so).
ListingFigures widest_of(DriveSource& source, int64_t count, const ListingFigures& root,
                         const std::stop_token& stop = {}) {
    std::string problem;
    if (const std::optional<WidestFigures> widest = source.widest_figures(problem)) {
        return with_widest(root, *widest, source.measure());
    }
    if (source.exact()) {
        return root; // the figures cannot be read: the root's are the best known
    }
    ListingFigures figures = root;
    source.read(0, count, [&](int64_t, const Directory& directory) {
        figures.add(directory, source.measure(), shown_prefix(directory));
        // Asked after the directory is added, so the one at which the search stops still counts. A
        // default token never asks for a stop.
        return !stop.stop_requested();
    });
    return figures;
}

} // namespace

// The source must not be null, and source_ has to be initialised before count_, which reads it.
// With found_at_once 1000, a listing of 800 gets its final figures here; one of 5000 starts from
// the root's alone and is not ready yet.
ListingSource::ListingSource(std::unique_ptr<DriveSource> source, int64_t found_at_once)
    : source_(std::move(source)), count_(std::max<int64_t>(source_->count(), 0)) {
    if (source_->exact() || count_ > found_at_once) {
        figures_ = root_figures(*source_, measure());
    }
    if (count_ <= found_at_once) {
        figures_ = widest_of(*source_, count_, figures_);
        ready_ = true;
    }
}

ListingSource::~ListingSource() = default;

int ListingSource::read(int64_t first, int64_t end, const DirectorySource::Visit& visit) {
    if (order_) {
        return order_->read(
            first, end,
            [this](int64_t a, int64_t b, const DirectorySource::Visit& v) {
                return read_stored(a, b, v);
            },
            visit);
    }
    return read_stored(first, end, visit);
}

void ListingSource::set_ordering(ListingOrdering ordering) {
    order_.reset();
    if (ordering != ListingOrdering::largest_first) {
        return;
    }
    ListingOrder::Builder builder(count_);
    // The order keeps its indices as int32_t, so a longer listing is not read and the builder
    // finishes with nothing added.
    if (count_ > 0 && count_ <= std::numeric_limits<int32_t>::max()) {
        source_->read_outline(0, count_, [&](int64_t, const DirectoryOutline& d) {
            builder.add(d.level, d.exact ? d.subtree : d.own, d.exact);
            return true;
        });
    }
    order_ = builder.finish();
}

// Here first and end are directory indices, whatever order is shown. The check for a failed
// opening sits here so that read and rows_where both raise it as a run-time error.
int ListingSource::read_stored(int64_t first, int64_t end, const DirectorySource::Visit& visit) {
    const int code = source_->read(first, end, visit);
    if (const int failure = source_->open_failure(); failure != io::ok) {
        run_time_error(failure);
    }
    return code;
}

// Reads in the source's order and translates each match to its row, hence the sort at the end.
// 100000 directories make two blocks, 0 to 65535 and 65536 to 99999. A failed block ends the
// search, and the matches so far are returned.
std::vector<int64_t> ListingSource::rows_where(const std::function<bool(const Directory&)>& keep) {
    std::vector<int64_t> rows;
    constexpr int64_t block = 65536;
    for (int64_t first = 0; first < count_; first += block) {
        const int code = read_stored(first, std::min(count_, first + block),
                                     [&](int64_t k, const Directory& directory) {
                                         if (keep(directory)) {
                                             rows.push_back(order_ ? order_->row_of(k) : k);
                                         }
                                         return true;
                                     });
        if (code != io::ok) {
            break;
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The search returned holds its own source, count and row table and uses nothing of this object,
// so a later set_ordering does not affect it. It is empty when the source cannot be opened again;
// test it before calling.
ListingSource::RowSearch ListingSource::search_copy() const {
    std::shared_ptr<DriveSource> copy = source_->open_copy();
    if (!copy) {
        return {};
    }
    // Directory → row, for a listing with an order of its own.
    std::vector<int32_t> row_of;
    if (order_) {
        row_of.resize(static_cast<size_t>(order_->size()));
        for (int64_t r = 0; r < order_->size(); ++r) {
            row_of[static_cast<size_t>(order_->at(r))] = static_cast<int32_t>(r);
        }
    }
    return [copy, count = count_, row_of = std::move(row_of)](
               const std::function<bool(const Directory&)>& keep, const std::stop_token& stop) {
        std::vector<int64_t> rows;
        copy->read(0, count, [&](int64_t k, const Directory& directory) {
            if (keep(directory)) {
                // Without an order the table is empty and each directory is its own row; so is one
                // past the table's end.
                rows.push_back(
                    k < static_cast<int64_t>(row_of.size()) ? row_of[static_cast<size_t>(k)] : k);
            }
            return !stop.stop_requested();
        });
        std::sort(rows.begin(), rows.end());
        return rows;
    };
}

std::string ListingSource::shown_path(int64_t k) {
    if (order_) {
        k = order_->at(k);
    }
    return source_->shown_path(k);
}

// When the figures are ready or the search has begun, this returns without ever calling on_ready.
void ListingSource::find_figures(std::function<void()> on_ready) {
    if (ready_ || finder_.started()) {
        return;
    }
    // The search reads through a copy of the source: a database connection serves one thread at
    // a time, and the window's goes on reading rows meanwhile.
    // When it cannot be opened again, the root's figures are the widest known.
    std::shared_ptr<DriveSource> copy = source_->open_copy();
    finder_.start(
        [copy, count = count_, root = figures_](std::stop_token stop) {
            return copy ? widest_of(*copy, count, root, stop) : root;
        },
        [this, on_ready = std::move(on_ready)](ListingFigures figures) {
            // Stored before on_ready runs, so that the callback finds the new figures.
            figures_ = figures;
            ready_ = true;
            if (on_ready) {
                on_ready();
            }
        });
}

void ListingSource::wait_for_figures() {
    finder_.wait();
}

// Row to directory, the reverse of the table in search_copy. An empty result also stands for the
// source's own order.
std::vector<int32_t> ListingSource::row_order() const {
    std::vector<int32_t> order;
    if (order_) {
        order.resize(static_cast<size_t>(order_->size()));
        for (size_t r = 0; r < order.size(); ++r) {
            order[r] = static_cast<int32_t>(order_->at(static_cast<int64_t>(r)));
        }
    }
    return order;
}

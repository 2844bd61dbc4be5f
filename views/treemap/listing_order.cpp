/*
 * Sorts the children of each directory by weight and reads the source through the resulting
 * permutation. Builder turns a pre-order stream of levels into parent links and subtree weights;
 * made_from sorts the children and walks the tree again to number the rows. Afterwards read
 * translates rows into source indices, fetches them in as few stretches as is practical and lets
 * line_of redraw the tree glyphs before each visit.
 */
#include "views/treemap/listing_order.h"

#include "platform/io_codes.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr char vertical = '\xB3';
constexpr char branch = '\xC3';
constexpr char last_branch = '\xC0';
constexpr char horizontal = '\xC4';
constexpr size_t tree_line_capacity = 63;

} // namespace

ListingOrder::Builder::Builder(int64_t count) {
    if (count > 0 && count <= std::numeric_limits<int32_t>::max()) {
        parent_.reserve(static_cast<size_t>(count));
        weight_.reserve(static_cast<size_t>(count));
    }
}

// Takes the deepest open directory off the chain. When weights are own sizes, its sum goes to its
// parent; its own children were closed before it, so the sum is complete. With a root of 10, a
// child of 4 and a grandchild of 3, the child becomes 7 and the root 17.
void ListingOrder::Builder::close_top() {
    const int32_t done = chain_.back().first;
    chain_.pop_back();
    if (!exact_ && !chain_.empty()) {
        weight_[static_cast<size_t>(chain_.back().first)] += weight_[static_cast<size_t>(done)];
    }
}

void ListingOrder::Builder::add(int level, int64_t weight, bool exact) {
    const auto k = static_cast<int64_t>(parent_.size());
    // Indices are kept in 32 bits, so directories beyond that range are dropped.
    if (k >= std::numeric_limits<int32_t>::max()) {
        return;
    }
    // The first directory is the root whatever its level says, and no later one may claim level 0,
    // which leaves exactly one root.
    level = k == 0 ? 0 : std::max(level, 1);
    exact_ = exact_ && exact;
    // Closes siblings and anything deeper, so that the nearest smaller level is left on top as the
    // parent. After levels 0, 1, 2, 3 a new level 1 closes three directories and hangs under the
    // root; a jump from 1 to 4 simply hangs under the 1. The size test keeps the root open.
    while (k > 0 && chain_.size() > 1 && chain_.back().second >= level) {
        close_top();
    }
    parent_.push_back(k == 0 ? -1 : chain_.back().first);
    weight_.push_back(weight);
    chain_.emplace_back(static_cast<int32_t>(k), level);
}

ListingOrder ListingOrder::Builder::finish() {
    while (!chain_.empty()) {
        close_top();
    }
    return made_from(std::move(parent_), std::move(weight_));
}

ListingOrder ListingOrder::largest_first(DirectorySource& source, int64_t count, Measure measure) {
    Builder builder(count);
    if (count > 0 && count <= std::numeric_limits<int32_t>::max()) {
        source.read(0, count, [&](int64_t, const Directory& d) {
            builder.add(d.level, d.exact ? d.subtree(measure) : d.own(Measure::apparent), d.exact);
            return true;
        });
    }
    return builder.finish();
}

ListingOrder ListingOrder::made_from(std::vector<int32_t> parent, std::vector<int64_t> weight) {
    ListingOrder order;
    const size_t n = parent.size();
    if (n == 0) {
        return order;
    }

    // Children by parent, in the source's order, then sorted largest first.
    std::vector<int32_t> first_child(n + 1, 0);
    // Counts each parent's children one slot further on, so that the running sum gives where each
    // parent's children begin. Parents {−1, 0, 0, 1} give {0, 2, 1, 0, 0} and then {0, 2, 3, 3,
    // 3}: directory 0 owns slots 0 and 1, directory 1 owns slot 2.
    for (size_t k = 1; k < n; ++k) {
        ++first_child[static_cast<size_t>(parent[k]) + 1];
    }
    std::partial_sum(first_child.begin(), first_child.end(), first_child.begin());
    std::vector<int32_t> children(n > 0 ? n - 1 : 0);
    {
        // A copy serves as the next free slot of each parent, because first_child itself is still
        // needed for the sorting and the walk.
        std::vector<int32_t> fill(first_child.begin(), first_child.end() - 1);
        for (size_t k = 1; k < n; ++k) {
            children[static_cast<size_t>(fill[static_cast<size_t>(parent[k])]++)] =
                static_cast<int32_t>(k);
        }
    }
    order.last_.assign(n, 0);
    for (size_t p = 0; p < n; ++p) {
        const auto begin = children.begin() + first_child[p];
        const auto end = children.begin() + first_child[p + 1];
        if (begin == end) {
            continue;
        }
        // Stable, so that equal weights keep the source's order.
        std::stable_sort(begin, end, [&](int32_t a, int32_t b) {
            return weight[static_cast<size_t>(a)] > weight[static_cast<size_t>(b)];
        });
        // Set after sorting: the last child here need not be the last in the source.
        order.last_[static_cast<size_t>(*(end - 1))] = 1;
    }
    weight = {};

    // Pre-order over the sorted children.
    order.order_.reserve(n);
    std::vector<int32_t> pending{0};
    while (!pending.empty()) {
        const int32_t at = pending.back();
        pending.pop_back();
        order.order_.push_back(at);
        const auto p = static_cast<size_t>(at);
        // Pushed in reverse, so the largest child is popped first and its whole subtree is listed
        // before its next sibling.
        for (int32_t c = first_child[p + 1]; c > first_child[p]; --c) {
            pending.push_back(children[static_cast<size_t>(c - 1)]);
        }
    }
    order.row_of_.resize(n);
    for (size_t row = 0; row < n; ++row) {
        order.row_of_[static_cast<size_t>(order.order_[row])] = static_cast<int32_t>(row);
    }
    order.parent_ = std::move(parent);
    return order;
}

// An index outside the order maps to itself, here and in at, so rows the source never delivered
// keep their places.
int64_t ListingOrder::row_of(int64_t k) const {
    return k >= 0 && k < static_cast<int64_t>(row_of_.size()) ? row_of_[static_cast<size_t>(k)] : k;
}

int64_t ListingOrder::at(int64_t row) const {
    return row >= 0 && row < size() ? order_[static_cast<size_t>(row)] : row;
}

std::string ListingOrder::line_of(int64_t k, const Directory& directory, int& prefix) const {
    if (k <= 0 || k >= static_cast<int64_t>(parent_.size())) {
        prefix = directory.tree_prefix;
        return std::string(directory.tree_line);
    }
    // The ancestors below the root, nearest first.
    std::vector<int32_t> above;
    for (int32_t p = parent_[static_cast<size_t>(k)]; p > 0; p = parent_[static_cast<size_t>(p)]) {
        above.push_back(p);
    }
    std::string line;
    // From the top level down, two bytes for each ancestor. A directory at level 3 has two
    // ancestors below the root, so with its own branch the prefix is 6 bytes.
    for (auto a = above.rbegin(); a != above.rend(); ++a) {
        line += last_[static_cast<size_t>(*a)] != 0 ? ' ' : vertical;
        line += ' ';
    }
    line += last_[static_cast<size_t>(k)] != 0 ? last_branch : branch;
    line += horizontal;
    prefix = static_cast<int>(line.size());
    if (directory.encoding == NameEncoding::utf8) {
        // The minimum keeps substr from throwing when the prefix is longer than the line.
        line += directory.tree_line.substr(
            std::min(directory.tree_line.size(), static_cast<size_t>(directory.tree_prefix)));
        return line;
    }
    // A tree file line: its glyphs take two bytes a level, whatever the name begins with.
    line += directory.tree_line.substr(std::min(directory.tree_line.size(), line.size()));
    if (line.size() > tree_line_capacity) {
        line.resize(tree_line_capacity);
    }
    // At level 32 the glyphs alone take 64 bytes; the cut leaves 63, and the prefix must not point
    // past them.
    prefix = std::min(prefix, static_cast<int>(line.size()));
    return line;
}

namespace {

/// A directory kept beyond the visit that handed it over.
struct KeptDirectory {
    // Stays −1 until the source delivers the directory, which is how a missing one is noticed.
    int64_t k = -1;
    Directory directory;
    std::string tree_line;
    std::string path;
    std::string attr;
};

} // namespace

int ListingOrder::read(int64_t first, int64_t end, const SourceRead& read_source,
                       const DirectorySource::Visit& visit) const {
    if (first >= end) {
        return io::ok;
    }
    bool stopped = false;
    const auto hand_over = [&](int64_t row, int64_t k, const Directory& d) {
        Directory shown = d;
        const std::string line = line_of(k, d, shown.tree_prefix);
        shown.tree_line = line;
        stopped = !visit(row, shown);
        return !stopped;
    };
    // A few rows are read a run of consecutive directories at a time.
    constexpr int64_t few = 32;
    if (end - first <= few) {
        int64_t row = first;
        while (row < end) {
            const int64_t start = at(row);
            int64_t run = 1;
            // Rows showing directories 40, 41 and 12 take two reads: 40 to 41 together, then 12.
            while (row + run < end && at(row + run) == start + run) {
                ++run;
            }
            const int code = read_source(start, start + run, [&](int64_t k, const Directory& d) {
                return hand_over(row + (k - start), k, d);
            });
            if (code != io::ok || stopped) {
                return code;
            }
            row += run;
        }
        return io::ok;
    }
    // Many rows (a printed page): where every child of a directory has moved, runs are single
    // directories, so the directories are read in clusters of nearby ones, each one read of the
    // source, and handed over in row order from copies.
    std::vector<std::pair<int64_t, int32_t>> wanted; // directory, row − first
    wanted.reserve(static_cast<size_t>(end - first));
    for (int64_t row = first; row < end; ++row) {
        wanted.emplace_back(at(row), static_cast<int32_t>(row - first));
    }
    // By directory index; the row offset travels along, so each copy finds its way back to its
    // row.
    std::sort(wanted.begin(), wanted.end());
    std::vector<KeptDirectory> kept(static_cast<size_t>(end - first));
    constexpr int64_t near = 64;
    int code = io::ok;
    for (size_t from = 0; from < wanted.size() && code == io::ok;) {
        size_t to = from + 1;
        // Directories 10, 50, 114 and 200 make two clusters, 10 to 114 and 200 alone, since only
        // the last gap exceeds 64.
        while (to < wanted.size() && wanted[to].first - wanted[to - 1].first <= near) {
            ++to;
        }
        size_t next = from;
        code = read_source(
            wanted[from].first, wanted[to - 1].first + 1, [&](int64_t k, const Directory& d) {
                // The read also delivers unwanted directories in the gaps. Both sequences ascend,
                // so next moves on only at a match.
                if (next < to && wanted[next].first == k) {
                    KeptDirectory& c = kept[static_cast<size_t>(wanted[next].second)];
                    c.k = k;
                    c.directory = d;
                    c.tree_line = d.tree_line;
                    c.path = d.path;
                    c.attr = d.attr;
                    ++next;
                }
                return true;
            });
        from = to;
    }
    for (int64_t row = first; row < end; ++row) {
        KeptDirectory& c = kept[static_cast<size_t>(row - first)];
        // Rows delivered before a failure have already been handed over by now; the error is
        // reported at the first gap.
        if (c.k < 0) {
            // The source ended before this row's directory.
            return code != io::ok ? code : io::read_error;
        }
        // The text fields are set to the copies kept beside the directory, as the source's own
        // texts need not last beyond its visit.
        c.directory.tree_line = c.tree_line;
        c.directory.path = c.path;
        c.directory.attr = c.attr;
        if (!hand_over(row, c.k, c.directory)) {
            // A visitor that stops early is not an error.
            return io::ok;
        }
    }
    return io::ok;
}

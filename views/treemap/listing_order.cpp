#include "views/treemap/listing_order.h"

#include "platform/io_codes.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

constexpr char vertical = '\xB3';
constexpr char branch = '\xC3';
constexpr char last_branch = '\xC0';
constexpr char horizontal = '\xC4';
constexpr size_t tree_line_capacity = 63;

} // namespace

ListingOrder ListingOrder::largest_first(DirectorySource& source, int64_t count, Measure measure) {
    ListingOrder order;
    if (count <= 0 || count > std::numeric_limits<int32_t>::max()) {
        return order;
    }
    const auto n_max = static_cast<size_t>(count);
    std::vector<int32_t> parent;
    std::vector<int64_t> weight;
    parent.reserve(n_max);
    weight.reserve(n_max);
    // The chain from the root to the directory just read, with each one's level.
    std::vector<std::pair<int32_t, int>> chain;
    bool exact = true;
    auto close_top = [&] {
        const int32_t done = chain.back().first;
        chain.pop_back();
        if (!exact && !chain.empty()) {
            weight[static_cast<size_t>(chain.back().first)] += weight[static_cast<size_t>(done)];
        }
    };
    source.read(0, count, [&](int64_t k, const Directory& d) {
        const auto index = static_cast<int32_t>(k);
        const int level = k == 0 ? 0 : std::max(d.level, 1);
        exact = exact && d.exact;
        while (k > 0 && chain.size() > 1 && chain.back().second >= level) {
            close_top();
        }
        parent.push_back(k == 0 ? -1 : chain.back().first);
        weight.push_back(d.exact ? d.subtree(measure) : d.own(Measure::apparent));
        chain.emplace_back(index, level);
        return true;
    });
    while (!chain.empty()) {
        close_top();
    }
    const size_t n = parent.size();
    if (n == 0) {
        return order;
    }

    // Children by parent, in the source's order, then sorted largest first.
    std::vector<int32_t> first_child(n + 1, 0);
    for (size_t k = 1; k < n; ++k) {
        ++first_child[static_cast<size_t>(parent[k]) + 1];
    }
    std::partial_sum(first_child.begin(), first_child.end(), first_child.begin());
    std::vector<int32_t> children(n > 0 ? n - 1 : 0);
    {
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
        std::stable_sort(begin, end, [&](int32_t a, int32_t b) {
            return weight[static_cast<size_t>(a)] > weight[static_cast<size_t>(b)];
        });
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
        for (int32_t c = first_child[p + 1]; c > first_child[p]; --c) {
            pending.push_back(children[static_cast<size_t>(c - 1)]);
        }
    }
    order.parent_ = std::move(parent);
    return order;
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
    for (auto a = above.rbegin(); a != above.rend(); ++a) {
        line += last_[static_cast<size_t>(*a)] != 0 ? ' ' : vertical;
        line += ' ';
    }
    line += last_[static_cast<size_t>(k)] != 0 ? last_branch : branch;
    line += horizontal;
    prefix = static_cast<int>(line.size());
    if (directory.encoding == NameEncoding::utf8) {
        line += directory.tree_line.substr(
            std::min(directory.tree_line.size(), static_cast<size_t>(directory.tree_prefix)));
        return line;
    }
    // A tree file line: its glyphs take two bytes a level, whatever the name begins with.
    line += directory.tree_line.substr(std::min(directory.tree_line.size(), line.size()));
    if (line.size() > tree_line_capacity) {
        line.resize(tree_line_capacity);
    }
    prefix = std::min(prefix, static_cast<int>(line.size()));
    return line;
}

int ListingOrder::read(int64_t first, int64_t end, const SourceRead& read_source,
                       const DirectorySource::Visit& visit) const {
    int64_t row = first;
    while (row < end) {
        // A run of rows that are consecutive directories is one read of the source.
        const int64_t start = at(row);
        int64_t run = 1;
        while (row + run < end && at(row + run) == start + run) {
            ++run;
        }
        bool stopped = false;
        const int code = read_source(start, start + run, [&](int64_t k, const Directory& d) {
            Directory shown = d;
            const std::string line = line_of(k, d, shown.tree_prefix);
            shown.tree_line = line;
            if (!visit(row + (k - start), shown)) {
                stopped = true;
                return false;
            }
            return true;
        });
        if (code != io::ok || stopped) {
            return code;
        }
        row += run;
    }
    return io::ok;
}

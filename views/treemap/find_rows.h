#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// The rows a find looks through: rows 0 to count − 1 of a view, each with a name.
struct FindRows {
    /// Receives the UTF-8 name of row k; returns false to stop the reading early.
    using Visit = std::function<bool(int64_t k, std::string_view utf8_name)>;

    std::function<int64_t()> count;
    /// Hands the names of rows first to end − 1 to visit, in order.
    std::function<void(int64_t first, int64_t end, const Visit& visit)> names;
};

/// Where a find stopped.
struct FindHit {
    int64_t row = -1;
    /// True when the search passed the last row (the first, going backwards) to get there.
    bool wrapped = false;
};

/// The first row from `from` on (forward) or from `from` back (backward) whose name contains
/// text, compared without case; past the end the search goes on from the other end, up to the
/// row before `from`. `from` outside 0 .. count − 1 starts at the first row (forward) or the
/// last (backward). Nothing when no row matches or text is empty. Names are read in blocks,
/// so that a long listing is read once at most.
std::optional<FindHit> find_row(const FindRows& rows, std::string_view utf8_text, int64_t from,
                                bool forward);

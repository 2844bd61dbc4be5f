#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The rows a find looks through: rows 0 to count − 1 of a view, each with a name.
struct FindRows {
    /// Receives the UTF-8 name of row k; returns false to stop the reading early.
    using Visit = std::function<bool(int64_t k, std::string_view utf8_name)>;

    std::function<int64_t()> count;
    /// Hands the names of rows first to end − 1 to visit, in order (unused when matching is set).
    std::function<void(int64_t first, int64_t end, const Visit& visit)> names;
    /// When set, every row whose name matches (contains_text tells), in row order, found in one
    /// pass: a view whose rows are costly to read in row order searches this way instead.
    std::function<std::vector<int64_t>(const std::function<bool(std::string_view)>& matches)>
        matching;
};

/// True when the UTF-8 name contains the UTF-8 text, compared without case.
bool contains_text(std::string_view utf8_name, std::string_view utf8_text);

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

/// The same among the matching rows already known (in row order) of a listing of count rows.
std::optional<FindHit> find_among(const std::vector<int64_t>& matches, int64_t count, int64_t from,
                                  bool forward);

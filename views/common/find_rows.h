#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

/// The text a find looks for, made once for a whole search: match(name) is true when the UTF-8
/// name contains it, compared without case (Unicode's case folding; names and texts of ASCII
/// alone are compared without converting them). An empty text matches nothing. A NameMatch is
/// read only after construction, so one thread may make it and another use it.
class NameMatch {
  public:
    explicit NameMatch(std::string_view utf8_text);
    bool operator()(std::string_view utf8_name) const;
    bool empty() const { return text_.isEmpty(); }

  private:
    QString text_;
    /// The text in lower case when it is ASCII alone; empty otherwise.
    std::string ascii_lower_;
};

/// The rows a find looks through: rows 0 to count − 1 of a view, each with a name.
struct FindRows {
    /// Receives the UTF-8 name of row k; returns false to stop the reading early.
    using Visit = std::function<bool(int64_t k, std::string_view utf8_name)>;
    /// Every row whose name matches, in row order, found in one pass over the rows; it polls
    /// stop between rows and returns early once asked to stop (what it returns then is dropped).
    using Search =
        std::function<std::vector<int64_t>(const NameMatch& matches, const std::stop_token& stop)>;

    std::function<int64_t()> count;
    /// Hands the names of rows first to end − 1 to visit, in order (unused when searches are
    /// made: search_copy or matching).
    std::function<void(int64_t first, int64_t end, const Visit& visit)> names;
    /// When set, a find reads the rows on a thread of its own: called on the view's thread when a
    /// search starts, it returns the search, which reads through a reader of its own (a copy of
    /// the view's source) and runs on the find's thread; empty when no such reader can be had.
    std::function<Search()> search_copy;
    /// The same search through the view's own reader, on the view's thread: what a find does
    /// when search_copy is not set or gives nothing.
    Search matching;
    /// When set, the rows it says no to (those inside folded branches) are out of a search's
    /// reach; asked on the view's thread once a search's result is in.
    std::function<bool(int64_t row)> shown;
};

/// True when the UTF-8 name contains the UTF-8 text, compared without case (NameMatch).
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

#pragma once

#include "treefile/directory_source.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

/// How the tree map lists each directory's children.
enum class ListingOrdering {
    /// As the file system gave them: the order of the tree file and of the scan.
    file_system,
    /// By cumulative size, largest first (equal sizes in the file system's order).
    largest_first,
};

/// A listing reordered: the same directories in pre-order, each directory's children sorted
/// largest first by the bytes of their whole subtrees. Row 0 stays the root. Rows are read
/// through the source's own reading and handed over with their listing lines redrawn for the
/// new order (└─ for the new last child, │ under an ancestor that still has a later sibling);
/// every other field is the source's. Nothing is written back anywhere.
///
/// The order is made once, by reading every directory of the source: the parents come from the
/// levels (each directory's parent is the nearest directory before it at a smaller level, so a
/// damaged tree file still gives a tree), the weights from the database's exact subtree bytes in
/// the measure, or, from a tree file, from the own sizes summed over each subtree's run of
/// records. About 13 bytes a directory are kept.
class ListingOrder {
  public:
    /// Reads directories 0 to count − 1 of source. A source that ends early is ordered as far as
    /// it was read; the rows after that keep their places.
    static ListingOrder largest_first(DirectorySource& source, int64_t count, Measure measure);

    /// The same from directories handed over one by one in pre-order, for a reader of its own.
    class Builder {
      public:
        explicit Builder(int64_t count);
        /// The next directory: its level (0 for the root, 1 for the top level) and its weight:
        /// its subtree's bytes when exact, else its own bytes (summed over its run here).
        void add(int level, int64_t weight, bool exact);
        ListingOrder finish();

      private:
        void close_top();
        std::vector<int32_t> parent_;
        std::vector<int64_t> weight_;
        std::vector<std::pair<int32_t, int>> chain_; // the root down to the last one, with levels
        bool exact_ = true;
    };

    /// The directory (index in the source's order) shown on row r.
    int64_t at(int64_t row) const;
    /// The row that shows directory k.
    int64_t row_of(int64_t k) const;
    /// Directories ordered.
    int64_t size() const { return static_cast<int64_t>(order_.size()); }

    /// Reads rows first to end − 1 with read_source (the source's reading of directories by
    /// their own indices) and hands each to visit under its row number with its redrawn line.
    /// A few rows are read in runs of consecutive directories; many rows (a printed page) in
    /// clusters of directories near each other in the source, one read each. A whole pass over
    /// a large listing is cheaper in the source's own order and row_of (a find does that). The
    /// codes are those of DirectorySource::read.
    using SourceRead =
        std::function<int(int64_t first, int64_t end, const DirectorySource::Visit& visit)>;
    int read(int64_t first, int64_t end, const SourceRead& read_source,
             const DirectorySource::Visit& visit) const;

    /// The listing line of directory k in this order: the glyphs of its place (two bytes a level
    /// below the top), then the name that followed the source's glyphs; a code page 437 line is
    /// cut to 63 characters as the tree file's are. prefix receives the bytes before the name.
    std::string line_of(int64_t k, const Directory& directory, int& prefix) const;

  private:
    static ListingOrder made_from(std::vector<int32_t> parent, std::vector<int64_t> weight);

    std::vector<int32_t> order_;  // row → directory
    std::vector<int32_t> parent_; // directory → parent; −1 for the root
    std::vector<int32_t> row_of_; // directory → row
    std::vector<uint8_t> last_;   // directory → 1 when it is its parent's last child here
};

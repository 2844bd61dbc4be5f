#pragma once

#include "treefile/tree_file.h"

#include <cstdint>
#include <vector>

/// Box-drawing bytes (code page 437) of the tree lines.
namespace tree_glyph {
constexpr char vertical = '\xB3';    ///< │ an ancestor level with a later sibling
constexpr char branch = '\xC3';      ///< ├ a directory with a later sibling
constexpr char last_branch = '\xC0'; ///< └ the last directory of its parent
constexpr char horizontal = '\xC4';  ///< ─ second byte of a connector
} // namespace tree_glyph

/// The line the walk writes for a directory at the given depth: every ancestor group │ and a
/// space, the connector ├─, the name; cut to 63 characters. format_tree makes it final.
std::string provisional_tree_line(int depth, std::string_view name);

/// The same line, set as the record's own without a string in between.
void set_provisional_tree_line(TreeRecord& record, int depth, std::string_view name);

/// Gives records 1 to n − 1 of the open file their final tree lines, in one pass from the end:
/// a connector becomes └─ when its directory has no later sibling, and an ancestor group
/// becomes two spaces when that ancestor has none. Only the prefix and connector columns
/// change; the name is never touched. Record 0 keeps its line. A failed read or write ends the
/// program with the run time's error report.
void format_tree(TreeFile& file, int64_t n);

/// The same on the shared tree file handle.
void format_tree(int64_t n);

/// What format_tree does to one record, for a pass that changes other fields of the records
/// at the same time: hand it records n − 1 down to 1, in that order.
class TreeLineFinisher {
  public:
    void operator()(TreeRecord& record);

  private:
    // Going backwards, later_at_depth_[m] tells whether a record of depth m has been met since
    // the last record shallower than m: exactly whether the directory of depth m above (or at)
    // the current record has a later sibling.
    std::vector<bool> later_at_depth_ = std::vector<bool>(2, false);
};

#pragma once

#include <set>
#include <string>

/// The branches a tree map window has folded, each by the whole path its row shows (UTF-8, as
/// DriveSource::shown_path gives it), never by its row: the rows move when the window lists its
/// drive again (a reload, another order, the Change column), and the same directories fold
/// wherever they are then. A path the listing no longer holds stays, and folds again should the
/// directory come back while the window is open.
struct BranchFolds {
    std::set<std::string> paths;
};

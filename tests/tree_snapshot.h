#pragma once

#include <string>

/// What a directory tree is, as `find DIR -printf '%p %s %T@ %m\n'` prints it (every path with
/// its size, modification time and mode, a link as itself), the lines sorted, and after each
/// regular file's line a hash of its bytes: two snapshots are equal when nothing in the tree
/// was made, removed, renamed, written or touched. Empty when find cannot be run.
std::string tree_snapshot(const std::string& dir);

/// Sets the modification and access times of everything in dir (dir too, links themselves) to
/// a fixed moment long past, so that whatever touches the tree afterwards shows in a snapshot.
void age_tree(const std::string& dir);

#pragma once

#include "treefile/tree_file.h"

/// The one tree file handle that the scan writes through and that the pie chart window keeps
/// open while it selects the largest directories; get_dir_name, is_top_level and the
/// one-argument subtree_total read through it. Touched only on the user-interface thread.
TreeFile& shared_tree_file();

#pragma once

#include "treefile/tree_record.h"

#include <string>
#include <vector>

// Everything a complete tree file of drive C must hold whatever the tree it came from: the
// root first, paths of at most 66 characters in pre-order below recorded parents, names unique
// among siblings, tree lines of the final form ending in the name, subtree counts that match
// the runs, cumulative sizes that add up (where no own size is saturated). Returns one line per
// fault, empty when the file is sound.
std::vector<std::string> tree_faults(const std::vector<TreeRecord>& records);

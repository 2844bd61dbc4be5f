#pragma once

#include <cstdlib>

// While it lives, the tree files of every drive are asked for on the drive itself
// (BRIMVIEW_TREE_ON_DRIVE=1), as the tests of the drive's own BRIM need; at its end nothing is
// asked, as for a user who never asked.
class TreeFileOnDrive {
  public:
    TreeFileOnDrive() { setenv("BRIMVIEW_TREE_ON_DRIVE", "1", 1); }
    ~TreeFileOnDrive() { unsetenv("BRIMVIEW_TREE_ON_DRIVE"); }
    TreeFileOnDrive(const TreeFileOnDrive&) = delete;
    TreeFileOnDrive& operator=(const TreeFileOnDrive&) = delete;
};

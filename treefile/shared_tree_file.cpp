/*
 * Holds the program's one shared TreeFile, constructed on the first call.
 */
#include "treefile/shared_tree_file.h"

TreeFile& shared_tree_file() {
    static TreeFile file;
    return file;
}

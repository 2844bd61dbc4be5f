#pragma once

#include <cstdint>

// The scan done the slow, literal way, kept only to check the program's passes against: the
// walk lists every directory for its size and again for its subdirectories, the tree
// formatting reads ahead through whole subtrees for every column of every line, and the size
// pass streams every subtree from the file and lists every directory once more for its file
// count. The program's own rules for Linux disks are applied the same way (64-bit sums with
// saturated fields, directories too deep for a record folded into their recorded ancestor,
// mount points listed with nothing below, the tree file's directory refreshed with its
// cumulative size), so that on any tree both must give the same bytes.
//
// Scans the drive's tree through the shared tree file handle; the tree file must be creatable
// (no failure paths here).
void reference_scan_drive(char letter = 'C');

// The literal tree formatting on its own, for lines that the walk would not make (names with
// box-drawing bytes).
void reference_format_tree(int64_t n);

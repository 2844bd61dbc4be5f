#pragma once

#include "treefile/directory_source.h"
#include "treefile/tree_file.h"

#include <cstddef>
#include <iosfwd>
#include <string>

/// The listing of "brimscan tree": the columns of the tree printout as text. Each row is the
/// name with its tree lines and attribute suffix (cut to 63 characters, as printed), padded to
/// name_width, then the own size (12 wide), the cumulative size (15 wide, blank when nothing
/// lies below or the field is damaged), the file count (4 wide) and the subtree count (4 wide, only
/// above 1), with the printout's gaps between them; trailing spaces are dropped. Texts are code
/// page 437.
std::string tree_listing_row(const Directory& directory, size_t name_width);

/// The caption line over the same columns.
std::string tree_listing_caption(size_t name_width);

/// The width of the name column for a file: the longest name, at least as wide as the
/// printout's 18 columns.
size_t tree_listing_name_width(TreeFile& file);

/// Writes the caption and every record of the open file, in UTF-8. A failed read ends the
/// program with the run time's error report.
void write_tree_listing(TreeFile& file, std::ostream& out);

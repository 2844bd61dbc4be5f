#pragma once

#include "treefile/directory_source.h"
#include "treefile/size_text.h"

#include <cstddef>
#include <iosfwd>
#include <string>

/// The widths of the columns of "brimscan tree": those of the tree printout (a name column of
/// at least 18, 12 for the own size, 15 for the cumulative size, 4 for the files and 4 for the
/// directories of the subtree), each widened to what the widest value of the listing needs.
struct ListingWidths {
    size_t name = 18;
    size_t own = 12;
    size_t cumulative = 15;
    size_t files = 4;
    size_t subdirs = 4;
};

/// How wide the rows of "brimscan tree" may be.
struct ListingFit {
    /// The columns of the line the rows must fit in (a terminal's width): the name column takes
    /// what the number columns leave, at least 18; 0 for no such line.
    size_t line = 0;
    /// The most columns the name column may take, its gap included; 0 for no limit of its own.
    size_t name = 0;
};

/// The columns a name gets when standard output is not a terminal and no width is given: the
/// 66 characters of a tree file's path and the gap, so that a tree file's listing is never cut.
constexpr size_t unfitted_name_columns = 67;

/// The name column of a row, in UTF-8 and safe for a terminal: the tree lines, the name and
/// the attribute suffix. A tree file's line is cut to its 63 characters, as printed; a
/// database name is whole.
std::string tree_listing_name(const Directory& directory);

/// The same fitted to room terminal columns: whole when it fits; otherwise its tree lines stop
/// where the name would be left fewer than 10 columns (whole levels of two) and the name is
/// cut with "...".
std::string fitted_listing_name(const Directory& directory, size_t room);

/// One row: the name padded to widths.name (at least one space after it; a longer name is
/// fitted to widths.name − 1 columns), then the own size,
/// the cumulative size (blank when nothing lies below or the field is damaged), the file
/// count and the subtree count (only above 1), right-aligned in their widths with the
/// printout's gaps between them; trailing spaces are dropped. Sizes are in the measure, written
/// in the units (size_text: "1,234,567" or "1.2 MB").
std::string tree_listing_row(const Directory& directory, Measure measure,
                             const ListingWidths& widths, SizeUnits units = SizeUnits::bytes);

/// The caption line over the same columns.
std::string tree_listing_caption(const ListingWidths& widths);

/// Writes the caption and every directory of the source, in UTF-8, reading the source twice
/// (once for the widths), with the name column narrowed to fit (nothing narrowed by default).
/// Returns io::ok, or the source's I/O code when a read fails (the rows before the failure may
/// have been written). Sizes in the units.
int write_tree_listing(DirectorySource& source, Measure measure, std::ostream& out,
                       const ListingFit& fit = {}, SizeUnits units = SizeUnits::bytes);

#pragma once

/// The screen grid of a listing view (the tree map's rows, the Largest Files table): a data area
/// scrolls by cells of screen_cell_width pixels across and by rows of screen_row_height pixels
/// down. Row k of a listing (counted from 0) has its top at y = screen_row_height × (k + 1): the
/// first row's height above it is left for the captions.
constexpr int screen_cell_width = 8;
constexpr int screen_row_height = 15;

/// Where a listing view scrolls a row it selects: as little as brings it into view, or, when it
/// is not wholly in view already, to the middle of the view (as far as the listing lets: the
/// first rows stay at the top).
enum class ScrollTo { nearest, middle };

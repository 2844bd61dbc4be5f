#pragma once

#include "treefile/size_text.h"
#include "views/largest_files/file_table.h"

#include <string>

class DeviceContext;

/// The rows of the Largest Files view, on the screen and on paper: the size in the table's
/// measure (right-aligned, with commas), the modification date, then the whole path, clipped
/// with "..." to the room left. The screen and the printout lay the columns out in their own
/// font and draw every row with draw_file_row.

/// Where the columns of a file table sit on one device.
struct FileLayout {
    int height = 15;    ///< row height
    int size_right = 0; ///< the sizes end here
    int date_x = 0;     ///< the modification dates start here
    int path_x = 0;     ///< the paths start here
    int path_width = 0; ///< the room for a path
    int right() const { return path_x + path_width; }
};

/// The layout in dc's current font for sizes up to widest: a gap of `gap` device units between
/// columns, the paths given what is left of `width` (at least min_path_width).
FileLayout file_layout(const DeviceContext& dc, int64_t widest, int height, int gap, int width,
                       int min_path_width);

/// A byte count in the units: with commas, in full, in bytes; "1.5 MB" in units. The layout's
/// size column holds every text of either kind.
std::string file_size_text(int64_t bytes, SizeUnits units = SizeUnits::bytes);

/// The path as it fits in width units of dc's font, in UTF-8: whole when it fits; otherwise the
/// file's name is kept whole after a clipped folder part ("/home/ann/Vid.../film.mkv") while
/// the name takes at most half the room, else the path is cut at its end. Control characters
/// and direction marks show as '?' (visible_text).
std::string shown_file_path(const DeviceContext& dc, const FileRow& row, int width);

/// Draws the captions "Size", "Modified" and "Path" over their columns with their top at y.
void draw_file_captions(DeviceContext& dc, int y, const FileLayout& layout);

/// Draws the lines of a table's message (split at '\n') from (x, y) down, height apart.
void draw_message(DeviceContext& dc, int x, int y, int height, const std::string& message);

/// Draws one file as a row whose top is y, in the context's current font and colours, its size
/// in the units.
void draw_file_row(DeviceContext& dc, const FileRow& row, int y, const FileLayout& layout,
                   SizeUnits units = SizeUnits::bytes);

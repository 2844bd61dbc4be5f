#pragma once

#include "treefile/directory_source.h"

#include <cstdint>
#include <string>
#include <string_view>

class DeviceContext;

/// One row of the tree listing: the tree lines of a directory's prefix, its name with the
/// attribute suffix, own size, cumulative size, file count and subtree count. The data area draws
/// rows in screen pixels (8 × 15 cells); the printout draws them in the printer font's character
/// width and line height. The directories come from a DirectorySource, which has already read every
/// damaged field within its record.

/// Screen geometry of a row: the data area's scroll units.
constexpr int screen_cell_width = 8;
constexpr int screen_row_height = 15;
/// Left edges of the screen columns, in pixels.
constexpr int screen_own_size_x = 190;
constexpr int screen_cum_size_x = 285;
constexpr int screen_files_x = 385;
constexpr int screen_subdirs_x = 455;

/// Number of leading characters of a tree line that belong to the prefix: spaces (and control
/// bytes) and the bytes above 0xB2, which include the box-drawing characters. A name that
/// itself begins with such a byte loses it to the prefix.
int prefix_length(std::string_view tree_line);

/// The name drawn after the prefix: the tree line followed by the attribute suffix, cut to
/// 63 characters, without its first `prefix` characters (empty when nothing is left).
std::string row_name(const Directory& directory, int prefix);

/// A byte count as the screen columns show it: commas, right-aligned to 12 places with the
/// extra spaces that line proportional digits up. Counts beyond 32 bits are shown in full.
std::string screen_size_text(int64_t bytes);
/// The same for the printer: commas, right-aligned to 12 characters.
std::string print_size_text(int64_t bytes);

/// Draws the lines of the prefix columns 1 to `prefix` of a row whose top is y: column i spans
/// x = (i − 1) × cell + 5 to i × cell + 5. 0xB3 is a vertical line over the whole row height,
/// 0xC4 a horizontal line at y + half, 0xC3 both, 0xC0 the upper half of the vertical joined to
/// the horizontal; other bytes draw nothing.
void draw_tree_lines(DeviceContext& dc, std::string_view tree_line, int prefix, int y, int cell,
                     int height, int half);

/// Draws a directory as a row of the data area whose top is y (15 × row number, rows
/// counted from 1): tree lines, name at 8 × prefix + 5, own size at 190, cumulative size at 285
/// (nothing when it is 0), files at 385, subtree count at 455 (only when above 1). Text uses
/// the context's current font and colours.
void draw_screen_row(DeviceContext& dc, const Directory& directory, int y);

/// Draws a directory as a printed row: top at 3 × line height + offset, columns in character
/// widths (name after the prefix, own size at 18, cumulative size at 36 or a single space when
/// it is 0, files at 54, subtree count at 62 when above 1).
void print_line(DeviceContext& dc, const Directory& directory, int offset, int char_width,
                int line_height);

#pragma once

#include "platform/gui/gdi_types.h"
#include "treefile/directory_source.h"
#include "treefile/size_text.h"
#include "views/common/row_metrics.h"

#include <cstdint>
#include <string>
#include <string_view>

class DeviceContext;
struct ListingFigures;

/// One row of the tree listing: the tree lines of a directory's prefix, its name with the
/// attribute suffix, own size, cumulative size, file count and subtree count. The data area draws
/// rows in screen pixels (the 8 × 15 grid of row_metrics.h); the printout draws them in the
/// printer font's character width and line height. The directories come from a DirectorySource,
/// which has already read every damaged field within its record.

/// Left edges of the screen columns, in pixels, where every figure fits.
constexpr int screen_own_size_x = 190;
constexpr int screen_cum_size_x = 285;
constexpr int screen_files_x = 385;
constexpr int screen_subdirs_x = 455;
/// Where the listing ends when everything fits: 70 cells.
constexpr int screen_listing_right = 560;

/// Where the columns of a listing sit on one device. Each number column starts at its usual
/// place while the widest figure of the listing fits before the next column; otherwise the
/// column is widened to its widest text, the columns to its right move over by as much (and a
/// cell more), and its figures are aligned on the right edge of the widened column. The name
/// column ends where the own size begins; a tree deeper than leaves name_room_cells cells for a
/// name moves every number column right.
struct RowLayout {
    /// Minimum cells left for a name after the deepest prefix.
    static constexpr int name_room_cells = 10;

    bool screen = true; ///< screen texts (padding for proportional digits) or printer texts
    Measure measure = Measure::apparent;
    /// The units of the size columns. In units other than bytes the size columns keep their
    /// usual places and their texts end where a byte count of eight digits ends (or after the
    /// column's widest text, should that be wider).
    SizeUnits units = SizeUnits::bytes;
    int char_width = screen_cell_width; ///< the unit of the name's room and of the gaps
    int cell = screen_cell_width;       ///< width of a prefix column
    int height = screen_row_height;     ///< row height
    int half = 8;                       ///< y of the horizontal tree lines within a row
    int own_x = screen_own_size_x;      ///< also the end of the name column
    int cum_x = screen_cum_size_x;
    int files_x = screen_files_x;
    int subdirs_x = screen_subdirs_x;
    /// The right edge a widened column's figures are aligned on; 0 for a column that is not
    /// widened (its texts start at its left edge, as they always have).
    int own_right = 0;
    int cum_right = 0;
    int files_right = 0;
    int subdirs_right = 0;
    int right = screen_listing_right; ///< the end of the listing
    /// The Change column (change_column.h) when it is shown: its left edge and the right edge
    /// its texts are aligned on; both 0 otherwise.
    int change_x = 0;
    int change_right = 0;
};

/// The screen layout for the widest figures of a listing, measured in dc's current font.
///
/// fit_width: the pixels the window has for the listing (0: as many as it needs). A listing
/// whose deepest names would push its number columns past fit_width gives its name column only
/// what the window leaves after them, but never less than fitted_name_cells cells (nor less
/// than the usual column); names clip to it and the deepest rows' tree lines stop short
/// (draw_row). A listing that fits is laid out as without fit_width.
RowLayout screen_layout(const DeviceContext& dc, const ListingFigures& figures, Measure measure,
                        SizeUnits units = SizeUnits::bytes, int fit_width = 0);
/// The least name column, in cells from the left margin, that a window's width can narrow a
/// deep listing's to: the 66 characters a tree file's path holds.
constexpr int fitted_name_cells = 66;
/// The printed layout: usual columns at 18, 36, 54 and 62 character widths. When a deep tree
/// would push the listing past page_width, the prefix columns narrow (to a quarter of a
/// character at the least) so that the names keep their room and the figures stay on the page.
/// reserve: room kept on the page after the listing (for the Change column); when the usual
/// columns leave less, they close up (at 14, 28, 42 and 49 character widths, ending at 56).
RowLayout print_layout(const DeviceContext& dc, const ListingFigures& figures, Measure measure,
                       int char_width, int line_height, int page_width, int reserve = 0,
                       SizeUnits units = SizeUnits::bytes);

/// Number of leading characters of a tree line that belong to the prefix: spaces (and control
/// bytes) and the bytes above 0xB2, which include the box-drawing characters. A name that
/// itself begins with such a byte loses it to the prefix.
int prefix_length(std::string_view tree_line);

/// The name drawn after the prefix: the tree line followed by the attribute suffix, cut to
/// 63 characters, without its first `prefix` characters (empty when nothing is left). Tree file
/// lines only (code page 437).
std::string row_name(const Directory& directory, int prefix);

/// The name with its attribute suffix as it fits in width units of dc's font, in UTF-8: whole
/// when it fits (for a tree file line, row_name's), otherwise cut with "..." before the suffix
/// (or, when not even the suffix fits, the whole cut). A native name's control characters and
/// direction marks show as '?' (visible_text).
std::string shown_name(const DeviceContext& dc, const Directory& directory, int prefix, int width);

/// A byte count as the screen columns show it: commas, right-aligned to 12 places with the
/// extra spaces that line proportional digits up. Counts beyond 32 bits are shown in full.
std::string screen_size_text(int64_t bytes);
/// The same for the printer: commas, right-aligned to 12 characters.
std::string print_size_text(int64_t bytes);
/// The text of a size column in the layout's units and device: screen_size_text or
/// print_size_text in bytes, otherwise size_text's unpadded text ("1.5 KB"), which draw_row
/// right-aligns.
std::string column_size_text(const RowLayout& layout, int64_t bytes);
/// A file or directory count, padded to 4 places (with the screen's extra spaces), in full.
std::string screen_count_text(int64_t count);
std::string print_count_text(int64_t count);

/// Draws the lines of the prefix columns 1 to `prefix` of a row whose top is y: column i spans
/// x = (i − 1) × cell + 5 to i × cell + 5. 0xB3 is a vertical line over the whole row height,
/// 0xC4 a horizontal line at y + half, 0xC3 both, 0xC0 the upper half of the vertical joined to
/// the horizontal; other bytes draw nothing.
void draw_tree_lines(DeviceContext& dc, std::string_view tree_line, int prefix, int y, int cell,
                     int height, int half);

/// Where a row's name begins in the layout: after its prefix columns, or, for a row so deep
/// that its prefix would leave its name less than RowLayout::name_room_cells character widths
/// before the own size, after as many whole prefix columns as leave that room (at least at the
/// left margin, 5).
int name_left(const Directory& directory, const RowLayout& layout);

/// Draws a directory as a row whose top is y in the layout: tree lines (as many prefix columns
/// as come before name_left), the name clipped to its column, own size, cumulative size
/// (nothing on the screen and a single space on paper when it is 0), files, subtree count (only
/// when above 1). Text uses the context's current font and colours.
void draw_row(DeviceContext& dc, const Directory& directory, int y, const RowLayout& layout);

/// The mark of a folded branch on a row whose top is y: a small box with a plus, white inside,
/// drawn in the context's text colour and centred on the horizontal stroke of the connector
/// left of the name (the first prefix column before name_left); the root, which has no
/// connector, has it after its name. Its bounds, right and bottom edges outside.
Rect fold_mark_rect(const DeviceContext& dc, const Directory& directory, int y,
                    const RowLayout& layout);
void draw_fold_mark(DeviceContext& dc, const Directory& directory, int y, const RowLayout& layout);

/// Draws a directory as a row of the data area whose top is y (15 × row number, rows
/// counted from 1) in the usual screen layout: name at 8 × prefix + 5, own size at 190,
/// cumulative size at 285, files at 385, subtree count at 455.
void draw_screen_row(DeviceContext& dc, const Directory& directory, int y);

/// Draws a directory as a printed row in the usual printed layout: top at 3 × line height +
/// offset, name after the prefix, own size at 18, cumulative size at 36, files at 54, subtree
/// count at 62 character widths.
void print_line(DeviceContext& dc, const Directory& directory, int offset, int char_width,
                int line_height);

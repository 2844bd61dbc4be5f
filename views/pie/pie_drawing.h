#pragma once

#include "charts/pie_selection.h"
#include "platform/gui/device_context.h"
#include "treefile/size_text.h"

#include <cstdint>

/// The geometry a pie is drawn with: the client size captured when its window
/// was set up (the printout scales it for the page) and the scale factor.
/// Scale factor 1 is the screen layout, legend to the right of the pie; any
/// other value is the printed layout: pie moved right and down, legend below
/// it, the legend's distances multiplied by the scale factor.
struct PieGeometry {
    int client_width = 0;
    int client_height = 0;
    int scale_factor = 1;
    /// The printed layout only: how far the legend sits below its place, whose first row is
    /// 300 × scale factor + 20 below the top; 0 keeps it there. A pie taller than the room above
    /// that place has its legend moved down below it.
    int legend_drop = 0;
    friend bool operator==(const PieGeometry&, const PieGeometry&) = default;
};

/// Draws the pie of the 16 rows, their legend and the total line on `dc` in
/// MM_TEXT units. A row with a percentage of 0 or less draws neither slice nor
/// legend line, but keeps its place in the legend. Slices start at three
/// o'clock and follow each other counter-clockwise; row 0 is drawn on a wider,
/// flatter box so that it stands out (every row on a box widened by 6 when the
/// client was smaller than 180 × 150). Each slice selects a brush of its own
/// and puts the previous one back; pen, font, colours and background mode are
/// used as `dc` has them. A name wider than its legend column (up to the percentages) is
/// clipped to it with "..." (whole characters). Returns the total bytes: the sum of the 16 byte
/// counts, as shown on the total line.
///
/// A selected row (0 to 15; −1 for none) is marked: its slice is drawn raised, moved 8 pixels
/// out of the pie along the middle of its arc, over the others, and its legend name is written
/// in the selection colours (views/common/selection.h).
///
/// units: how the byte counts of the legend and the total line are written. In bytes they are
/// padded with spaces as the system pads them (pie_legend_text.h); in other units their texts
/// ("1.5 MB") end where a ten-digit byte count ends.
int64_t draw_pie(DeviceContext& dc, const PieSelection& rows, const PieGeometry& geometry,
                 int selected_row = -1, SizeUnits units = SizeUnits::bytes);

/// How far a selected slice is moved out of the pie, in pixels (times the scale factor).
inline constexpr int raised_slice_offset = 8;

/// The row whose slice or legend line lies under the point (in the pie's own coordinates, as
/// draw_pie draws them); −1 when none does or the row has no share. A point on the pie belongs
/// to the slice whose arc holds its direction from the centre; a legend line covers its colour
/// box, name, percentage and byte count.
int pie_row_at(const PieSelection& rows, const PieGeometry& geometry, int x, int y);

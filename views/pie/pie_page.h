#pragma once

#include "charts/pie_selection.h"
#include "platform/gui/device_context.h"
#include "views/pie/pie_drawing.h"

/// How a printed pie goes on its page: the geometry to draw it with, and the logical extent
/// that is drawn onto the page: the page itself, or (on a page too small for the legend) a
/// larger extent of the page's shape that the page shows scaled down (MM_ISOTROPIC).
struct PiePage {
    PieGeometry geometry;
    Size extent;
};

/// The printed pie made to fit its page. `printed` is the window's geometry scaled for the
/// printer (client size and scale factor from the printer font); `page` the printable area in
/// device units, from (0, 0); the legend's texts are measured in dc's current font.
///
/// A layout whose pie and legend lie inside the page, the legend wholly below the pie (or
/// beside it, in the screen layout a scale factor of 1 puts on paper), is kept as it is, so
/// that it prints as it always has. Otherwise the pie is made smaller, keeping its shape and the
/// legend's size: the printed client height is the largest up to the given one with which the
/// pie stays inside the page's width and the legend, moved down (legend_drop) to start
/// 20 × scale factor below a pie taller than the room above it, ends on the page. A page too
/// small for even the smallest pie of the normal drawing (a client height of 150) with its
/// legend gets that layout on an extent of the page's shape just large enough to hold it, drawn
/// scaled down onto the page, text included.
PiePage fit_pie_to_page(const DeviceContext& dc, const PieSelection& rows,
                        const PieGeometry& printed, Size page);

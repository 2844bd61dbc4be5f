#pragma once

#include "charts/gauge_table.h"
#include "treefile/size_text.h"

#include <string>
#include <vector>

class DeviceContext;

/// Draws every gauge of the table on the device context: the window's paint and the gauge
/// printout both come here.
///
/// Gauges stand two to a row, odd entries (counting from 1) on the left at x0 = 40 × s, even
/// ones on the right at x0 = 240 × s; row r (from 0) starts at y = r × 150 × s + 20, plus 20 × s
/// when s is above 1. Each gauge is a 160 × 100 frame (times s) from (x0 − 5s, y) holding a
/// half dial whose green part, counter-clockwise from the right-hand end, is the free share and
/// whose magenta part is the used share; above it the free percentage and the free megabytes,
/// below it "Drive X" and the size in megabytes, with "E" and "F" at the dial's ends.
///
/// scale_factor multiplies every offset: 1 on the screen, the printer font's average character
/// width div 6 on paper. Values below 1 (a printer font narrower than 6 device units) draw as
/// 1. At a scale above 1 the free part is left out for drives 1.0 % free or less, and the free
/// text sits 10 × s above the frame instead of 18 pixels.
///
/// The percentages come from the table; the free and total megabytes are asked of the drives
/// now (disk_free, disk_size), so a drive that has gone shows 0M. Uses the context's current
/// font, pen and background mode; leaves its pen, brush and mapping mode as they were and its
/// text and background colours at black on white.
///
/// units: how the free and total sizes are written (gauge_texts.h); in units other than bytes
/// the size under the dial ends at x0 + 150 × s by its measured width.
///
/// Below the gauges, one line of text each, come the other hosts' drives charted for the run
/// (other_host_gauge_lines), which have no gauge: their free space is not known here.
void paint_gauges(DeviceContext& dc, const GaugeTable& table, int scale_factor,
                  SizeUnits units = SizeUnits::bytes);

/// One line for each other host's drive charted for the run (platform/drives.h), in letter
/// order, in UTF-8: "Drive E  web01:/srv: another machine, its free space is not known here".
std::vector<std::string> other_host_gauge_lines();

#pragma once

#include "charts/size_table.h"
#include "platform/gui/device_context.h"
#include "treefile/size_text.h"

#include <cstddef>
#include <cstdint>
#include <string>

class DriveSource;

/// What one paint of the bar graph needs: the bars sorted largest first, the
/// source of the drive that holds their labels, the colours and font the window
/// chose at construction, and the horizontal scroll position in 8-pixel units.
struct BarGraphView {
    const SizeTable* bars = nullptr;
    /// The labels: its chart names in UTF-8, or its code page 437 paths. A source that cannot
    /// be opened or read ends the program with the run time's error report.
    DriveSource* source = nullptr;
    ColorRef text_colour = 0;
    LogFont font;
    long scroll_x = 0;
    /// The bar (index in the table) drawn framed in the selection colour; −1 for none.
    int64_t selected = -1;
    /// The units of the scale legend's size.
    SizeUnits units = SizeUnits::bytes;
    /// A printed page: page_bar_count bars from page_first_bar, that bar's left edge at x = 0
    /// and its size the reference, the legend at the left edge whatever scroll_x says, and
    /// every size and distance times scale_factor (the font's excepted). −1: the screen.
    int64_t page_first_bar = -1;
    int64_t page_bar_count = 0;
    int scale_factor = 1;
};

/// The selected bar's frame: selection_frame pixels wide in the gaps around the bar, from
/// above its top to below the baseline.
inline constexpr int selection_frame = 2;

/// Geometry of bar i, in the graph's own coordinates (the caller's device
/// context has its origin moved by the scroll position): left edge 20 × i,
/// 18 pixels wide, standing on y = 155; label character j (from 1) at
/// (20 × i + 5, 150 + 9 × j).
inline constexpr int bar_pitch = 20;
inline constexpr int bar_baseline = 155;
inline constexpr int bar_full_height = 150;

/// Height in pixels of a bar of `size` against the reference size: the integer
/// part of 150 × size / reference, at least 1. A reference of 0 gives 1.
int bar_height(int64_t size, int64_t reference);

/// The most characters a bar label shows: a tree file's longest path without its drive prefix.
inline constexpr size_t bar_label_capacity = 63;

/// The label of a directory's bar from its `path`: leading characters outside
/// "!" to "z" dropped, then the drive prefix (three characters); "ROOT" when
/// nothing is left. A label longer than bar_label_capacity ends in "..." within it.
std::string bar_label(const std::string& path);

/// The label of directory k of a database scan from its chart name (UTF-8, "usr/share"): "ROOT"
/// for the root, cut to bar_label_capacity characters with "..." like bar_label; control
/// characters and direction marks show as '?' (visible_text).
std::string bar_label_utf8(int64_t k, const std::string& chart_name);

/// Paints the bar graph: the scale legend ("Scale " and the reference size,
/// the size of bar scroll_x div 3, in the view's units: with commas in bytes) fixed at the top of
/// the client area, then the bars with their vertical labels, each bar filled with chart colour i
/// mod 16, or black when it is 1 pixel tall. Only the bars that meet `update` (in graph
/// coordinates) are drawn and only their labels are read, so the cost does not grow with the number
/// of bars; the pixels inside `update` are those of drawing every bar. The tree file is opened for
/// the paint and closed again; a record number beyond its end (a file regenerated since the window
/// was built) gives an empty label. Labels from a database scan are written one character (code
/// point) at a time in the same places. A printed page (see page_first_bar) draws its bars
/// whatever `update` says, and writes its labels with text_out. Returns the reference size. An I/O
/// error on the tree file ends the program with the run-time error report.
int64_t draw_bar_graph(DeviceContext& dc, const BarGraphView& view, const Rect& update);

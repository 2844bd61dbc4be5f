#pragma once

#include "db/scan_growth.h"
#include "platform/gui/device_context.h"
#include "treefile/size_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// One bar of the growth graph: a directory whose cumulative size changed (or that is new or
/// removed), its name and path in UTF-8 as shown: control characters and direction marks as '?'
/// (visible_text).
struct GrowthBar {
    std::string name;
    std::string path;
    /// The change of its cumulative and of its own bytes, in the comparison's measure.
    int64_t change = 0;
    int64_t own_change = 0;
    GrowthKind kind = GrowthKind::changed;
};

/// What the growth view shows: its heading lines (the drive, the two scans, the measure, the
/// whole drive's change, the growth rate and the options note when there are any; UTF-8) and its
/// bars, largest absolute change first.
struct GrowthGraph {
    std::vector<std::string> heading;
    /// The same heading with its sizes in SizeUnits::binary ("Whole drive +1.5 MB, ...").
    std::vector<std::string> unit_heading;
    std::vector<GrowthBar> bars;
    /// The two scans' end times as the view shows them ("2026-12-18 20:21:36", local time).
    std::string older_time;
    std::string newer_time;
    /// The widths of the widest signed change and own change in the list, in characters, in
    /// bytes and in SizeUnits::binary.
    size_t change_width = 0;
    size_t own_width = 0;
    size_t unit_change_width = 0;
    size_t unit_own_width = 0;
    /// The longest bar label in bytes, in characters (labels in units are never longer).
    size_t longest_label = 0;
};

/// The graph of a comparison, with the growth rate when there is one.
GrowthGraph make_growth_graph(const ScanComparison& comparison,
                              const std::optional<GrowthRate>& rate);

/// Nanoseconds since 1970 as the local time "2026-12-18 20:21:36".
std::string local_time_text(int64_t ns);

/// The geometry of the graph, in its own coordinates (the caller's context has its origin moved
/// by the scroll position). The heading lines are 16 pixels apart from y = 0; bar i is 18
/// pixels wide from x = 20 × i and stands on the zero line (growth) or hangs from it
/// (shrinkage), at most 150 pixels; "N" marks a new directory above its bar and "R" a removed
/// one below it. Below the bars each bar's label runs down, one character every 9 pixels: its
/// signed change, a space and its name (cut to 24 characters with "..."). Below the labels, the
/// change list: one 16-pixel row per bar, its signed change, its own change, "new" or
/// "removed", and its path.
inline constexpr int growth_bar_pitch = 20;
inline constexpr int growth_full_height = 150;
inline constexpr int growth_label_pitch = 9;
inline constexpr int growth_row_height = 16;
inline constexpr size_t growth_label_name_length = 24;

/// Where the parts of the graph go: the tallest bar, the bar pitch, and how the labels lie. The
/// growth view lays the graph out for its window (growth_layout); the plain layout is the one
/// described above, for any size.
struct GrowthLayout {
    /// The height of the reference bar, in pixels (growth_full_height at least).
    int full_height = growth_full_height;
    /// Bar i is 18 pixels wide from x = pitch × i (growth_bar_pitch at least).
    int pitch = growth_bar_pitch;
    /// True when a label whose text fits in the pitch (10 pixels to spare) lies across, left
    /// aligned under its bar, in place of running down; never in the plain layout.
    bool across = false;
    /// The room the labels take below the bars: the label pitches of the longest label that
    /// runs down, or the height of a line of the label font when every label lies across.
    int labels_height = 0;
};
/// The plain layout: 150-pixel bars 20 pixels apart, every label running down.
GrowthLayout plain_growth_layout(const GrowthGraph& graph);
/// The layout for a window whose client area is width × height pixels: the bars spread over
/// the width when they are few (no wider apart than the widest label needs to lie across), the
/// labels that fit lie across, and the bars take the height the window leaves beside the
/// heading and the labels (150 pixels at least): the change list then begins below the window's
/// bottom edge. dc measures in label_font.
GrowthLayout growth_layout(DeviceContext& dc, const GrowthGraph& graph, const LogFont& label_font,
                           int width, int height);

int growth_zero_line(const GrowthGraph& graph, const GrowthLayout& layout);
int growth_labels_top(const GrowthGraph& graph, const GrowthLayout& layout);
int growth_list_top(const GrowthGraph& graph, const GrowthLayout& layout);
/// The same in the plain layout.
int growth_zero_line(const GrowthGraph& graph);
int growth_labels_top(const GrowthGraph& graph);
int growth_list_top(const GrowthGraph& graph);

/// The colours of growth and shrinkage.
inline constexpr ColorRef growth_colour = rgb(255, 0, 0);
inline constexpr ColorRef shrinkage_colour = rgb(0, 0, 255);

/// The height of a bar of change against the reference (both taken without sign): the integer
/// part of full × |change| / |reference|, at least 1; 1 when the reference is 0.
int growth_bar_height(int64_t change, int64_t reference, int full = growth_full_height);

/// The heading lines in the units: heading in bytes, unit_heading in the others.
const std::vector<std::string>& growth_heading(const GrowthGraph& graph, SizeUnits units);
/// The label of bar i, as it runs down below the bars, in code page 437, its change in the
/// units ("+1,234 name", "+1.2 KB name").
std::string growth_label(const GrowthBar& bar, SizeUnits units = SizeUnits::bytes);
/// Row i of the change list ("+1,234,567  +1,000  new      /home/ann/src"), in UTF-8, the
/// numbers in the units, padded to the widths of the largest in the list.
std::string growth_list_row(const GrowthGraph& graph, size_t i, SizeUnits units = SizeUnits::bytes);

/// The change drawn at full height when the view is scrolled to scroll_x (8-pixel units): that
/// of the leftmost bar on the screen, the largest there, as the bar graph rescales.
int64_t growth_reference(const GrowthGraph& graph, long scroll_x, int pitch = growth_bar_pitch);

/// Where draw_growth_bars draws: bar 0's left edge at x = left, the zero line at y = zero, the
/// labels from y = labels_top, and every size and distance of the graph's geometry times the
/// scale factor (1 on the screen), the labels' font excepted.
struct GrowthBarsPlace {
    int left = 0;
    int zero = 0;
    int labels_top = 0;
    int scale_factor = 1;
    /// The layout's bar pitch and full height, and whether labels that fit lie across
    /// (GrowthLayout); the plain layout's by default.
    int pitch = growth_bar_pitch;
    int full_height = growth_full_height;
    bool across = false;
};

/// Draws bars first to last (indexes of graph.bars, first ≤ last) as the view shows them: the
/// zero line under them, each bar's height against reference (growth_bar_height), its "N" or
/// "R" mark in dc's current font, and its label in label_font running down from labels_top.
/// Label characters whose line misses the rows update.top to update.bottom are left out.
void draw_growth_bars(DeviceContext& dc, const GrowthGraph& graph, int64_t first, int64_t last,
                      int64_t reference, const GrowthBarsPlace& place, const LogFont& label_font,
                      const Rect& update, SizeUnits units = SizeUnits::bytes);

/// The labels' font at the resolution: 7 points of a medium Arial (9 pixels at 96 dots per
/// inch), as the bar graph labels its bars.
LogFont growth_label_font(int dots_per_inch);

/// Paints what of the graph meets update: the heading (which follows the horizontal scroll),
/// the zero line, the bars with their marks and labels, and the change list. Returns the
/// reference change. label_font: the small font of the labels. units: how the heading, the
/// scale, the labels and the list write sizes; the layout is the same in every unit.
int64_t draw_growth_graph(DeviceContext& dc, const GrowthGraph& graph, const GrowthLayout& layout,
                          long scroll_x, const LogFont& label_font, const Rect& update,
                          SizeUnits units = SizeUnits::bytes);
/// The same in the plain layout.
int64_t draw_growth_graph(DeviceContext& dc, const GrowthGraph& graph, long scroll_x,
                          const LogFont& label_font, const Rect& update,
                          SizeUnits units = SizeUnits::bytes);

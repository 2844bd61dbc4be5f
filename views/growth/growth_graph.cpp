/*
 * Turns a comparison of two scans into a chart of growing and shrinking directories with a list
 * below it, and draws both. make_growth_graph gathers the texts, figures and column widths once; a
 * layout, plain or measured with the label font, then fixes the bar pitch and heights. The
 * position functions stack heading, bars, labels and list from that layout, so drawing and layout
 * have to use the same one. draw_growth_graph takes the bar at the left edge of the screen as the
 * scale and draws the bars and list rows that meet the update area.
 */
#include "views/growth/growth_graph.h"

#include "platform/cp437.h"
#include "platform/gui/translated_text.h"
#include "platform/visible_text.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

// Bars far taller than the reference lie left of the screen; their height is cut where no
// pixel of them can be seen, so coordinates stay small.
constexpr int tallest_drawn_bar = 100000;

// The least room between a label that lies across and the next bar's.
constexpr int label_gap = 10;

// The absolute value of INT64_MIN does not fit in an int64_t, and std::abs is undefined for it, so
// the nearest value that fits stands in.
int64_t magnitude(int64_t value) {
    return value == INT64_MIN ? INT64_MAX : std::abs(value);
}

// one and many are texts of the catalogue with %1 for the count: "%1 file", "%1 files".
std::string plural(int64_t count, const char* one, const char* many) {
    // A change of −1 takes the singular too; signed_figure supplies the sign.
    return filled_in(translated_utf8("GrowthGraph", count == 1 || count == -1 ? one : many),
                     {signed_figure(count)});
}

// A size as the heading writes it: in bytes the unit is a word after the figure; in units the
// figure carries it.
std::string size_phrase(const std::string& figure, SizeUnits units, bool disk) {
    const char* const phrase = units == SizeUnits::bytes
                                   ? (disk ? QT_TRANSLATE_NOOP("GrowthGraph", "%1 bytes on disk")
                                           : QT_TRANSLATE_NOOP("GrowthGraph", "%1 bytes"))
                                   : (disk ? QT_TRANSLATE_NOOP("GrowthGraph", "%1 on disk") : "%1");
    return filled_in(translated_utf8("GrowthGraph", phrase), {figure});
}

std::string date_text(int64_t ns) {
    return local_time_text(ns).substr(0, 10);
}

const char* mark_of(GrowthKind kind) {
    return kind == GrowthKind::added ? "N" : kind == GrowthKind::removed ? "R" : "";
}

} // namespace

std::string local_time_text(int64_t ns) {
    // The division drops the fraction of a second. Nanoseconds in 64 bits reach no further than
    // the year 2262, so the year has four digits and the text its 19 characters, well within the
    // buffer.
    const time_t seconds = static_cast<time_t>(ns / 1'000'000'000);
    struct tm parts {};
    localtime_r(&seconds, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

GrowthGraph make_growth_graph(const ScanComparison& comparison,
                              const std::optional<GrowthRate>& rate) {
    GrowthGraph graph;
    const ScanSummary& older = comparison.older();
    const ScanSummary& newer = comparison.newer();
    const bool disk = comparison.measure() == Measure::disk;
    graph.older_time = local_time_text(older.finished_ns);
    graph.newer_time = local_time_text(newer.finished_ns);
    const GrowthFigures total = comparison.total_change();
    // Both headings are built here, so a change of units needs no new comparison. They must have
    // the same number of lines, because the layout functions count those of graph.heading
    // whichever one is drawn.
    for (const SizeUnits units : {SizeUnits::bytes, SizeUnits::binary}) {
        std::vector<std::string>& heading =
            units == SizeUnits::bytes ? graph.heading : graph.unit_heading;
        heading.push_back(cp437_from_utf8(filled_in(
            disk
                ? translated_utf8("GrowthGraph", "Drive %1 growth since %2 to %3 (on disk)")
                : translated_utf8("GrowthGraph", "Drive %1 growth since %2 to %3 (apparent sizes)"),
            {std::string(1, newer.drive), graph.older_time, graph.newer_time})));
        // This has to stay the second line: draw_growth_graph adds the scale to the line with
        // index 1.
        heading.push_back(filled_in(
            translated_utf8("GrowthGraph", "Whole drive %1, %2, %3"),
            {size_phrase(signed_size_text(disk ? total.cum_disk : total.cum_apparent, units), units,
                         disk),
             plural(total.cum_files, QT_TRANSLATE_NOOP("GrowthGraph", "%1 file"),
                    QT_TRANSLATE_NOOP("GrowthGraph", "%1 files")),
             plural(total.cum_dirs, QT_TRANSLATE_NOOP("GrowthGraph", "%1 directory"),
                    QT_TRANSLATE_NOOP("GrowthGraph", "%1 directories"))}));
        // Without a rate the heading is a line shorter, and the bars move up with it. The date of
        // a full drive is added to the same line, so it does not alter the height.
        if (rate) {
            std::string line =
                filled_in(translated_utf8("GrowthGraph", "Growth %1 a day over %2 scans"),
                          {size_phrase(signed_size_text(
                                           static_cast<int64_t>(std::llround(
                                               disk ? rate->disk_per_day : rate->apparent_per_day)),
                                           units),
                                       units, disk),
                           std::to_string(rate->scans)});
            if (rate->full_ns) {
                line += filled_in(translated_utf8("GrowthGraph", "; at that rate the drive is "
                                                                 "full about %1 (an estimate)"),
                                  {date_text(*rate->full_ns)});
            }
            heading.push_back(line);
        }
        if (!comparison.options_note().empty()) {
            heading.push_back(comparison.options_note());
        }
    }
    // These are the least column widths; the loop below widens them to the longest figure, so that
    // the list's columns line up in either way of writing sizes.
    graph.change_width = 6;
    graph.own_width = 3;
    graph.unit_change_width = 6;
    graph.unit_own_width = 3;
    graph.bars.reserve(comparison.changes().size());
    for (const DirectoryChange& change : comparison.changes()) {
        GrowthBar& bar = graph.bars.emplace_back();
        bar.name = visible_text(comparison.name_of(change));
        bar.path = visible_text(comparison.path_of(change));
        bar.change = comparison.cumulative_change(change);
        bar.own_change = comparison.own_change(change);
        bar.kind = change.kind();
        graph.change_width = std::max(graph.change_width, signed_figure(bar.change).size());
        graph.own_width = std::max(graph.own_width, signed_figure(bar.own_change).size());
        graph.unit_change_width = std::max(graph.unit_change_width,
                                           signed_size_text(bar.change, SizeUnits::binary).size());
        graph.unit_own_width = std::max(graph.unit_own_width,
                                        signed_size_text(bar.own_change, SizeUnits::binary).size());
        graph.longest_label = std::max(graph.longest_label, growth_label(bar).size());
    }
    return graph;
}

// The layout that needs no device context: the pitch and bar height stay at their defaults, and
// room is kept for the longest label written downwards, one letter under the other.
GrowthLayout plain_growth_layout(const GrowthGraph& graph) {
    GrowthLayout layout;
    layout.labels_height = growth_label_pitch * static_cast<int>(graph.longest_label);
    return layout;
}

GrowthLayout growth_layout(DeviceContext& dc, const GrowthGraph& graph, const LogFont& label_font,
                           int width, int height) {
    GrowthLayout layout = plain_growth_layout(graph);
    const auto count = static_cast<int64_t>(graph.bars.size());
    // Returning here also keeps the count from being a divisor of zero below.
    if (count == 0) {
        return layout;
    }
    DeviceContext& measuring = dc;
    // Widths must be measured in the font the labels are drawn with; the caller's font is put back
    // once the measuring is done.
    const Font kept_font = measuring.select_object(Font::from_logfont(label_font));
    std::vector<int> widths;
    widths.reserve(graph.bars.size());
    int widest = 0;
    for (const GrowthBar& bar : graph.bars) {
        widths.push_back(measuring.get_text_extent(growth_label(bar)).cx);
        widest = std::max(widest, widths.back());
    }
    const int line_height = measuring.get_text_metrics().tmHeight;
    measuring.select_object(kept_font);

    // Few bars spread over the width, no further apart than the widest label needs.
    const int64_t room = std::max<int64_t>(0, width) / count;
    // Ten bars in a width of 1000 have room for 100 each, but with a widest label of 60 the pitch
    // stops at 76, if growth_bar_pitch is no larger. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp does not allow.
    layout.pitch = static_cast<int>(
        std::clamp<int64_t>(room, growth_bar_pitch, std::max(growth_bar_pitch, widest + 16)));
    layout.across = layout.pitch > growth_bar_pitch;
    if (layout.across) {
        size_t longest_down = 0;
        for (size_t i = 0; i < graph.bars.size(); ++i) {
            // The same test as in draw_growth_bars at scale 1: a label too wide for its pitch is
            // written downwards even when the others lie across, so the label area must hold the
            // longest of these.
            if (widths[i] > layout.pitch - label_gap) {
                longest_down = std::max(longest_down, growth_label(graph.bars[i]).size());
            }
        }
        layout.labels_height =
            std::max(line_height, growth_label_pitch * static_cast<int>(longest_down));
    }
    // The bars take what the heading, the gaps and the labels leave of the height, up and down.
    const int fixed = static_cast<int>(graph.heading.size()) * 16 + 3 * 24 + layout.labels_height;
    // With a height of 600, three heading lines and labels 20 high, fixed is 48 + 72 + 20 = 140
    // and each half gets 230. The list then starts at 600, just below the visible part. In a low
    // window growth_full_height wins and the labels may fall below the edge.
    layout.full_height = std::max(growth_full_height, (height - fixed) / 2);
    return layout;
}

// A bar of full height above this line ends 24 pixels below the heading.
int growth_zero_line(const GrowthGraph& graph, const GrowthLayout& layout) {
    return static_cast<int>(graph.heading.size()) * 16 + 24 + layout.full_height;
}

int growth_labels_top(const GrowthGraph& graph, const GrowthLayout& layout) {
    return growth_zero_line(graph, layout) + layout.full_height + 24;
}

int growth_list_top(const GrowthGraph& graph, const GrowthLayout& layout) {
    return growth_labels_top(graph, layout) + layout.labels_height + 24;
}

// The forms without a layout answer for the plain one; they do not match a graph drawn with a
// measured layout.
int growth_zero_line(const GrowthGraph& graph) {
    return growth_zero_line(graph, plain_growth_layout(graph));
}

int growth_labels_top(const GrowthGraph& graph) {
    return growth_labels_top(graph, plain_growth_layout(graph));
}

int growth_list_top(const GrowthGraph& graph) {
    return growth_list_top(graph, plain_growth_layout(graph));
}

// Scales a change against the reference, whatever their signs: −500 against 2000 with full 100
// gives 25. Anything that comes out below 1 is still drawn 1 high, and so is every bar when the
// reference is 0. A change larger than the reference comes out taller than full.
int growth_bar_height(int64_t change, int64_t reference, int full) {
    if (reference == 0) {
        return 1;
    }
    const double h =
        std::trunc(static_cast<double>(full) * (static_cast<double>(magnitude(change)) /
                                                static_cast<double>(magnitude(reference))));
    if (!(h >= 1.0)) {
        return 1;
    }
    // The cut comes before the conversion, because a double too large for an int has no defined
    // result.
    return h > tallest_drawn_bar ? tallest_drawn_bar : static_cast<int>(h);
}

const std::vector<std::string>& growth_heading(const GrowthGraph& graph, SizeUnits units) {
    return units == SizeUnits::bytes ? graph.heading : graph.unit_heading;
}

// The name is cut after its conversion to code page 437, where a character is one byte, so the cut
// cannot split one. A shortened name is exactly growth_label_name_length long, dots included.
std::string growth_label(const GrowthBar& bar, SizeUnits units) {
    std::string name = cp437_from_utf8(bar.name);
    if (name.size() > growth_label_name_length) {
        name = name.substr(0, growth_label_name_length - 3) + "...";
    }
    return signed_size_text(bar.change, units) + " " + name;
}

// i must be a valid index into graph.bars. The figures are set flush right in the widths that
// make_growth_graph found for the same units.
std::string growth_list_row(const GrowthGraph& graph, size_t i, SizeUnits units) {
    const GrowthBar& bar = graph.bars[i];
    const auto right = [](const std::string& text, size_t width) {
        // The min keeps the unsigned subtraction from wrapping round when the text is wider than
        // its column.
        return std::string(width - std::min(width, text.size()), ' ') + text;
    };
    std::string mark = bar.kind == GrowthKind::added     ? translated_utf8("GrowthGraph", "new")
                       : bar.kind == GrowthKind::removed ? translated_utf8("GrowthGraph", "removed")
                                                         : std::string();
    mark.resize(9, ' ');
    const bool in_bytes = units == SizeUnits::bytes;
    return right(signed_size_text(bar.change, units),
                 in_bytes ? graph.change_width : graph.unit_change_width) +
           "  " +
           right(signed_size_text(bar.own_change, units),
                 in_bytes ? graph.own_width : graph.unit_own_width) +
           "  " + mark + bar.path;
}

// Finds the bar at the left edge of the screen, with 8 pixels to a scroll unit: at scroll position
// 10 and a pitch of 24, 80 / 24 gives index 3. Scrolled past the last bar the reference is 0,
// which growth_bar_height accepts.
int64_t growth_reference(const GrowthGraph& graph, long scroll_x, int pitch) {
    const int64_t first = std::max<int64_t>(0, 8 * int64_t{scroll_x} / std::max(1, pitch));
    if (first >= static_cast<int64_t>(graph.bars.size())) {
        return 0;
    }
    return magnitude(graph.bars[static_cast<size_t>(first)].change);
}

LogFont growth_label_font(int dots_per_inch) {
    LogFont font;
    // Seven points in pixels, rounded to the nearest by the added 36: at 96 dots per inch, 708 /
    // 72 gives 9. The minus sign asks for the height of the characters, not of the whole line
    // cell.
    font.height = -((7 * dots_per_inch + 36) / 72);
    font.weight = FW_MEDIUM;
    font.pitch_and_family = VARIABLE_PITCH;
    font.face_name = "Arial";
    return font;
}

// first and last are both drawn and must be valid indices; when last is below first, no bar is
// drawn. Bars and marks come first, in the context's current font, and the labels follow in a
// second pass, so the label font is selected once.
void draw_growth_bars(DeviceContext& dc, const GrowthGraph& graph, int64_t first, int64_t last,
                      int64_t reference, const GrowthBarsPlace& place, const LogFont& label_font,
                      const Rect& update, SizeUnits units) {
    const int s = place.scale_factor;
    const int zero = place.zero;
    const int full = place.full_height;
    const auto left_of = [&](int64_t i) {
        return place.left + static_cast<int>(i * place.pitch * s);
    };
    dc.move_to(left_of(first), zero);
    dc.line_to(left_of(last + 1), zero);
    for (int64_t i = first; i <= last; ++i) {
        const GrowthBar& bar = graph.bars[static_cast<size_t>(i)];
        const int height = growth_bar_height(bar.change, reference, full);
        const int left = left_of(i);
        const bool grew = bar.change >= 0;
        // Black stands for the least height, whether the change is zero, too small for the scale
        // or without a reference.
        const ColorRef fill = height == 1 ? rgb(0, 0, 0) : grew ? growth_colour : shrinkage_colour;
        const Brush kept_brush = dc.select_object(Brush::solid(fill));
        if (grew) {
            dc.rectangle(left, zero - height * s, left + 18 * s, zero);
        } else {
            // Shrinkage hangs from one pixel below the zero line: with zero at 200, scale 1 and
            // height 25 it runs from 201 to 226, while growth runs from 175 to 200.
            dc.rectangle(left, zero + 1, left + 18 * s, zero + 1 + height * s);
        }
        dc.select_object(kept_brush);
        const std::string mark = mark_of(bar.kind);
        if (!mark.empty()) {
            // A bar taller than full would carry its mark off the screen, so the mark stops 6
            // beyond full. At scale 1 in the graph's own layout, that puts it 2 pixels below the
            // heading.
            const int reach = std::min(height, full + 6) * s;
            const int y = grew ? zero - reach - 16 * s : zero + 1 + reach + 2 * s;
            dc.text_out(left + 5 * s, y, mark);
        }
    }

    const Font kept_font = dc.select_object(Font::from_logfont(label_font));
    const int label_height = dc.get_text_metrics().tmHeight;
    for (int64_t i = first; i <= last; ++i) {
        const std::string label = growth_label(graph.bars[static_cast<size_t>(i)], units);
        const int left = left_of(i);
        // Labels that fit lie across; the others fall through to the downward form, so both can
        // stand side by side in one graph.
        if (place.across && dc.get_text_extent(label).cx <= (place.pitch - label_gap) * s) {
            if (place.labels_top < update.bottom && place.labels_top + label_height > update.top) {
                dc.text_out(left, place.labels_top, label);
            }
            continue;
        }
        for (size_t j = 0; j < label.size(); ++j) {
            const int top = place.labels_top + growth_label_pitch * s * static_cast<int>(j);
            // The tops only increase along the label, so the letters after this one lie below the
            // update area as well.
            if (top >= update.bottom) {
                break;
            }
            if (top + label_height > update.top && label[j] != ' ') {
                // One byte is one character here, as growth_label returns code page 437 text.
                dc.text_out(left + 5 * s, top, std::string_view(&label[j], 1));
            }
        }
    }
    dc.select_object(kept_font);
}

int64_t draw_growth_graph(DeviceContext& dc, const GrowthGraph& graph, long scroll_x,
                          const LogFont& label_font, const Rect& update, SizeUnits units) {
    return draw_growth_graph(dc, graph, plain_growth_layout(graph), scroll_x, label_font, update,
                             units);
}

int64_t draw_growth_graph(DeviceContext& dc, const GrowthGraph& graph, const GrowthLayout& layout,
                          long scroll_x, const LogFont& label_font, const Rect& update,
                          SizeUnits units) {
    // The positions below are in pixels; the former mapping mode is restored on both ways out.
    const int kept_mode = dc.set_map_mode(MM_TEXT);
    const int pitch = layout.pitch;
    const int full = layout.full_height;
    const int64_t reference = growth_reference(graph, scroll_x, pitch);
    const auto count = static_cast<int64_t>(graph.bars.size());
    const int p = static_cast<int>(8 * scroll_x);

    // The heading stays at the left edge of the screen as the bars scroll past.
    const std::vector<std::string>& heading = growth_heading(graph, units);
    for (size_t line = 0; line < heading.size(); ++line) {
        std::string text = heading[line];
        if (line == 1) {
            // The reference is never negative, so signed_size_text can only put a plus before it;
            // that is cut off, while a 0 is left as it is.
            text += filled_in(translated_utf8("GrowthGraph", "    Scale %1"),
                              {signed_size_text(reference, units).substr(reference > 0 ? 1 : 0)});
        }
        dc.text_out_utf8(p + 4, static_cast<int>(line) * 16, text);
    }
    const int zero = growth_zero_line(graph, layout);
    if (count == 0) {
        dc.text_out(p + 4, zero - 16,
                    translated_cp437("GrowthGraph", "No directory changed between the two scans."));
        dc.set_map_mode(kept_mode);
        return reference;
    }
    // Starts one bar before the one under the left edge: at pitch 24 and left 100 it is bar 3, not
    // 4. The right edge is exclusive, hence the − 1: a right of 120 ends with bar 4, as bar 5
    // starts at 120.
    const int64_t first = std::max<int64_t>(0, (int64_t{update.left} - pitch) / pitch);
    const int64_t last = std::min<int64_t>(count - 1, (int64_t{update.right} - 1) / pitch);
    GrowthBarsPlace place{0, zero, growth_labels_top(graph, layout), 1};
    place.pitch = pitch;
    place.full_height = full;
    place.across = layout.across;
    draw_growth_bars(dc, graph, first, last, reference, place, label_font, update, units);

    // The list's rows that meet the update area.
    const int list = growth_list_top(graph, layout);
    // An update area that starts above the list gives a negative row, raised to 0. If it ends a
    // row or more above the list, last_row is negative and the loop draws nothing.
    const int64_t first_row =
        std::max<int64_t>(0, (int64_t{update.top} - list) / growth_row_height);
    const int64_t last_row =
        std::min<int64_t>(count - 1, (int64_t{update.bottom} - list) / growth_row_height);
    for (int64_t row = first_row; row <= last_row; ++row) {
        // Unlike the heading, the rows start at a fixed 4 without p, so they scroll sideways with
        // the bars.
        dc.text_out_utf8(4, list + static_cast<int>(row) * growth_row_height,
                         growth_list_row(graph, static_cast<size_t>(row), units));
    }
    dc.set_map_mode(kept_mode);
    return reference;
}

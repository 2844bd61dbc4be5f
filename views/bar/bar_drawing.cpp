/*
 * Paints the bar graph on a window or a printed page from a table sorted largest first, and makes
 * bar labels out of directory paths or chart names. draw_bar_graph picks the reference size,
 * writes the legend, then walks the bars within reach of the update area, taking heights from
 * bar_height and labels from bar_label or bar_label_utf8 as the source's encoding asks. The source
 * is held open from before its records are counted until the drawing is done, and the device
 * context gets its font and map mode back at the end.
 */
#include "views/bar/bar_drawing.h"

#include "charts/name_cut.h"
#include "platform/gui/translated_text.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"
#include "platform/visible_text.h"
#include "scan/drive_source.h"
#include "views/bar/label_glyphs.h"
#include "views/common/chart_colours.h"
#include "views/common/selection.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace {

// Bars far taller than the reference lie left of the visible area (they come
// before the reference in the table); their height is cut where no pixel of
// them can be seen, so coordinates stay small.
constexpr int tallest_drawn_bar = 100000;

} // namespace

// Works in double because 150 × size could overflow 64 bits. Size 50 against 200 gives 37.5, cut
// to 37; size 1 against 200 gives 0.75, cut to 0 and raised to 1.
int bar_height(int64_t size, int64_t reference) {
    if (reference == 0) {
        return 1;
    }
    const double h =
        std::trunc(150.0 * (static_cast<double>(size) / static_cast<double>(reference)));
    // Written as a negation so that a value that is not a number would also give 1.
    if (!(h >= 1.0)) {
        return 1;
    }
    // The cap comes before the conversion, since converting a double beyond int's range is
    // undefined.
    return h > tallest_drawn_bar ? tallest_drawn_bar : static_cast<int>(h);
}

std::string bar_label(const std::string& path) {
    size_t first = 0;
    while (first < path.size() && (static_cast<unsigned char>(path[first]) < 33 ||
                                   static_cast<unsigned char>(path[first]) > 122)) {
        ++first;
    }
    // "C:\DOS" starts at 0, so its label starts at 3 and reads "DOS". "C:\" has nothing from 3 on
    // and becomes "ROOT", as does an empty path.
    first += 3;
    if (first >= path.size()) {
        return translated_cp437("BarDrawing", "ROOT");
    }
    return cut_name(std::string_view(path).substr(first), bar_label_capacity, NameEncoding::cp437);
}

std::string bar_label_utf8(int64_t k, const std::string& chart_name) {
    if (k == 0) {
        return translated_utf8("BarDrawing", "ROOT");
    }
    // The name is made visible first, so the cut applies to the text as it will be shown.
    return cut_name(visible_text(chart_name), bar_label_capacity, NameEncoding::utf8);
}

int64_t draw_bar_graph(DeviceContext& dc, const BarGraphView& view, const Rect& update) {
    const SizeTable& bars = *view.bars;
    const int64_t count = static_cast<int64_t>(bars.size());

    dc.set_text_color(view.text_colour);
    dc.set_bk_color(get_sys_color(COLOR_WINDOW));
    const int kept_mode = dc.set_map_mode(MM_TEXT);
    const Font kept_font = dc.select_object(Font::from_logfont(view.font));

    DriveSource& source = *view.source;
    // One paint opens a tree file once.
    if (int code = source.hold_open(); code != io::ok) {
        run_time_error(code);
    }
    const int64_t records = source.count();
    const bool utf8 = source.name_encoding() == NameEncoding::utf8;

    const bool page = view.page_first_bar >= 0;
    const int s = page ? view.scale_factor : 1;
    const int64_t reference_index = page ? view.page_first_bar : view.scroll_x / 3;
    // An index past the table, as with an empty one, gives reference 0, and bar_height then makes
    // the bars 1 pixel tall.
    const int64_t reference =
        reference_index < count ? bars[static_cast<size_t>(reference_index)].size : 0;
    const std::string legend =
        filled_in(translated_cp437("BarDrawing", "Scale %1"), {size_text(reference, view.units)});

    // The caller has moved the origin left by the scroll position, 8 pixels a unit; adding it back
    // keeps the legend in place on screen.
    const int p = page ? 0 : static_cast<int>(8 * view.scroll_x);
    dc.move_to(p + 20 * s, 7 * s);
    dc.line_to(p + 200 * s, 7 * s);
    dc.text_out(p + 50 * s, 0, legend);

    // Bar i covers x from 20i to 20i + 18 and its label's cells from 20i + 5
    // to at most 20i + 5 + the widest character; those that can reach the
    // update area are drawn, in table order as a full paint would.
    const TextMetrics metrics = dc.get_text_metrics();
    const int widest = std::max(metrics.tmMaxCharWidth, 18);
    // With update.left 100 and widest 18 this is 77 / 20 = 3: bar 3's label cells start at 65 and
    // may reach 83. Rounding down can add a bar that misses the area but cannot lose one that
    // meets it.
    const int64_t first =
        page ? view.page_first_bar
             : std::max<int64_t>(0, (int64_t{update.left} - 5 - widest) / bar_pitch);
    // The right edge is exclusive: with update.right 100 the last bar is 99 / 20 = 4, as bar 5
    // starts at 100.
    const int64_t last =
        std::min<int64_t>(count - 1, page ? view.page_first_bar + view.page_bar_count - 1
                                          : (int64_t{update.right} - 1) / bar_pitch);
    const int64_t left_bar = page ? view.page_first_bar : 0;

    // Made after the font and colours are set, because the glyphs are copied with those and they
    // must not change while it lives.
    LabelGlyphs glyphs(dc);
    for (int64_t i = first; i <= last; ++i) {
        const SizeEntry& bar = bars[static_cast<size_t>(i)];
        const int height = bar_height(bar.size, reference);
        const int left = static_cast<int>((i - left_bar) * bar_pitch * s);
        // The colour follows the index in the table, not the place on the page, so a bar has the
        // same fill colour number on paper as at the same index on screen.
        const ColorRef fill =
            height == 1 ? chart_colours[0] : chart_colours[static_cast<size_t>(i % 16)];
        const Brush kept_brush = dc.select_object(Brush::solid(fill));
        dc.rectangle(left, (bar_baseline - height) * s, left + 18 * s, bar_baseline * s);
        dc.select_object(kept_brush);

        // The bar itself is already drawn here; a record outside the source costs it just its
        // label.
        if (bar.record < 0 || bar.record >= records) {
            continue;
        }
        std::string label;
        if (utf8) {
            label = bar_label_utf8(bar.record, source.chart_name(bar.record));
        } else {
            const int code = source.read_one(
                bar.record, [&](const Directory& d) { label = bar_label(std::string(d.path)); });
            if (code != io::ok) {
                run_time_error(code);
            }
        }
        // Character j's cell runs from 150 + 9j down for a line height; the
        // characters whose cells miss the update area are skipped.
        size_t at = 0;
        for (int j = 1; at < label.size(); ++j) {
            size_t length = 1;
            if (utf8) {
                // UTF-8 continuation bytes have 10 as their top bits, so bytes C3 A9 are taken
                // together as one character of length 2.
                while (at + length < label.size() &&
                       (static_cast<unsigned char>(label[at + length]) & 0xC0) == 0x80) {
                    ++length;
                }
            }
            const std::string_view character = std::string_view(label).substr(at, length);
            // Moved on before the tests below, so a skipped character still uses up its bytes and
            // its place j.
            at += length;
            const int top = (150 + 9 * j) * s;
            // Cells run downwards, so once one starts below the area the rest of the label does
            // too; one that ends above it may still be followed by visible ones.
            if (!page && top >= update.bottom) {
                break;
            }
            if (!page && top + metrics.tmHeight <= update.top) {
                continue;
            }
            if (page && !utf8) {
                // On paper as text, which the page keeps as text.
                dc.text_out(left + 5 * s, top, character);
            } else if (page) {
                // A single byte can index the glyph table, which in UTF-8 holds for values below
                // 0x80; longer characters are written directly.
                dc.text_out_utf8(left + 5 * s, top, character);
            } else if (length == 1 && (!utf8 || static_cast<unsigned char>(character[0]) < 0x80)) {
                glyphs.draw(left + 5, top, static_cast<unsigned char>(character[0]));
            } else {
                dc.text_out_utf8(left + 5, top, character);
            }
        }
    }

    // The frame reaches 2 pixels past the bar, into the gap beside a neighbour, so a selected bar
    // one place outside the drawn range may still have a side to paint.
    if (!page && view.selected >= 0 && view.selected < count && view.selected >= first - 1 &&
        view.selected <= last + 1) {
        // Drawn after every bar: its sides lie in the gaps the neighbours leave.
        const int height = bar_height(bars[static_cast<size_t>(view.selected)].size, reference);
        const int left = static_cast<int>(view.selected * bar_pitch);
        const int top = bar_baseline - height - selection_frame;
        const int f = selection_frame;
        const Brush mark = Brush::solid(selection_colour());
        dc.fill_rect({left - f, top, left + 18 + f, top + f}, mark);
        dc.fill_rect({left - f, bar_baseline, left + 18 + f, bar_baseline + f}, mark);
        dc.fill_rect({left - f, top, left, bar_baseline + f}, mark);
        dc.fill_rect({left + 18, top, left + 18 + f, bar_baseline + f}, mark);
    }

    if (int code = source.release(); code != io::ok) {
        run_time_error(code);
    }
    dc.select_object(kept_font);
    dc.set_map_mode(kept_mode);
    return reference;
}

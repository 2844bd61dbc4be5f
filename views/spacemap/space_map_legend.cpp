/*
 * Lays out a map's legend in wrapped lines and paints it. draw_space_legend cuts the texts, asks
 * place for positions with ever fewer items until they fit, then draws at those positions, so the
 * height it returns and the drawing come from one layout. SpaceMapLegend holds the items and calls
 * it from paint, in a band whose height depends on the font alone.
 */
#include "views/spacemap/space_map_legend.h"

#include "platform/gui/drawing_objects.h"
#include "platform/gui/translated_text.h"
#include "views/common/chart_colours.h"

#include <algorithm>

namespace {

constexpr int legend_lines = 2;

struct Placed {
    int colour = -1; // −1: a text without a square
    std::string text;
    int x = 0;
    int line = 0;
};

// Where the items go in lines of width pixels; nothing when they need more than most_lines.
bool place(const DeviceContext& dc, const std::vector<Placed>& items, int width, int most_lines,
           std::vector<Placed>& out) {
    const int square = dc.get_text_metrics().tmHeight;
    const int gap = square / 3 + 1;
    out.clear();
    int x = gap;
    int line = 0;
    for (const Placed& item : items) {
        const int text_width = dc.get_text_extent_utf8(item.text).cx;
        const int item_width = (item.colour >= 0 ? square + gap : 0) + text_width;
        // An item at the start of a line stays there however wide it is. With a text height of 15
        // the gap is 6: an item with a 40 pixel text takes 61, the next starts at 6 + 61 + 18 = 85
        // and in a width of 150 would end at 146, past 144, so it wraps.
        if (x > gap && x + item_width > width - gap) {
            ++line;
            x = gap;
        }
        if (line >= most_lines) {
            // out keeps the items placed so far; the caller uses them when it has no fewer items
            // to try.
            return false;
        }
        Placed p = item;
        p.x = x;
        p.line = line;
        out.push_back(std::move(p));
        x += item_width + 3 * gap;
    }
    return true;
}

} // namespace

int draw_space_legend(DeviceContext& dc, int x, int y, int width,
                      const std::vector<LegendItem>& items, int most_lines, bool draw) {
    const TextMetrics tm = dc.get_text_metrics();
    const int line_height = tm.tmHeight + tm.tmHeight / 2;
    const int widest = 24 * std::max(tm.tmAveCharWidth, 1);
    std::vector<Placed> all;
    for (const LegendItem& item : items) {
        all.push_back({item.colour, dc.clipped_utf8(item.text, widest)});
    }
    std::vector<Placed> placed;
    // shown runs from all the items down to none: of five, first all five, then four with "and 1
    // more". At none the loop ends even if the texts do not fit.
    for (size_t shown = all.size() + 1; shown-- > 0;) {
        std::vector<Placed> wanted(all.begin(), all.begin() + static_cast<ptrdiff_t>(shown));
        if (shown < all.size()) {
            wanted.push_back({-1, filled_in(translated_utf8("SpaceMapLegend", "and %1 more"),
                                            {std::to_string(all.size() - shown)})});
        }
        wanted.push_back({-1, translated_utf8("SpaceMapLegend", legend_shading_note)});
        if (place(dc, wanted, width, std::max(most_lines, 1), placed) || shown == 0) {
            break;
        }
    }
    int lines = 0;
    for (const Placed& p : placed) {
        lines = std::max(lines, p.line + 1);
    }
    if (draw) {
        const int square = tm.tmHeight;
        const int old_mode = dc.set_bk_mode(TRANSPARENT);
        const Brush black = Brush::solid(rgb(0, 0, 0));
        for (const Placed& p : placed) {
            const int top = y + p.line * line_height + (line_height - tm.tmHeight) / 2;
            int text_x = x + p.x;
            if (p.colour >= 0) {
                const int k = std::clamp(p.colour, 0, 15);
                dc.fill_rect({text_x, top, text_x + square, top + square}, black);
                dc.fill_rect({text_x + 1, top + 1, text_x + square - 1, top + square - 1},
                             Brush::solid(chart_colours[static_cast<size_t>(k)]));
                // The same square and gap that place counted into the item's width; if only one
                // changed, texts could run into the next item.
                text_x += square + square / 3 + 1;
            }
            // The text clipped on the right where the band ends (a very narrow window).
            dc.text_out_utf8(text_x, top, dc.clipped_utf8(p.text, x + width - text_x));
        }
        dc.set_bk_mode(old_mode);
    }
    return lines * line_height;
}

SpaceMapLegend::SpaceMapLegend(QWidget* parent) : ChildWindow(parent, "Legend") {
    setObjectName(QStringLiteral("SpaceMapLegend"));
    setFocusPolicy(Qt::NoFocus);
}

void SpaceMapLegend::set_items(std::vector<LegendItem> items) {
    items_ = std::move(items);
    viewport()->update();
}

int SpaceMapLegend::band_height() {
    const std::unique_ptr<DeviceContext> dc = DeviceContext::info_for(this);
    const int line = dc->get_text_metrics().tmHeight;
    // The extra pixel is the grey line above the legend: a text height of 15 gives 2 * 22 + 1 =
    // 45.
    return legend_lines * (line + line / 2) + 1;
}

void SpaceMapLegend::paint(DeviceContext& dc, const Rect&) {
    const Rect client = client_rect();
    dc.fill_rect({0, 0, client.right, 1}, Brush::solid(rgb(160, 160, 160)));
    draw_space_legend(dc, 0, 1, client.right, items_, legend_lines);
}

#include "views/pie/pie_page.h"

#include "charts/pie_legend_text.h"
#include "platform/saturating_sum.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The smallest client height drawn with the normal slice offsets.
constexpr int smallest_normal_height = 150;

// Where a layout puts its ink, in device units: right and bottom edges outside.
struct Extent {
    Rect pie;
    Rect legend;
};

Extent extent_of(const PieGeometry& g, int figures_width, int line_height) {
    const int s = g.scale_factor;
    // As draw_pie places them: the real radius rounded, halves away from zero.
    const int r = static_cast<int>(std::lround((g.client_height - 40) / 2.0));
    int cx = r + 10;
    int cy = g.client_height / 2;
    if (s > 1) {
        cy += 5 * s;
        cx += 100 * s;
    }
    const bool small_window = g.client_width < 180 || g.client_height < smallest_normal_height;
    // Row 0's box is 20 wider (6 for every row of a small window); none reaches lower than r.
    Extent e;
    e.pie = {cx - r, cy - r, cx + r + (small_window ? 6 : 20), cy + r};
    const int last_row = 14 * 15 * s + 20;
    if (s == 1) {
        const int lx = cx + r + 20;
        e.legend = {lx + 10, 18, std::max(lx + 421, lx + 315 + figures_width),
                    last_row + 25 + line_height};
    } else {
        const int top = 300 * s + g.legend_drop;
        e.legend = {3, top + 20, std::max(420 * s + 1, 300 * s + figures_width),
                    top + 20 * s + last_row + line_height};
    }
    return e;
}

bool inside(const Rect& r, Size page) {
    return r.left >= 0 && r.top >= 0 && r.right <= page.cx && r.bottom <= page.cy;
}

bool fits(const Extent& e, Size page, int scale_factor) {
    const bool apart =
        scale_factor == 1 ? e.pie.right <= e.legend.left : e.pie.bottom <= e.legend.top;
    return apart && inside(e.pie, page) && inside(e.legend, page);
}

} // namespace

PiePage fit_pie_to_page(const DeviceContext& dc, const PieSelection& rows,
                        const PieGeometry& printed, Size page) {
    const int s = printed.scale_factor;
    int figures_width = 0;
    int64_t total = 0;
    for (size_t i = 0; i < rows.byte_counts.size(); ++i) {
        if (rows.percentages[i] > 0) {
            figures_width = std::max(
                figures_width, dc.get_text_extent(pie_byte_count_text(rows.byte_counts[i], s)).cx);
        }
        total = add_saturated(total, rows.byte_counts[i]);
    }
    figures_width = std::max(figures_width, dc.get_text_extent(pie_total_text(total)).cx);
    const int line_height = dc.get_text_metrics().tmHeight;

    if (fits(extent_of(printed, figures_width, line_height), page, s)) {
        return {printed, page};
    }
    // The geometry with client height h, its legend below the pie when the pie reaches it.
    const auto with_height = [&](int h) {
        PieGeometry g = printed;
        g.client_height = h;
        if (s > 1) {
            const Extent e = extent_of(g, figures_width, line_height);
            g.legend_drop = std::max(0, e.pie.bottom + 20 * s - e.legend.top);
        }
        return g;
    };
    const int lowest = std::min(printed.client_height, smallest_normal_height);
    const auto largest_fitting = [&](Size extent) -> std::optional<PieGeometry> {
        for (int h = printed.client_height; h >= lowest; --h) {
            const PieGeometry g = with_height(h);
            if (fits(extent_of(g, figures_width, line_height), extent, s)) {
                return g;
            }
        }
        return std::nullopt;
    };
    if (std::optional<PieGeometry> g = largest_fitting(page)) {
        return {*g, page};
    }
    // The smallest pie's layout needs more than the page: an extent of the page's shape that
    // holds it, which the page shows scaled down.
    const Extent e = extent_of(with_height(lowest), figures_width, line_height);
    const double across =
        static_cast<double>(std::max(e.pie.right, e.legend.right)) / std::max(page.cx, 1);
    const double down =
        static_cast<double>(std::max(e.pie.bottom, e.legend.bottom)) / std::max(page.cy, 1);
    const double m = std::max(across, down);
    const Size extent{static_cast<int>(std::ceil(std::max(page.cx, 1) * m)),
                      static_cast<int>(std::ceil(std::max(page.cy, 1) * m))};
    return {largest_fitting(extent).value_or(with_height(lowest)), extent};
}

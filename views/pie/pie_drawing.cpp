#include "views/pie/pie_drawing.h"

#include "charts/pie_legend_text.h"
#include "platform/cp437.h"
#include "platform/gui/translated_text.h"
#include "platform/saturating_sum.h"
#include "views/common/chart_colours.h"
#include "views/common/selection.h"

#include <cmath>
#include <numbers>
#include <string>

namespace {

// Rounded to the nearest integer, halves away from zero. Angles that are not
// finite (a damaged selection whose shares sum to 0) count as 0.
int64_t rounded(double v) {
    if (!std::isfinite(v) || std::fabs(v) > 1e15) {
        return 0;
    }
    return std::llround(v);
}

struct Centre {
    double radius = 0; // the real radius R; points on the rim use it
    int r = 0;         // R rounded; the bounding boxes use it
    int cx = 0;
    int cy = 0;
};

Point rim_point(const Centre& c, double degrees) {
    const int64_t d = std::llabs(rounded(degrees) % 360);
    const double theta = static_cast<double>(d) * std::numbers::pi / 180.0;
    return {static_cast<int>(rounded(std::cos(theta) * c.radius)) + c.cx,
            static_cast<int>(rounded(std::sin(theta) * c.radius)) + c.cy};
}

Centre centre_of(const PieGeometry& g) {
    const int s = g.scale_factor;
    Centre c;
    c.radius = (g.client_height - 40) / 2.0;
    c.r = static_cast<int>(rounded(c.radius));
    c.cx = c.r + 10;
    c.cy = g.client_height / 2;
    if (s > 1) {
        c.cy += 5 * s;
        c.cx += 100 * s;
    }
    return c;
}

double share_sum(const PieSelection& rows) {
    double sum = 0.0;
    for (double p : rows.percentages) {
        sum += p;
    }
    return sum;
}

} // namespace

int pie_row_at(const PieSelection& rows, const PieGeometry& g, int x, int y) {
    const int s = g.scale_factor;
    const Centre c = centre_of(g);
    const int lx = c.cx + c.r + 20 * s;
    const int legend_y = 300 * s + g.legend_drop;
    const double sum = share_sum(rows);
    for (int i = 0; i < PieSelection::slot_count; ++i) {
        const int ly = 14 * i * s + 20;
        const bool on_line =
            s == 1 ? x >= lx + 10 && x < lx + 420 && y >= ly - 2 && y < ly + 12
                   : x >= 3 && x < 420 * s && y >= legend_y + ly - 2 && y < legend_y + ly + 12 * s;
        if (on_line) {
            return rows.percentages[static_cast<size_t>(i)] > 0 ? i : -1;
        }
    }
    const double dx = x - c.cx;
    const double dy = y - c.cy;
    if (sum <= 0.0 || dx * dx + dy * dy > c.radius * c.radius) {
        return -1;
    }
    // Slices run counter-clockwise on the screen from three o'clock: the share of the turn
    // from there to the point, against the slices' shares in order.
    double turn = -std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    if (turn < 0) {
        turn += 360.0;
    }
    double before = 0.0;
    for (int i = 0; i < PieSelection::slot_count; ++i) {
        const double share = rows.percentages[static_cast<size_t>(i)] / sum * 360.0;
        if (share > 0 && turn >= before && turn < before + share) {
            return i;
        }
        before += std::max(share, 0.0);
    }
    return -1;
}

int64_t draw_pie(DeviceContext& dc, const PieSelection& rows, const PieGeometry& g,
                 int selected_row, SizeUnits units) {
    const int s = g.scale_factor;
    // A byte count of the legend or the total line at x: padded in bytes, right-aligned in units.
    const int unit_right = dc.get_text_extent(pie_byte_count_text(1'000'000'000, s)).cx;
    const auto byte_count = [&](int x, int y, int64_t bytes, bool total) {
        if (units == SizeUnits::bytes) {
            dc.text_out(x, y, total ? pie_total_text(bytes) : pie_byte_count_text(bytes, s));
            return;
        }
        const std::string text = size_text(bytes, units);
        dc.text_out(x + unit_right - dc.get_text_extent(text).cx, y, text);
    };
    const Centre c = centre_of(g);
    const int lx = c.cx + c.r + 20 * s;
    // The printed legend's rows hang from here.
    const int legend_y = 300 * s + g.legend_drop;
    const bool small_window = g.client_width < 180 || g.client_height < 150;
    const double sum = share_sum(rows);

    // A name ends short of the percentage column: one too wide for it is clipped with "...".
    const auto draw_name = [&](int x, int y, int width, const std::string& name) {
        if (rows.encoding == NameEncoding::utf8) {
            dc.text_out_utf8(x, y, dc.clipped_utf8(name, width));
        } else if (dc.get_text_extent(name).cx <= width) {
            dc.text_out(x, y, name);
        } else {
            dc.text_out_utf8(x, y, dc.clipped_utf8(utf8_from_cp437(name), width));
        }
    };

    // Slice i with the brush selected, its box and points moved by (dx, dy).
    const auto draw_slice = [&](int i, double from_angle, double to_angle, int dx, int dy) {
        int e = i == 0 ? 20 : 0;
        if (small_window) {
            e = 6;
        }
        const int t = e / 8;
        const Point from = rim_point(c, from_angle);
        const Point to = rim_point(c, to_angle + t);
        if (to.x == from.x && to.y == from.y - t) {
            // Start and end coincide: a pie would fill the whole ellipse.
            dc.move_to(c.cx + dx, c.cy + dy);
            dc.line_to(from.x + dx, from.y - t + dy);
        } else {
            dc.pie(c.cx - c.r + dx, c.cy - c.r + dy, c.cx + c.r + e + dx, c.cy + c.r - e / 2 + dy,
                   from.x + dx, from.y - t + dy, to.x + dx, to.y + dy);
        }
    };

    // The selected slice is drawn last, over the others, once its place is known.
    struct Raised {
        int row = -1;
        double start = 0.0;
        double end = 0.0;
        double share = 0.0;
    } raised;

    double start = 0.0;
    int ly = 20;
    for (int i = 0; i < PieSelection::slot_count; ++i) {
        const auto row = static_cast<size_t>(i);
        const double f = sum != 0.0 ? rows.percentages[row] / sum : 0.0;
        // Modulo 360 the end lies f × 360 degrees counter-clockwise of the
        // start; only the last row closes the circle exactly.
        const double end = i == 15 ? 360.0 : (100.0 - f) * 360.0 + start;
        ly = 14 * i * s + 20;

        if (rows.percentages[row] > 0) {
            const bool selected = i == selected_row;
            const ColorRef kept_text = selected ? dc.set_text_color(selection_text_colour()) : 0;
            const ColorRef kept_bk = selected ? dc.set_bk_color(selection_colour()) : 0;
            if (s == 1) {
                draw_name(lx + 35, ly - 2, 200 - 4, rows.names[row]);
            } else {
                draw_name(12 * s, legend_y + ly, 138 * s - 4 * s, rows.names[row]);
            }
            if (selected) {
                dc.set_text_color(kept_text);
                dc.set_bk_color(kept_bk);
            }
            if (s == 1) {
                dc.text_out(lx + 235, ly - 2, pie_percentage_text(rows.percentages[row], s));
                byte_count(lx + 315, ly - 2, rows.byte_counts[row], false);
            } else {
                dc.text_out(150 * s, legend_y + ly, pie_percentage_text(rows.percentages[row], s));
                byte_count(300 * s, legend_y + ly, rows.byte_counts[row], false);
            }

            const Brush kept =
                dc.select_object(Brush::solid(chart_colours[static_cast<size_t>((i + 2) % 16)]));
            if (s == 1) {
                dc.rectangle(lx + 10, ly, lx + 26, ly + 12);
            } else {
                dc.rectangle(3, legend_y + ly, 10 * s, legend_y + 10 * s + ly);
            }

            if (selected) {
                raised = {i, start, end, f};
            } else {
                draw_slice(i, start, end, 0, 0);
            }
            dc.select_object(kept);
        }
        start = end;
    }
    if (raised.row >= 0) {
        // Out along the middle of its arc, which runs clockwise in angle from its start.
        const double middle = (raised.start - raised.share * 180.0) * std::numbers::pi / 180.0;
        const double out = raised_slice_offset * s;
        const Brush kept = dc.select_object(
            Brush::solid(chart_colours[static_cast<size_t>((raised.row + 2) % 16)]));
        draw_slice(raised.row, raised.start, raised.end,
                   static_cast<int>(rounded(std::cos(middle) * out)),
                   static_cast<int>(rounded(std::sin(middle) * out)));
        dc.select_object(kept);
    }

    int64_t total = 0;
    for (int64_t b : rows.byte_counts) {
        total = add_saturated(total, b);
    }
    if (s == 1) {
        dc.move_to(lx + 35, ly + 19);
        dc.line_to(lx + 420, ly + 19);
        dc.text_out(lx + 35, ly + 25, translated_cp437("PieDrawing", "Total Bytes Used"));
        dc.text_out(lx + 230, ly + 25, "100.00 %");
        byte_count(lx + 315, ly + 25, total, true);
    } else {
        dc.move_to(6 * s, legend_y + 10 * s + ly);
        dc.line_to(420 * s, legend_y + 10 * s + ly);
        dc.text_out(12 * s, legend_y + 20 * s + ly,
                    translated_cp437("PieDrawing", "Total Bytes Used"));
        dc.text_out(150 * s, legend_y + 20 * s + ly, "100.00 %");
        byte_count(300 * s, legend_y + 20 * s + ly, total, true);
    }
    return total;
}

#include "views/gauge/gauge_drawing.h"

#include "charts/gauge_texts.h"
#include "db/shown_name.h"
#include "platform/drives.h"
#include "platform/gui/device_context.h"
#include "platform/gui/translated_text.h"
#include "platform/visible_text.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

void paint_gauges(DeviceContext& dc, const GaugeTable& table, int scale_factor, SizeUnits units) {
    // A scale of 0 would pile every gauge into the top-left corner; screen scale at least
    // keeps the page readable.
    const int s = scale_factor < 1 ? 1 : scale_factor;
    const int dial_width = s > 1 ? 150 * s : 150;
    const int dial_height = s > 1 ? 100 * s : 100;

    int y = 0;
    for (int i = 1; i <= table.gauge_count; ++i) {
        const GaugeEntry& entry = table.entries[static_cast<size_t>(i - 1)];
        const double percentage = entry.free_percentage;

        dc.set_text_color(rgb(0, 0, 255));
        dc.set_bk_color(rgb(180, 180, 180));

        // 0 % free points the boundary at the dial's right-hand end, 100 % at its left.
        const double theta = percentage * 1.8 * std::numbers::pi / 180.0;
        const int dx = static_cast<int>(std::cos(theta) * (dial_width / 2));
        const int dy = static_cast<int>(std::sin(theta) * (dial_height / 2));

        const bool left_column = i % 2 == 1;
        const int x0 = (left_column ? 40 : 240) * s;
        if (left_column) {
            y = ((i + 1) / 2 - 1) * 150 * s + 20;
            if (s > 1)
                y += 20 * s;
        }

        const std::string label = filled_in(translated_cp437("GaugeDrawing", "Drive %1"),
                                            {std::string(1, entry.drive_letter)});
        dc.text_out(x0 + 50 * s, y + 105 * s, label);
        dc.rectangle(x0 - 5 * s, y, x0 + 155 * s, y + 100 * s);

        const int boundary_x = x0 + 75 * s + dx;
        const int boundary_y = y + 96 * s - dy;
        const int left = x0 + 5 * s;
        const int top = y + 20 * s;
        const int right = x0 + 145 * s;
        const int bottom = y + 175 * s;

        if (s == 1 || percentage > 1.0) {
            const Brush previous = dc.select_object(Brush::solid(rgb(0, 255, 0)));
            dc.pie(left, top, right, bottom, x0 + 140 * s, y + 97 * s, boundary_x, boundary_y);
            dc.select_object(previous);
        }
        {
            const Brush previous = dc.select_object(Brush::solid(rgb(255, 0, 255)));
            dc.pie(left, top, right, bottom, boundary_x, boundary_y, x0 + 5 * s, y + 97 * s);
            dc.select_object(previous);
        }

        dc.set_text_color(rgb(0, 0, 0));
        dc.set_bk_color(rgb(255, 255, 255));

        // "100.0%" is one character wider than any other figure.
        const int percentage_x = percentage == 100.0 ? x0 + 50 * s : x0 + 55 * s;
        dc.text_out(percentage_x, y + 3 * s, free_percentage_text(percentage));

        // The dial's ends: Empty and Full.
        dc.text_out(x0 - 5 * s, y + 100 * s, translated_cp437("GaugeDrawing", "E"));
        dc.text_out(x0 + 145 * s, y + 100 * s, translated_cp437("GaugeDrawing", "F"));

        const int drive = drive_number(entry.drive_letter);
        const std::string free_text = free_space_text(disk_free(drive), units);
        if (s == 1)
            dc.text_out(x0 + 45, y - 18, free_text);
        else
            dc.text_out(x0 + 45 * s, y - 10 * s, free_text);

        // Right-aligned at x0 + 150 × s for 8-pixel digits. A figure long enough to run into
        // the drive's name (a drive of hundreds of gigabytes and more) goes below it instead.
        const std::string size_text = drive_size_text(disk_size(drive), units);
        const int size_x = units == SizeUnits::bytes
                               ? x0 + (150 - 8 * static_cast<int>(size_text.size())) * s
                               : x0 + 150 * s - dc.get_text_extent(size_text).cx;
        int size_y = y + 113 * s;
        const Size label_extent = dc.get_text_extent(label);
        const int label_right = x0 + 50 * s + label_extent.cx;
        const int label_bottom = y + 105 * s + label_extent.cy;
        if (size_x < label_right && size_y < label_bottom) {
            size_y = label_bottom;
        }
        dc.text_out(size_x, size_y, size_text);

        // Both radial points at one place: the whole small ellipse, the dial's hub.
        dc.chord(x0 + 71 * s, y + 92 * s, x0 + 79 * s, y + 100 * s, 5 * s, 5 * s, 5 * s, 5 * s);
    }

    // Another machine's drives have no gauge: their free space is not known here.
    const std::vector<std::string> lines = other_host_gauge_lines();
    if (lines.empty())
        return;
    dc.set_text_color(rgb(0, 0, 0));
    dc.set_bk_color(rgb(255, 255, 255));
    int line_y = (table.gauge_count + 1) / 2 * 150 * s + 20 + (s > 1 ? 20 * s : 0);
    const int line_height = std::max<int>(dc.get_text_metrics().tmHeight, 1);
    for (const std::string& line : lines) {
        dc.text_out_utf8(40 * s, line_y, line);
        line_y += line_height;
    }
}

std::vector<std::string> other_host_gauge_lines() {
    std::vector<std::string> lines;
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        if (const std::optional<OtherHostDrive> other = other_host_drive(letter)) {
            lines.push_back(filled_in(
                translated_utf8("GaugeDrawing",
                                "Drive %1  %2: another machine, its free space is not known here"),
                {std::string(1, letter), visible_text(shown_name(other_host_drive_name(*other)))}));
        }
    }
    return lines;
}

/*
 * Lays a growth graph out on pages and prints them. set_print_params does the measuring: it wraps
 * the heading and the list rows, picks the bars' scale and counts the pages, so it must run before
 * a page is printed or the page count is read. print_page then draws from those stored lines and
 * positions, with first_line and end_line giving a page's slice of the list.
 */
#include "views/growth/growth_printout.h"

#include "platform/gui/translated_text.h"
#include "views/common/shown_size_units.h"
#include "views/common/wrapped_text.h"

#include <algorithm>

namespace {

// What follows "page " on a later page's heading at most, for its wrapping.
constexpr int widest_page_number = 99999;

} // namespace

GrowthPrintout::GrowthPrintout(std::string_view cp437_title, const GrowthGraph& graph)
    : Printout(cp437_title), graph_(graph) {}

void GrowthPrintout::set_print_params(DeviceContext* printer_dc, Size size) {
    Printout::set_print_params(printer_dc, size);
    const TextMetrics metrics = printer_dc->get_text_metrics();
    line_height_ = std::max(1, metrics.tmHeight + metrics.tmExternalLeading);
    char_width_ = std::max(1, metrics.tmAveCharWidth);
    const int width = size.cx;

    heading_.clear();
    const SizeUnits units = shown_size_units();
    const int64_t reference = growth_reference(graph_, 0);
    const std::vector<std::string>& heading = growth_heading(graph_, units);
    for (size_t line = 0; line < heading.size(); ++line) {
        std::string text = heading[line];
        // The text is a copy, so the scale is not added to the graph's own heading. A positive
        // reference loses its plus sign ("+1,234" is written "1,234"), while a negative one keeps
        // its minus.
        if (line == 1 && !graph_.bars.empty()) {
            text += filled_in(translated_utf8("GrowthGraph", "    Scale %1"),
                              {signed_size_text(reference, units).substr(reference > 0 ? 1 : 0)});
        }
        for (std::string& part : wrap_utf8(*printer_dc, text, width, 2 * char_width_)) {
            heading_.push_back(std::move(part));
        }
    }
    const int below_heading = static_cast<int>(heading_.size() + 1) * line_height_;

    // The bars as the view places them below its heading, at the largest scale with which
    // they end on the page with a line of the list to spare.
    printed_bars_ = 0;
    list_top_ = below_heading;
    if (!graph_.bars.empty()) {
        // The block's height at scale s: marks, growth, shrinkage, marks again, labels and a gap.
        // A longest label of 30 gives 24 + 150 + 150 + 24 + 270 + 24 = 642, so 1,926 at scale 3.
        const auto block = [&](int s) {
            return (24 + growth_full_height + growth_full_height + 24 +
                    growth_label_pitch * static_cast<int>(graph_.longest_label) + 24) *
                   s;
        };
        bar_scale_ = std::max(1, char_width_ / 10);
        // With the block starting at 240, a 40-pixel line and a page 2,000 high, scale 3 needs
        // 2,206 and scale 2 needs 1,564, so 2 is taken. Scale 1 is kept even when the block does
        // not fit.
        while (bar_scale_ > 1 && below_heading + block(bar_scale_) + line_height_ > size.cy) {
            --bar_scale_;
        }
        const int s = bar_scale_;
        zero_ = below_heading + (24 + growth_full_height) * s;
        labels_top_ = zero_ + (growth_full_height + 24) * s;
        list_top_ = below_heading + block(s);
        // The zero line runs on to where a next bar would start.
        const int64_t across = std::max(1, width / (growth_bar_pitch * s));
        printed_bars_ = std::min<int64_t>(across, static_cast<int64_t>(graph_.bars.size()));
    }

    list_.clear();
    if (graph_.bars.empty()) {
        list_.push_back(
            {translated_utf8("GrowthGraph", "No directory changed between the two scans."), 0});
    }
    for (size_t i = 0; i < graph_.bars.size(); ++i) {
        const std::string row = growth_list_row(graph_, i, units);
        // The path goes on under itself: after the figures and the mark.
        const size_t path_at = std::min(row.size(), graph_.change_width + graph_.own_width + 13);
        const int indent = printer_dc->get_text_extent_utf8(row.substr(0, path_at)).cx;
        bool first = true;
        for (std::string& part : wrap_utf8(*printer_dc, row, width, indent)) {
            list_.push_back({std::move(part), first ? 0 : indent});
            first = false;
        }
    }

    // At least one line, so that lines_per_page_ can be divided by and later pages take the list
    // forward.
    const auto lines_below = [&](int top) {
        return static_cast<size_t>(std::max(1, (size.cy - top) / line_height_));
    };
    // 0 when the bars leave no room: page 1 then ends with them and page 2 starts at the list's
    // first line.
    lines_first_page_ = list_top_ < size.cy ? lines_below(list_top_) : 0;
    // Measured once with a wide page number, so that later pages start their lists at the same
    // height whatever their own number.
    later_list_top_ = static_cast<int>(later_heading(widest_page_number).size() + 1) * line_height_;
    lines_per_page_ = lines_below(later_list_top_);
    page_count_ = 1;
    if (list_.size() > lines_first_page_) {
        // Rounded up: 100 lines with 20 on the first page and 50 on later ones give (80 + 49) / 50
        // = 2 more pages.
        page_count_ += static_cast<int>((list_.size() - lines_first_page_ + lines_per_page_ - 1) /
                                        lines_per_page_);
    }
}

std::vector<std::string> GrowthPrintout::later_heading(int page) const {
    return wrap_utf8(
        *dc,
        filled_in(translated_utf8("GrowthPrintout", "Growth since %1 to %2    page %3"),
                  {graph_.older_time, graph_.newer_time, std::to_string(page)}),
        page_size.cx, 2 * char_width_);
}

bool GrowthPrintout::get_dialog_info(int& min_page, int& max_page, int& from_page, int& to_page) {
    min_page = from_page = 1;
    max_page = to_page = page_count_;
    return true;
}

size_t GrowthPrintout::first_line(int page) const {
    return page <= 1 ? 0 : lines_first_page_ + static_cast<size_t>(page - 2) * lines_per_page_;
}

// Cut to the list's length: of 100 lines, page 3 would run to 120 and ends at 100.
size_t GrowthPrintout::end_line(int page) const {
    const size_t end = page <= 1 ? lines_first_page_ : first_line(page) + lines_per_page_;
    return std::min(end, list_.size());
}

void GrowthPrintout::print_page(int page) {
    int y = 0;
    const std::vector<std::string> heading = page <= 1 ? heading_ : later_heading(page);
    for (size_t line = 0; line < heading.size(); ++line) {
        dc->text_out_utf8(line == 0 ? 0 : 2 * char_width_, y, heading[line]);
        y += line_height_;
    }
    if (page <= 1 && printed_bars_ > 0) {
        // The marks in the screen's system font at the bars' scale, as the view shows them.
        LogFont mark_font;
        mark_font.height = -12 * bar_scale_;
        mark_font.weight = FW_BOLD;
        mark_font.face_name = "DejaVu Sans";
        const Font kept = dc->select_object(Font::from_logfont(mark_font));
        draw_growth_bars(*dc, graph_, 0, printed_bars_ - 1, growth_reference(graph_, 0),
                         GrowthBarsPlace{0, zero_, labels_top_, bar_scale_},
                         growth_label_font(dc->get_device_caps(LOGPIXELSY)),
                         Rect{0, 0, page_size.cx, page_size.cy}, shown_size_units());
        // The list was wrapped and spaced for the printer's font, so that font goes back before
        // the rows are drawn.
        dc->select_object(kept);
    }
    y = page <= 1 ? list_top_ : later_list_top_;
    for (size_t line = first_line(page); line < end_line(page); ++line) {
        dc->text_out_utf8(list_[line].x, y, list_[line].text);
        y += line_height_;
    }
}

bool GrowthPrintout::has_next_page(int page) {
    return page < page_count_;
}

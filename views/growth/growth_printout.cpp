#include "views/growth/growth_printout.h"

#include "views/common/shown_size_units.h"

#include <algorithm>

GrowthPrintout::GrowthPrintout(std::string_view cp437_title, const GrowthGraph& graph)
    : Printout(cp437_title), graph_(graph) {}

void GrowthPrintout::set_print_params(DeviceContext* printer_dc, Size size) {
    Printout::set_print_params(printer_dc, size);
    const TextMetrics metrics = printer_dc->get_text_metrics();
    line_height_ = std::max(1, metrics.tmHeight + metrics.tmExternalLeading);
    const auto lines = static_cast<size_t>(std::max(4, size.cy / line_height_));
    // Every page: the heading line and a blank line; the first also the rest of the heading.
    rows_per_page_ = lines - 2;
    rows_first_page_ = lines - std::min(lines - 1, graph_.heading.size() + 1);
    const size_t rows = graph_.bars.size();
    page_count_ = 1;
    if (rows > rows_first_page_) {
        page_count_ +=
            static_cast<int>((rows - rows_first_page_ + rows_per_page_ - 1) / rows_per_page_);
    }
}

bool GrowthPrintout::get_dialog_info(int& min_page, int& max_page, int& from_page, int& to_page) {
    min_page = from_page = 1;
    max_page = to_page = page_count_;
    return true;
}

size_t GrowthPrintout::first_row(int page) const {
    return page <= 1 ? 0 : rows_first_page_ + static_cast<size_t>(page - 2) * rows_per_page_;
}

size_t GrowthPrintout::end_row(int page) const {
    const size_t end = page <= 1 ? rows_first_page_ : first_row(page) + rows_per_page_;
    return std::min(end, graph_.bars.size());
}

void GrowthPrintout::print_page(int page) {
    int y = 0;
    const std::string dates = "Growth since " + graph_.older_time + " to " + graph_.newer_time;
    if (page <= 1) {
        for (const std::string& line : growth_heading(graph_, shown_size_units())) {
            dc->text_out_utf8(0, y, line);
            y += line_height_;
        }
    } else {
        dc->text_out_utf8(0, y, dates + "    page " + std::to_string(page));
        y += line_height_;
    }
    y += line_height_;
    if (graph_.bars.empty()) {
        dc->text_out_utf8(0, y, "No directory changed between the two scans.");
        return;
    }
    for (size_t row = first_row(page); row < end_row(page); ++row) {
        dc->text_out_utf8(0, y, growth_list_row(graph_, row, shown_size_units()));
        y += line_height_;
    }
}

bool GrowthPrintout::has_next_page(int page) {
    return page < page_count_;
}

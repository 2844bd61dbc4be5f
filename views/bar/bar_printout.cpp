/*
 * Splits the window's bar graph into pages and prints them. set_print_params measures the
 * printer's fonts and page and derives the scale factor, the bars per page and the page count; the
 * other methods rely on those values, so it has to run before them. print_page writes the heading,
 * moves the origin below it and leaves the drawing to the window.
 */
#include "views/bar/bar_printout.h"

#include "platform/gui/translated_text.h"
#include "views/bar/bar_window.h"
#include "views/common/listing_printout.h"

#include <algorithm>
#include <string>

BarPrintout::BarPrintout(BarWindow& window)
    : Printout(translated_cp437("Printout", "BRIM Bar Print")), window_(window) {}

void BarPrintout::set_print_params(DeviceContext* printer_dc, Size size) {
    Printout::set_print_params(printer_dc, size);
    const TextMetrics metrics = printer_dc->get_text_metrics();
    line_height_ = std::max(1, metrics.tmHeight);
    // The graph starts two lines down; its longest labels end 9 × the scale factor a character
    // below the bars, in the label font.
    const Font kept = printer_dc->select_object(
        Font::from_logfont(window_.bar_font_for(printer_dc->get_device_caps(LOGPIXELSY))));
    const int label_height = printer_dc->get_text_metrics().tmHeight;
    printer_dc->select_object(kept);
    // The last of 63 label characters starts at 150 + 9 × 63 = 717 units, so at scale 3 it starts
    // 2151 below the graph's origin.
    const auto graph_end = [&](int s) {
        return 2 * line_height_ + (150 + 9 * static_cast<int>(bar_label_capacity)) * s +
               label_height;
    };
    scale_factor_ = std::max(1, metrics.tmAveCharWidth / 10);
    // Stops at 1 even when the labels still run off the page, which keeps the division below from
    // being by zero.
    while (scale_factor_ > 1 && graph_end(scale_factor_) > size.cy) {
        --scale_factor_;
    }
    // A page 2400 units wide at scale 3 takes 2400 / 60 = 40 bars.
    bars_per_page_ = std::max(1, size.cx / (bar_pitch * scale_factor_));
    const int64_t bars = window_.bar_count();
    // Rounds up: 100 bars at 40 a page give 139 / 40 = 3 pages. An empty table still has one page.
    page_count_ =
        static_cast<int>(std::max<int64_t>(1, (bars + bars_per_page_ - 1) / bars_per_page_));
}

bool BarPrintout::get_dialog_info(int& min_page, int& max_page, int& from_page, int& to_page) {
    min_page = from_page = 1;
    max_page = to_page = page_count_;
    return true;
}

void BarPrintout::print_page(int page) {
    dc->text_out(
        0, 0,
        page_heading(filled_in(translated_cp437("BarPrintout", " - all directories, page %1"),
                               {std::to_string(page)}),
                     window_.source().chosen_measure(), window_.source().has_disk_usage()));
    const Point kept_origin =
        dc->set_viewport_org(dc->viewport_org().x, dc->viewport_org().y + 2 * line_height_);
    // Pages count from 1, so page 3 at 40 bars starts at bar 80. The drawing stops at the table's
    // end when the last page is not full.
    window_.draw_printed_page(*dc, static_cast<int64_t>(page - 1) * bars_per_page_, bars_per_page_,
                              scale_factor_);
    dc->set_viewport_org(kept_origin.x, kept_origin.y);
}

bool BarPrintout::has_next_page(int page) {
    return page < page_count_;
}

/*
 * Derives a printed page's line grid from the font the device reports, and composes the heading
 * its pages carry.
 */
#include "views/common/listing_printout.h"

#include "charts/measure_text.h"
#include "platform/cp437.h"
#include "platform/gui/translated_text.h"
#include "views/common/view_title.h"

#include <algorithm>

void ListingPrintout::set_print_params(DeviceContext* device, Size size) {
    Printout::set_print_params(device, size);
    const TextMetrics tm = device->get_text_metrics();
    line_height_ = tm.tmHeight;
    char_width_ = tm.tmAveCharWidth;
    const int lines = line_height_ > 0 ? size.cy / line_height_ - 5 : 0;
    lines_per_page_ = std::max(lines, 1);
}

bool ListingPrintout::get_dialog_info(int& min_page, int& max_page, int& from_page, int& to_page) {
    min_page = from_page = 1;
    max_page = to_page = page_count();
    return true;
}

std::string page_heading(std::string_view subject, Measure chosen, bool has_disk_usage) {
    std::string heading = translated_cp437("Printout", "Brimview for Windows");
    heading += subject;
    // Apparent sizes add nothing to the heading.
    if (chosen == Measure::disk) {
        // As the pie's page says it; a tree file alone says what every view's title says.
        heading += has_disk_usage ? translated_cp437("Printout", " - sizes on disk")
                                  : cp437_from_utf8(shown_measure_suffix(Measure::disk, false));
    }
    return heading;
}

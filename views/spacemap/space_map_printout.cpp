/*
 * Prints the window's heading lines and map on a page, from the top down. set_print_params has to
 * run before print_page, because it takes from the device's font the line height and character
 * width that place the text.
 */
#include "views/spacemap/space_map_printout.h"

#include "platform/gui/translated_text.h"
#include "views/spacemap/space_map_window.h"

#include <string>
#include <vector>

SpaceMapPrintout::SpaceMapPrintout(SpaceMapWindow& window)
    : Printout(translated_cp437("Printout", "BRIM Space Map Print")), window_(window) {}

void SpaceMapPrintout::set_print_params(DeviceContext* device, Size size) {
    Printout::set_print_params(device, size);
    const TextMetrics tm = device->get_text_metrics();
    line_height_ = tm.tmHeight;
    char_width_ = tm.tmAveCharWidth;
}

void SpaceMapPrintout::print_page(int) {
    dc->text_out(28 * char_width_, 0, translated_cp437("Printout", "Brimview for Windows"));
    int y = 2 * line_height_;
    // A path may be as long as the file system allows: it is cut to the page with "...".
    for (const std::string& line : window_.printed_heading()) {
        dc->text_out_utf8(0, y, dc->clipped_utf8(line, page_size.cx));
        y += line_height_;
    }
    // With a line height of 50 and two heading lines, the map starts at 100 + 100 + 50 = 250.
    y += line_height_;
    window_.draw_printed(*dc, 0, y, page_size.cx, page_size.cy - y);
}

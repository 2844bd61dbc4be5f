/*
 * Prints the gauge table by handing the printer's context to the same paint_gauges call the window
 * uses. set_print_params has to run before print_page, since the font width it stores places the
 * heading and sets the scale.
 */
#include "views/gauge/gauge_printout.h"

#include "platform/gui/translated_text.h"
#include "views/common/shown_size_units.h"
#include "views/gauge/gauge_drawing.h"

GaugePrintout::GaugePrintout(std::string_view cp437_title, const GaugeTable& table)
    : Printout(cp437_title), table_(table) {}

void GaugePrintout::set_print_params(DeviceContext* printer_dc, Size size) {
    Printout::set_print_params(printer_dc, size);
    character_width_ = static_cast<int16_t>(printer_dc->get_text_metrics().tmAveCharWidth);
}

bool GaugePrintout::get_dialog_info(int& min_page, int& max_page, int& from_page, int& to_page) {
    min_page = max_page = from_page = to_page = 1;
    return true;
}

void GaugePrintout::print_page(int page) {
    (void)page;
    dc->text_out(28 * character_width_, 0, translated_cp437("Printout", "Brimview for Windows"));
    // The division drops the remainder, so a width of 35 still draws at scale 5.
    paint_gauges(*dc, table_, character_width_ / 6, shown_size_units());
}

bool GaugePrintout::has_next_page(int page) {
    (void)page;
    return false;
}

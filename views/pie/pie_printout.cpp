/*
 * Prints a pie window as a single page: set_print_params() measures the printer font, and
 * print_page() writes the heading and hands those measures to the window, which does the scaling
 * and drawing.
 */
#include "views/pie/pie_printout.h"

#include "platform/gui/translated_text.h"
#include "views/pie/pie_window.h"

PiePrintout::PiePrintout(PieWindow& window)
    : Printout(translated_cp437("Printout", "BRIM Pie Print")), window_(window) {}

void PiePrintout::set_print_params(DeviceContext* device, Size size) {
    Printout::set_print_params(device, size);
    // Both sizes are 0 until this has run, so it must come before print_page(), which places the
    // heading by them.
    const TextMetrics tm = device->get_text_metrics();
    line_height_ = tm.tmHeight;
    char_width_ = tm.tmAveCharWidth;
}

bool PiePrintout::get_dialog_info(int& min_page, int& max_page, int& from_page, int& to_page) {
    min_page = max_page = from_page = to_page = 1;
    return true;
}

bool PiePrintout::has_next_page(int) {
    return false;
}

void PiePrintout::print_page(int) {
    dc->text_out(28 * char_width_, 0,
                 window_.shown_measure() == Measure::disk
                     ? translated_cp437("Printout", "Brimview for Windows - sizes on disk")
                     : translated_cp437("Printout", "Brimview for Windows"));
    window_.draw_printed(*dc, char_width_, line_height_, page_size);
}

#include "views/gauge/gauge_window.h"

#include "platform/gui/application.h"
#include "platform/gui/printer.h"
#include "platform/gui/scroller.h"
#include "shell/shared_state.h"
#include "views/gauge/gauge_drawing.h"
#include "views/gauge/gauge_printout.h"
#include "charts/gauge_table.h"

#include <algorithm>

namespace {

constexpr int print_request = 510;
constexpr int print_state_update = 1104;

} // namespace

long gauge_vertical_range(int gauge_count) {
    const int a = gauge_count < 5 ? 8 : gauge_count < 10 ? 4 : 2;
    return 5L * gauge_count - a;
}

GaugeWindow::GaugeWindow(Window* parent, std::string_view cp437_title, Printer* printer)
    : MdiChild(parent, cp437_title) {
    ++shared_state().printable_view_count;
    send_to_main_window(print_state_update);

    attributes().style |= WS_HSCROLL | WS_VSCROLL;
    attributes().w = 450;
    attributes().h = 190;

    fill_gauge_table();

    create_scroller(8, 15, 40, std::max(0L, gauge_vertical_range(gauge_table().gauge_count)));
    scale_factor_ = 1;
    printer_ = printer;

    on_command(print_request, [this] { print_gauges(); });
}

GaugeWindow::~GaugeWindow() {
    --shared_state().printable_view_count;
    send_to_main_window(print_state_update);
    release_scroller();
}

void GaugeWindow::get_window_class(WindowClass& wc) const {
    MdiChild::get_window_class(wc);
    wc.icon = 1105;
    wc.background = get_sys_color(COLOR_WINDOW);
}

void GaugeWindow::draw_gauges(DeviceContext& dc) {
    paint_gauges(dc, gauge_table(), scale_factor_);
}

void GaugeWindow::paint(DeviceContext& dc, const Rect& update) {
    (void)update;
    draw_gauges(dc);
}

void GaugeWindow::print_gauges() {
    if (!printer_)
        return;
    GaugePrintout printout("BRIM Gauge Print", *this);
    printer_->print(this, printout);
}

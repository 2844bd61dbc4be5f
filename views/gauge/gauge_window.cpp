/*
 * Shows the gauge table in a scrolling child window and prints it on request. Construction, and
 * later the drive changes told to follower_, go through fill, which rebuilds the shared table and
 * fits the scroll range to it. Painting, printing and the accessible text then read that table
 * without refilling it.
 */
#include "views/gauge/gauge_window.h"

#include "charts/gauge_table.h"
#include "charts/gauge_texts.h"
#include "platform/gui/application.h"
#include "platform/gui/printer.h"
#include "platform/gui/scroller.h"
#include "platform/gui/translated_text.h"
#include "views/common/shown_size_units.h"
#include "views/gauge/gauge_drawing.h"
#include "views/gauge/gauge_printout.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

// The amount taken off depends on the count: 4 gauges give 20 − 8 = 12 units, 5 give 25 − 4 = 21.
// A single gauge gives 5 − 8 = −3, which fill raises to 0.
long gauge_vertical_range(int gauge_count) {
    const int a = gauge_count < 5 ? 8 : gauge_count < 10 ? 4 : 2;
    return 5L * gauge_count - a;
}

GaugeWindow::GaugeWindow(MdiFrame* frame, std::string_view cp437_title, Printer* printer)
    : MdiChild(frame, cp437_title),
      AccessibleView(this, QAccessible::Chart, QAccessible::ListItem) {
    setObjectName(QStringLiteral("BRVGAUGEWIN"));
    set_icon(1105);
    set_background(get_sys_color(COLOR_WINDOW));
    set_scroll_bars(true, true);
    set_initial_size(450, 190);

    fill();
    printer_ = printer;
    follower_.follow_every_drive();

    commands().on_command(view_command::print_request, [this] { print_gauges(); });
    start_accessible();
}

QString GaugeWindow::accessible_text() const {
    QStringList gauges;
    const GaugeTable& table = gauge_table();
    for (int i = 0; i < table.gauge_count; ++i) {
        const GaugeEntry& g = table.entries[static_cast<size_t>(i)];
        gauges << QCoreApplication::translate("GaugeWindow", "Drive %1 %2 free")
                      .arg(QChar::fromLatin1(g.drive_letter),
                           QString::fromStdString(free_percentage_text(g.free_percentage)));
    }
    for (const std::string& line : other_host_gauge_lines()) {
        gauges << QString::fromStdString(line);
    }
    return windowTitle() + QStringLiteral(": ") + gauges.join(QStringLiteral(", "));
}

void GaugeWindow::fill() {
    fill_gauge_table();
    // Each other host's line below the gauges takes about a unit more.
    const long range = std::max(0L, gauge_vertical_range(gauge_table().gauge_count) +
                                        2 * static_cast<long>(other_host_gauge_lines().size()));
    // The first fill creates the scroller; later ones keep it and change its range, as the number
    // of gauges may have changed.
    if (scroller() == nullptr) {
        create_scroller(8, 15, 40, range);
    } else {
        scroller()->set_range(40, range);
    }
}

GaugeWindow::~GaugeWindow() {
    release_scroller();
}

void GaugeWindow::paint(DeviceContext& dc, const Rect& update) {
    (void)update;
    paint_gauges(dc, gauge_table(), screen_scale_factor, shown_size_units());
}

void GaugeWindow::print_gauges() {
    if (!printer_)
        return;
    // The printout holds a reference to the table, so it prints what the last fill left there and
    // must not outlive this call.
    GaugePrintout printout(translated_cp437("Printout", "BRIM Gauge Print"), gauge_table());
    printer_->print(this, printout);
}

#include "shell/view_factory.h"

#include "views/bar/bar_window.h"
#include "views/gauge/gauge_window.h"
#include "views/pie/pie_window.h"
#include "views/treemap/tree_map_window.h"

// One function per view, each owned by its view: the frame knows the view windows only through
// these, so a view changes its construction here without touching the frame.

MdiChild* make_tree_map(MdiFrame* frame, const std::string& title, Printer* printer) {
    return new TreeMapWindow(frame, title, printer);
}

MdiChild* make_pie_chart(MdiFrame* frame, const std::string& title, Printer* printer,
                         Weighing weighing) {
    return new PieWindow(frame, title, printer, weighing);
}

MdiChild* make_bar_graph(MdiFrame* frame, const std::string& title, Printer* printer) {
    return new BarWindow(frame, title, printer);
}

MdiChild* make_disk_gauges(MdiFrame* frame, const std::string& title, Printer* printer) {
    return new GaugeWindow(frame, title, printer);
}

#include "shell/view_factory.h"

#include "shell/placeholder_view.h"
#include "views/bar/bar_window.h"
#include "views/gauge/gauge_window.h"
#include "views/pie/pie_window.h"
#include "views/treemap/tree_map_window.h"

// Each view's own window replaces its placeholder here, in the body of its function: the tree
// map, pie chart, bar graph and disk gauge windows are written beside this shell, and whoever
// brings one in swaps its placeholder below for the real constructor.

MdiChild* make_tree_map(MdiFrame* frame, const std::string& title, Printer* printer)
{
    return new TreeMapWindow(frame, title, printer);
}

MdiChild* make_pie_chart(MdiFrame* frame, const std::string& title, Printer* printer)
{
    return new PieWindow(frame, title, printer);
}

MdiChild* make_bar_graph(MdiFrame* frame, const std::string& title, Printer* printer)
{
    return new BarWindow(frame, title, printer);
}

MdiChild* make_disk_gauges(MdiFrame* frame, const std::string& title, Printer* printer)
{
    return new GaugeWindow(frame, title, printer);
}

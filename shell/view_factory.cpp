/*
 * Constructs the view windows and returns each as a pointer to its base MdiChild, so callers need
 * none of the view headers included here. Each object comes from new and is not kept here, so
 * whoever calls must pass it on or delete it. Arguments go to the constructors unchecked.
 */
#include "shell/view_factory.h"

#include "views/bar/bar_window.h"
#include "views/gauge/gauge_window.h"
#include "views/largest_files/largest_files_window.h"
#include "views/pie/pie_window.h"
#include "views/spacemap/space_map_window.h"
#include "views/treemap/tree_map_window.h"

// One function per view, each owned by its view: the frame knows the view windows only through
// these, so a view changes its construction here without touching the frame.

MdiChild* make_tree_map(MdiFrame* frame, const std::string& title, Printer* printer,
                        char drive_letter, const ScanOptions& scan_options, Measure measure,
                        ListingOrdering ordering) {
    return new TreeMapWindow(frame, title, printer, drive_letter, scan_options, measure, ordering);
}

// Passes no directory to PieWindow, unlike make_subtree_pie, so the chart covers the whole drive;
// the caller's weighing selects which of the two pies it is.
MdiChild* make_pie_chart(MdiFrame* frame, const std::string& title, Printer* printer,
                         char drive_letter, const ScanOptions& scan_options, Weighing weighing,
                         Measure measure) {
    return new PieWindow(frame, title, printer, drive_letter, scan_options, weighing, measure);
}

// The drive letter comes from top itself, so drive and directory cannot disagree. The weighing is
// fixed, as the chart is about everything below the directory.
MdiChild* make_subtree_pie(MdiFrame* frame, const std::string& title, Printer* printer,
                           const ScanOptions& scan_options, Measure measure,
                           const SelectedDirectory& top) {
    return new PieWindow(frame, title, printer, top.drive_letter, scan_options,
                         Weighing::cumulative, measure, top);
}

MdiChild* make_bar_graph(MdiFrame* frame, const std::string& title, Printer* printer,
                         char drive_letter, const ScanOptions& scan_options, Measure measure) {
    return new BarWindow(frame, title, printer, drive_letter, scan_options, measure);
}

// The default for file_tiles, like that for ordering in make_tree_map, stands only in the header:
// C++ rejects repeating it in the definition.
MdiChild* make_space_map(MdiFrame* frame, const std::string& title, Printer* printer,
                         char drive_letter, const ScanOptions& scan_options, Measure measure,
                         bool file_tiles) {
    return new SpaceMapWindow(frame, title, printer, drive_letter, scan_options, measure,
                              file_tiles);
}

MdiChild* make_largest_files(MdiFrame* frame, const std::string& title, Printer* printer,
                             char drive_letter, const ScanOptions& scan_options, Measure measure) {
    return new LargestFilesWindow(frame, title, printer, drive_letter, scan_options, measure);
}

MdiChild* make_disk_gauges(MdiFrame* frame, const std::string& title, Printer* printer) {
    return new GaugeWindow(frame, title, printer);
}

#pragma once

#include "charts/size_table_fill.h"
#include "treefile/directory_source.h"
#include "views/treemap/listing_order.h"

#include <cstdint>
#include <string>

class MdiChild;
class MdiFrame;
class Printer;
struct ScanOptions;
struct SelectedDirectory;

/// The constructions behind the view commands. Each builds its view with the main frame
/// window as parent, the title (code page 437) and the frame's printer object, and returns it
/// constructed but not yet in the frame: the frame's open_view puts it into a sub-window of the
/// MDI client (MdiFrame::add_child, which shows it and runs its setup_window), or deletes it
/// when that fails. A view that reads the tree file opens it during construction, scanning the
/// drive with the frame's scan options (under the wait dialog) when it has none, and keeps a
/// copy of the options for when it reads the drive again after a change. The tree map, the pie
/// charts, the bar graph, the space map, Largest Files and the disk gauges count as printable
/// views from their construction to their destruction (view_protocol.h), as does the growth view
/// (made by views/growth/growth_view.h). The tree map, the pies, the bar
/// graph and the space map weigh directories in the measure when they read a database scan.

/// The tree map window of the drive (command 1023), its directories in the ordering.
MdiChild* make_tree_map(MdiFrame* frame, const std::string& title, Printer* printer,
                        char drive_letter, const ScanOptions& scan_options, Measure measure,
                        ListingOrdering ordering = ListingOrdering::file_system);
/// The pie chart window of the drive (command 1024 weighs by own size, 1025 cumulatively).
MdiChild* make_pie_chart(MdiFrame* frame, const std::string& title, Printer* printer,
                         char drive_letter, const ScanOptions& scan_options, Weighing weighing,
                         Measure measure);
/// The cumulative pie of one directory's subtree (Chart This Directory): "... in <name>".
MdiChild* make_subtree_pie(MdiFrame* frame, const std::string& title, Printer* printer,
                           const ScanOptions& scan_options, Measure measure,
                           const SelectedDirectory& top);
/// The bar graph window of the drive (command 1021).
MdiChild* make_bar_graph(MdiFrame* frame, const std::string& title, Printer* printer,
                         char drive_letter, const ScanOptions& scan_options, Measure measure);
/// The space map window of the drive (command 1045); with file_tiles its largest files have
/// tiles of their own.
MdiChild* make_space_map(MdiFrame* frame, const std::string& title, Printer* printer,
                         char drive_letter, const ScanOptions& scan_options, Measure measure,
                         bool file_tiles = false);
/// The Largest Files window of the drive (command 1046), a printable view.
MdiChild* make_largest_files(MdiFrame* frame, const std::string& title, Printer* printer,
                             char drive_letter, const ScanOptions& scan_options, Measure measure);
/// The disk gauge window (command 1022).
MdiChild* make_disk_gauges(MdiFrame* frame, const std::string& title, Printer* printer);

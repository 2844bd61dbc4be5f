#include "resources/menu_100.h"

const MenuDescription& menu_100() {
    static const MenuDescription menu = {
        {"&File",
         {
             {"Open &Directory...", cmd::open_directory},
             {"Print &Setup", cmd::print_setup},
             {"&Exit", cmd::exit, false, "Ctrl+Q"},
         }},
        {"&Window",
         {
             {"&Cascade", CM_CASCADECHILDREN},
             {"&Tile", CM_TILECHILDREN},
             {"Arrange &Icons", CM_ARRANGEICONS},
             {"Close &all", CM_CLOSECHILDREN},
         }},
        {"&Options",
         {
             {"&Pie Chart", cmd::pie_chart},
             {"&Cum. Pie Chart", cmd::cum_pie_chart},
             {"&Tree Map", cmd::tree_map},
             {"&Regen Tree", cmd::regen_tree, false, "F5"},
             {"Bar &Graph", cmd::bar_graph},
             {"&Disk Gauges", cmd::disk_gauges},
             {"&Largest Files", cmd::largest_files},
             {"&Space Map", cmd::space_map},
             {"Gro&wth...", cmd::growth},
             {"Chang&e Column...", cmd::change_column},
             {"pri&Nt", cmd::print, true, "Ctrl+P"},
             {"&Help", cmd::help},
             {"&Apparent Sizes", cmd::apparent_sizes},
             {"Disk &Usage", cmd::disk_usage},
             {"Largest &First", cmd::largest_first},
             {"Sizes in &KB, MB, GB", cmd::sizes_in_units},
             {"Files in Space &Map", cmd::files_in_space_map},
             {"Tree File &on the Drive", cmd::tree_file_on_drive},
         }},
        {"&Directory",
         {
             {"&Open in File Manager", cmd::open_in_file_manager, true},
             {"&Copy Path", cmd::copy_path, true},
             {"C&hart This Directory", cmd::chart_directory, true},
             {"&Rescan This Directory", cmd::rescan_directory, true},
             {"Move to &Trash", cmd::move_to_trash, true},
         }},
        {"&Help",
         {
             {"Help &Index", cmd::help, false, "F1"},
             {"&About", cmd::about},
         }},
    };
    return menu;
}

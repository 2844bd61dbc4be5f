/*
 * Holds the main menu bar as one constant nested table: popups in bar order, each with its items
 * in order. An item pairs its text with a command number, from cmd or one of the CM_ window
 * commands, and may add a greyed flag and a shortcut. The texts are only marked for translation,
 * in the context "Menu", and stay as written here.
 */
#include "resources/menu_100.h"

#include <QtGlobal>

// The table is built on the first call and lives until the program ends, so the reference stays
// valid and later calls cost nothing. It is const: an item's changing state, such as greyed or
// not, has to be kept elsewhere.
const MenuDescription& menu_100() {
    // The shortcut is the fourth field, so an item that has one must spell out the greyed flag
    // before it, even when false. The letter after & is the item's access key and should differ
    // within a popup: "&Options" uses 21 letters for 21 items, hence pri&Nt beside &Pie Chart, and
    // only I, J, Q, Y and Z are still free. cmd::help stands in two popups, but only Help &Index
    // shows F1.
    static const MenuDescription menu = {
        {QT_TRANSLATE_NOOP("Menu", "&File"),
         {
             {QT_TRANSLATE_NOOP("Menu", "Open &Directory..."), cmd::open_directory},
             {QT_TRANSLATE_NOOP("Menu", "Print &Setup"), cmd::print_setup},
             {QT_TRANSLATE_NOOP("Menu", "&Exit"), cmd::exit, false, "Ctrl+Q"},
         }},
        {QT_TRANSLATE_NOOP("Menu", "&Window"),
         {
             {QT_TRANSLATE_NOOP("Menu", "&Cascade"), CM_CASCADECHILDREN},
             {QT_TRANSLATE_NOOP("Menu", "&Tile"), CM_TILECHILDREN},
             {QT_TRANSLATE_NOOP("Menu", "Arrange &Icons"), CM_ARRANGEICONS},
             {QT_TRANSLATE_NOOP("Menu", "Close &all"), CM_CLOSECHILDREN},
         }},
        {QT_TRANSLATE_NOOP("Menu", "&Options"),
         {
             {QT_TRANSLATE_NOOP("Menu", "&Pie Chart"), cmd::pie_chart},
             {QT_TRANSLATE_NOOP("Menu", "&Cum. Pie Chart"), cmd::cum_pie_chart},
             {QT_TRANSLATE_NOOP("Menu", "&Tree Map"), cmd::tree_map},
             {QT_TRANSLATE_NOOP("Menu", "&Regen Tree"), cmd::regen_tree, false, "F5"},
             {QT_TRANSLATE_NOOP("Menu", "Bar &Graph"), cmd::bar_graph},
             {QT_TRANSLATE_NOOP("Menu", "&Disk Gauges"), cmd::disk_gauges},
             {QT_TRANSLATE_NOOP("Menu", "&Largest Files"), cmd::largest_files},
             {QT_TRANSLATE_NOOP("Menu", "&Space Map"), cmd::space_map},
             {QT_TRANSLATE_NOOP("Menu", "Gro&wth..."), cmd::growth},
             {QT_TRANSLATE_NOOP("Menu", "Chang&e Column..."), cmd::change_column},
             {QT_TRANSLATE_NOOP("Menu", "pri&Nt"), cmd::print, true, "Ctrl+P"},
             {QT_TRANSLATE_NOOP("Menu", "&Help"), cmd::help},
             {QT_TRANSLATE_NOOP("Menu", "&Apparent Sizes"), cmd::apparent_sizes},
             {QT_TRANSLATE_NOOP("Menu", "Disk &Usage"), cmd::disk_usage},
             {QT_TRANSLATE_NOOP("Menu", "Largest &First"), cmd::largest_first},
             {QT_TRANSLATE_NOOP("Menu", "Sizes in &KB, MB, GB"), cmd::sizes_in_units},
             {QT_TRANSLATE_NOOP("Menu", "Files in Space &Map"), cmd::files_in_space_map},
             {QT_TRANSLATE_NOOP("Menu", "Tree File &on the Drive"), cmd::tree_file_on_drive},
             {QT_TRANSLATE_NOOP("Menu", "E&xcluded Directories..."), cmd::excluded_directories},
             {QT_TRANSLATE_NOOP("Menu", "Li&ve Updates"), cmd::live_updates},
             {QT_TRANSLATE_NOOP("Menu", "Scan Data&base..."), cmd::scan_database},
         }},
        {QT_TRANSLATE_NOOP("Menu", "&Directory"),
         {
             {QT_TRANSLATE_NOOP("Menu", "&Open in File Manager"), cmd::open_in_file_manager, true},
             {QT_TRANSLATE_NOOP("Menu", "&Copy Path"), cmd::copy_path, true},
             {QT_TRANSLATE_NOOP("Menu", "C&hart This Directory"), cmd::chart_directory, true},
             {QT_TRANSLATE_NOOP("Menu", "&Rescan This Directory"), cmd::rescan_directory, true},
             {QT_TRANSLATE_NOOP("Menu", "Move to &Trash"), cmd::move_to_trash, true},
         }},
        {QT_TRANSLATE_NOOP("Menu", "&Help"),
         {
             {QT_TRANSLATE_NOOP("Menu", "Help &Index"), cmd::help, false, "F1"},
             {QT_TRANSLATE_NOOP("Menu", "&About"), cmd::about},
         }},
    };
    return menu;
}

#pragma once

/// Command numbers of the main frame window's menu and ribbon. The commands that the views
/// and the frame exchange are in views/common/view_protocol.h.
namespace cmd {
constexpr int exit = 101;
constexpr int bar_graph = 1021;
constexpr int disk_gauges = 1022;
constexpr int tree_map = 1023;
constexpr int pie_chart = 1024;
constexpr int cum_pie_chart = 1025;
constexpr int print = 1026;
constexpr int help = 1027;
constexpr int select_drive = 1028; ///< ribbon only: choose the drive, nothing else
constexpr int regen_tree = 1031;
constexpr int growth = 1040;         ///< Options > Growth...: what changed since an earlier scan
constexpr int apparent_sizes = 1041; ///< the views weigh bytes as the files hold them
constexpr int disk_usage = 1042;     ///< the views weigh the blocks the files take on the disk
constexpr int space_map = 1045;      ///< Options > Space Map: the drive as nested rectangles
constexpr int change_column = 1049; ///< the active tree map's Change column against an earlier scan
constexpr int largest_files = 1046; ///< Options > Largest Files: the scan's largest files
constexpr int largest_first = 1047; ///< the tree map lists each directory's largest child first
constexpr int sizes_in_units = 1056;       ///< the views write sizes in KB, MB, GB (1,024-based)
constexpr int files_in_space_map = 1057;   ///< the space map gives the largest files tiles
constexpr int tree_file_on_drive = 1059;   ///< the current drive's tree file in its own BRIM
constexpr int excluded_directories = 1058; ///< the patterns the scans of the drive leave out
constexpr int live_updates = 1060;         ///< the current drive is watched and its views follow
constexpr int scan_database = 1066;        ///< where scans are recorded: a file or a server
// The Directory menu: commands on the active view's selected directory.
constexpr int open_in_file_manager = 1061;
constexpr int copy_path = 1062;
constexpr int chart_directory = 1063;
constexpr int rescan_directory = 1064;
constexpr int move_to_trash = 1065;
constexpr int open_directory = 1070; ///< File > Open Directory...: any directory as a drive
constexpr int about = 1100;
constexpr int print_setup = 1103;
} // namespace cmd

#pragma once

#include <string>

/// A picture-taking tour for the documentation and for looking at the program without a
/// person at the screen (BRIMVIEW_SCREENSHOT=dir). Once the message loop runs it saves, into
/// dir:
///   frame.png         the main frame window with its ribbon, as started;
///   drive_dialog.png  the drive selection dialog over the frame (then cancelled);
///   about.png         the About box (then closed);
///   help.png          the help window at the help file's index (then closed);
///   wait_dialog.png   the wait dialog during the scan that a tree map of a drive without
///                     tree file starts (taken once the walk has recorded 200 directories);
///   tree_map.png      the frame with the tree map that opens after the scan;
///   all_views.png     a larger frame with every view of the drive open, tiled;
/// and then closes the frame, which ends the program. Pictures come from the screen where
/// there is one (the X server), else from the windows themselves.
void schedule_screenshot_tour(const std::string& dir);

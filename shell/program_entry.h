#pragma once

#include <optional>
#include <string>

/// The program: settles the start-up directory and the current drive letter, builds the
/// application object "DEVOV" and runs its message loop until the main frame window closes.
/// Qt sees only argv[0]. The one argument the program takes is a directory to chart
/// (directory_argument), or another host's drive ("web01:/srv", parse_other_host_drive): once
/// the frame is shown it goes to MainFrame::open_directory, as a directory chosen with File >
/// Open Directory... would, and one that is not a directory is told in a message box and on
/// standard error. Whatever else the command line holds is
/// ignored. Returns 0 after the main window closed, not 0 when it could not be made.
int run_brimview(int argc, char** argv);

/// The directory the command line names: its first argument that does not start with '-'
/// (the desktop entry's `brimview %f`); nothing when there is none.
std::optional<std::string> directory_argument(int argc, char** argv);

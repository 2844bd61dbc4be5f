#pragma once

/// The program: settles the start-up directory and the current drive letter, builds the
/// application object "DEVOV" and runs its message loop until the main frame window closes.
/// The program takes no arguments: Qt sees only argv[0], and whatever else the command line
/// holds is ignored. Returns 0 after the main window closed, not 0 when it could not be made.
int run_brimview(int argc, char** argv);

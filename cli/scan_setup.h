#pragma once

#include "scan/scan_options.h"

#include <iosfwd>

/// Prepares a brimscan run for scanning and returns the options of its scans: the expected
/// failures end the program with a code of their own instead of the GUI's 0 (main gives it the
/// exit status of the failure's cause), and when standard error is a terminal and quiet is not
/// set the scan's progress is drawn there (on a pipe or a file nothing is shown; with
/// TERM=dumb the line is redrawn with a carriage return alone). A failing scan
/// adds to its report, on standard error, the line that names the path and the system's
/// reason; the directories it could not read are gathered for report_unreadable_directories.
/// An interrupt, hangup, termination or a file grown past its size limit removes the temporary
/// file of a scan in progress before the signal ends the program. Given the drive that is to be
/// scanned, the progress bar measures the walk against the drive's last complete scan.
ScanOptions prepare_scan_for_terminal(char drive = 0, bool quiet = false);

/// The directories that the run's scans could not read so far.
int64_t unreadable_directory_count();

/// Whether the drive's root can be listed; when not, a line "brimscan COMMAND: cannot read
/// ROOT: REASON" on standard error and the exit status of the reason in status. A scan of a
/// root that cannot be listed would record an empty drive as if it were complete.
bool drive_root_can_be_listed(const char* command, char drive, int& status);

/// Has a scan that the command makes of a drive without a tree file (brimscan tree, pie) ask
/// drive_root_can_be_listed first, and end the program with its status when the root cannot
/// be listed: nothing is written or recorded.
void refuse_unlistable_root(ScanOptions& options, const char* command, char drive);

/// After the run's scan, when it could not read some directories (they count as empty): their
/// number and the first ten of their paths, as "brimscan: 12 directories could not be read
/// (counted as empty):" and one indented line each, then "  ..." when there are more.
/// Nothing otherwise.
void report_unreadable_directories(std::ostream& out);

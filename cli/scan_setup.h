#pragma once

#include "scan/scan_options.h"

#include <iosfwd>

/// Prepares a brimscan run for scanning and returns the options of its scans: the expected
/// failures exit with scan_failure_exit_code instead of the GUI's 0, and when standard error is
/// a terminal the scan's progress is drawn there (on a pipe nothing is shown). A failing scan
/// adds to its report, on standard error, the line that names the path and the system's
/// reason; the directories it could not read are gathered for report_unreadable_directories.
/// An interrupt, hangup, termination or a file grown past its size limit removes the temporary
/// file of a scan in progress before the signal ends the program. Given the drive that is to be
/// scanned, the progress bar measures the walk against the drive's last complete scan.
ScanOptions prepare_scan_for_terminal(char drive = 0);

/// After the run's scan, when it could not read some directories (they count as empty): their
/// number and the first ten of their paths, as "brimscan: 12 directories could not be read
/// (counted as empty):" and one indented line each, then "  ..." when there are more.
/// Nothing otherwise.
void report_unreadable_directories(std::ostream& out);

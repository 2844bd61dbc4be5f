#pragma once

#include "scan/scan_options.h"

/// Prepares a brimscan run for scanning and returns the options of its scans: the expected
/// failures exit with scan_failure_exit_code instead of the GUI's 0, and when standard error is
/// a terminal the scan's progress is drawn there (on a pipe nothing is shown).
ScanOptions prepare_scan_for_terminal();

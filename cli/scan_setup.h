#pragma once

/// Prepares a brimscan run for scanning: the scan's expected failures exit with
/// scan_failure_exit_code instead of the GUI's 0, and when standard error is a terminal the
/// scan's progress is drawn there (on a pipe nothing is shown).
void prepare_scan_for_terminal();

#include "cli/scan_setup.h"

#include "cli/cli_command.h"
#include "cli/terminal_progress.h"
#include "platform/run_time.h"

#include <cstdio>
#include <unistd.h>

ScanOptions prepare_scan_for_terminal() {
    // The progress bar lives as long as the run: brimscan scans at most once.
    static TerminalProgress progress(stderr);
    set_expected_failure_exit_code(scan_failure_exit_code);
    ScanOptions options;
    options.listener = isatty(STDERR_FILENO) != 0 ? &progress : nullptr;
    return options;
}

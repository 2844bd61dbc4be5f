#include "cli/scan_setup.h"

#include "cli/cli_command.h"
#include "cli/terminal_progress.h"
#include "scan/scan_host.h"

#include <cstdio>
#include <unistd.h>

void prepare_scan_for_terminal() {
    static TerminalProgress progress(stderr);
    scan_host().failure_exit_code = scan_failure_exit_code;
    scan_host().listener = isatty(STDERR_FILENO) != 0 ? &progress : nullptr;
}

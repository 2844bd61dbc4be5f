#include "cli/scan_setup.h"

#include "cli/cli_command.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_text.h"
#include "platform/file_replacement.h"
#include "platform/run_time.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t unreadable_paths_shown = 10;

struct Unreadable {
    int64_t count = 0;
    std::vector<std::string> first;
};

Unreadable& unreadable() {
    static Unreadable seen;
    return seen;
}

void end_on_signal(int signal_number) {
    remove_replacement_in_progress();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

} // namespace

ScanOptions prepare_scan_for_terminal(char drive) {
    // The progress bar lives as long as the run: brimscan scans at most once.
    static TerminalProgress progress(stderr);
    set_expected_failure_exit_code(scan_failure_exit_code);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) {
        std::signal(signal_number, end_on_signal);
    }
    ScanOptions options;
    options.listener = isatty(STDERR_FILENO) != 0 ? &progress : nullptr;
    if (options.listener != nullptr && drive != 0) {
        progress.expect_directories(directories_of_last_scan(drive));
    }
    options.failure_detail = [](const std::string& line) {
        std::cerr << terminal_safe(line) << std::endl;
    };
    options.database_problem = [](const std::string& line) {
        std::cerr << "brimscan: the scan is not recorded: " << terminal_safe(line) << std::endl;
    };
    options.tree_file_problem = [](const std::string& line) {
        static std::string told;
        if (line != told) {
            told = line;
            std::cerr << "brimscan: the drive's own tree file is not used: " << terminal_safe(line)
                      << std::endl;
        }
    };
    options.unreadable_directory = [](const std::string& native_path) {
        Unreadable& seen = unreadable();
        ++seen.count;
        if (seen.first.size() < unreadable_paths_shown) {
            seen.first.push_back(native_path);
        }
    };
    return options;
}

void report_unreadable_directories(std::ostream& out) {
    const Unreadable& seen = unreadable();
    if (seen.count == 0) {
        return;
    }
    out << "brimscan: " << seen.count << (seen.count == 1 ? " directory" : " directories")
        << " could not be read (counted as empty):\n";
    for (const std::string& path : seen.first) {
        out << "  " << terminal_safe(path) << '\n';
    }
    if (seen.count > static_cast<int64_t>(seen.first.size())) {
        out << "  ...\n";
    }
    out.flush();
}

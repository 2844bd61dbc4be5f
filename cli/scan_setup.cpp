#include "cli/scan_setup.h"

#include "cli/exit_status.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_text.h"
#include "platform/drives.h"
#include "platform/file_replacement.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t unreadable_paths_shown = 10;

// The code with which an expected failure ends the program, never an I/O code.
constexpr int expected_failure_code = 1;

// count covers all of them, while first keeps only the paths to be shown, so memory stays small
// however many there are.
struct Unreadable {
    int64_t count = 0;
    std::vector<std::string> first;
};

Unreadable& unreadable() {
    static Unreadable seen;
    return seen;
}

// The temporary file goes first, as nothing runs after the default action. Raising the same signal
// again lets the parent process see a death by that signal instead of an ordinary exit.
void end_on_signal(int signal_number) {
    remove_replacement_in_progress();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

} // namespace

ScanOptions prepare_scan_for_terminal(char drive, bool quiet) {
    // The progress bar lives as long as the run: brimscan scans at most once.
    const char* term = std::getenv("TERM");
    static TerminalProgress progress(stderr, term != nullptr && std::string(term) == "dumb");
    set_expected_failure_exit_code(expected_failure_code);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) {
        std::signal(signal_number, end_on_signal);
    }
    ScanOptions options;
    options.listener = !quiet && isatty(STDERR_FILENO) != 0 ? &progress : nullptr;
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

int64_t unreadable_directory_count() {
    return unreadable().count;
}

namespace {

// The errno of a drive's root that cannot be listed, after a line that names it and the
// reason on standard error; 0 when it can be, or is not there (the scan tells that as it
// cannot make its BRIM).
int root_listing_error(const char* command, char drive) {
    const std::optional<std::string> root = drive_root(drive);
    if (!root) {
        return 0;
    }
    // Listing takes reading the directory and searching it.
    DIR* listing = opendir(root->c_str());
    if (listing != nullptr) {
        closedir(listing);
        if (access(root->c_str(), X_OK) == 0) {
            return 0;
        }
    }
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
        return 0;
    }
    std::cerr << "brimscan " << command << ": cannot read " << terminal_safe(*root) << ": "
              << std::strerror(error) << '\n';
    return error;
}

} // namespace

bool drive_root_can_be_listed(const char* command, char drive, int& status) {
    const int error = root_listing_error(command, drive);
    status = exit_status::of_errno(error);
    return error == 0;
}

void refuse_unlistable_root(ScanOptions& options, const char* command, char drive) {
    options.before_scan = [before = options.before_scan, command, drive] {
        // Ended as an expected failure, whose exit status main gives from the noted code.
        if (const int error = root_listing_error(command, drive); error != 0) {
            note_failure_code(io::code_of_errno(error));
            end_program(expected_failure_exit_code());
        }
        if (before) {
            before();
        }
    };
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
    // With 12 unreadable directories, 10 are stored and the dots follow; with exactly 10 the list
    // is complete and ends without them.
    if (seen.count > static_cast<int64_t>(seen.first.size())) {
        out << "  ...\n";
    }
    out.flush();
}

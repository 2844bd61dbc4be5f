// brimscan files X: the largest files of a drive's scan in the scan database.
#include "cli/command_line.h"
#include "cli/database_scan.h"
#include "cli/drive_argument.h"
#include "cli/exit_status.h"
#include "db/shown_name.h"

#include <iostream>
#include <limits>
#include <memory>

namespace {

// The default of 1000 for top equals the number of files a scan keeps, so without --top the whole
// list is printed. As in the other commands, a scan of 0 stands for "no id given".
struct FilesArguments {
    std::string drive;
    SizeUnits units = SizeUnits::bytes;
    int64_t scan = 0;
    int64_t top = 1000;
};

// Reads the whole list before printing its first line, so a database error leaves standard output
// empty rather than with a partial listing.
int run(const FilesArguments& given) {
    const SizeUnits units = given.units;
    const int64_t top = given.top;
    std::string error;
    const std::optional<char> letter = parse_drive_argument(given.drive, error);
    if (!letter) {
        std::cerr << "brimscan files: " << error << '\n';
        return exit_status::not_found;
    }
    int status = exit_status::io_error;
    const std::optional<DatabaseScan> found = open_database_scan(
        *letter, given.scan > 0 ? std::optional<int64_t>(given.scan) : std::nullopt, error,
        &status);
    if (!found) {
        std::cerr << "brimscan files: " << error << '\n';
        return status;
    }
    const std::vector<LargeFile> files = largest_files(*found->database, found->scan.id, error);
    // An empty list can be a scan without files, so only error tells a failure. The test needs
    // error to be still empty after the calls above have succeeded.
    if (!error.empty()) {
        std::cerr << "brimscan files: " << error << '\n';
        return exit_status::io_error;
    }
    // Ends at the shorter of the list and top: --top 3 prints indexes 0, 1 and 2, and a list of
    // two files prints both. The cast lets the index be compared with the signed top.
    for (size_t i = 0; i < files.size() && static_cast<int64_t>(i) < top; ++i) {
        const LargeFile& file = files[i];
        if (units == SizeUnits::bytes) {
            std::cout << file.apparent << '\t' << file.disk;
        } else {
            std::cout << size_text(file.apparent, units) << '\t' << size_text(file.disk, units);
        }
        // A file name may hold a tab or a line break, which would split the columns or the line.
        // terminal_safe comes last, so that it works on the very text that is printed.
        std::cout << '\t' << terminal_safe(shown_name(file.path)) << '\n';
    }
    return exit_status::done;
}

CommandRun define(CLI::App& app) {
    auto given = std::make_shared<FilesArguments>();
    add_number(app, "--scan", given->scan, 1, "read scan ID (see brimscan scans)",
               std::numeric_limits<int64_t>::max(), "ID");
    add_number(app, "--top", given->top, 1, "list the N largest (by default all, up to 1,000)");
    add_size_units(app, given->units);
    add_drive_argument(app, given->drive);
    return [given] { return run(*given); };
}

} // namespace

extern const CliCommand files_cli{
    "files", "list the largest files of a drive's scan in the scan database",
    "Writes the largest files (the N largest with --top N, up to the 1,000 a scan keeps) of\n"
    "the drive's newest complete scan in the scan database, or of scan ID (see\n"
    "\"brimscan scans\"), largest first, one line each,\n"
    "tab-separated: apparent bytes, bytes on disk, the whole path. Names are printed in UTF-8,\n"
    "a byte that is not shows as U+FFFD, a control character as '?'.\n",
    define};

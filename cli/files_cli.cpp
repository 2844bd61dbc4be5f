// brimscan files X: the largest files of a drive's scan in the scan database.
#include "cli/cli_command.h"
#include "cli/database_scan.h"
#include "cli/drive_argument.h"
#include "cli/size_units_option.h"
#include "db/shown_name.h"

#include <iostream>

namespace {

int run(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    const SizeUnits units = take_size_units(args);
    std::optional<std::string> id_text;
    if (!take_option(args, "--scan", id_text) || (id_text && !parse_scan_id(*id_text))) {
        std::cerr << "brimscan files: --scan takes a scan id (see brimscan scans)\n";
        return usage_exit_code;
    }
    std::optional<std::string> top_text;
    if (!take_option(args, "--top", top_text) || (top_text && !parse_scan_id(*top_text))) {
        std::cerr << "brimscan files: --top takes a number of files from 1 up\n";
        return usage_exit_code;
    }
    const int64_t top = top_text ? *parse_scan_id(*top_text) : 1000;
    if (args.size() != 1) {
        std::cerr
            << "brimscan files: give one drive letter or directory (see brimscan files --help)\n";
        return usage_exit_code;
    }
    std::string error;
    const std::optional<char> letter = parse_drive_argument(args[0], error);
    if (!letter) {
        std::cerr << "brimscan files: " << error << '\n';
        return usage_exit_code;
    }
    const std::optional<DatabaseScan> found =
        open_database_scan(*letter, id_text ? parse_scan_id(*id_text) : std::nullopt, error);
    if (!found) {
        std::cerr << "brimscan files: " << error << '\n';
        return scan_failure_exit_code;
    }
    const std::vector<LargeFile> files = largest_files(*found->database, found->scan.id, error);
    if (!error.empty()) {
        std::cerr << "brimscan files: " << error << '\n';
        return scan_failure_exit_code;
    }
    for (size_t i = 0; i < files.size() && static_cast<int64_t>(i) < top; ++i) {
        const LargeFile& file = files[i];
        if (units == SizeUnits::bytes) {
            std::cout << file.apparent << '\t' << file.disk;
        } else {
            std::cout << size_text(file.apparent, units) << '\t' << size_text(file.disk, units);
        }
        std::cout << '\t' << terminal_safe(shown_name(file.path)) << '\n';
    }
    return 0;
}

} // namespace

extern const CliCommand files_cli{
    "files", "list the largest files of a drive's scan in the scan database",
    "Usage: brimscan files [--scan ID] [--top N] [--human|--si] DRIVE|DIRECTORY\n"
    "\n"
    "Writes the largest files (the N largest with --top N, up to the 1,000 a scan keeps) of\n"
    "the drive's newest complete scan in the scan database, or of scan ID (see\n"
    "\"brimscan scans\"), largest first, one line each,\n"
    "tab-separated: apparent bytes, bytes on disk, the whole path. Names are printed in UTF-8,\n"
    "a byte that is not shows as U+FFFD, a control character as '?'.\n"
    "\n" BRIMSCAN_SIZE_UNITS_USAGE "\n"
    "Exit status: 0 after the list, 1 when the database or the scan cannot be read,\n"
    "2 for a wrong command line.\n",
    run};

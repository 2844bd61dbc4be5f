// brimscan rescan X PATH: walks one directory of a drive again and puts it in place in the tree
// file and the newest scan.
#include "cli/cli_command.h"
#include "cli/drive_argument.h"
#include "cli/scan_setup.h"
#include "cli/terminal_text.h"
#include "scan/subtree_rescan.h"

#include <algorithm>
#include <climits>
#include <iostream>
#include <unistd.h>

namespace {

// The path as given when absolute, else below the working directory; nothing is resolved, so
// that no link is followed on the way.
std::string absolute(const std::string& path) {
    if (path.starts_with('/')) {
        return path;
    }
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) {
        return path;
    }
    return std::string(cwd) + "/" + path;
}

int run(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    bool record = true;
    if (const auto flag = std::find(args.begin(), args.end(), "--no-database");
        flag != args.end()) {
        record = false;
        args.erase(flag);
    }
    if (args.size() != 2) {
        std::cerr << "brimscan rescan: give a drive and a directory on it (see brimscan rescan "
                     "--help)\n";
        return usage_exit_code;
    }
    std::string error;
    const std::optional<char> letter = parse_local_drive_argument(args[0], error);
    if (!letter) {
        std::cerr << "brimscan rescan: " << error << '\n';
        return usage_exit_code;
    }
    ScanOptions options = prepare_scan_for_terminal();
    options.record_in_database = record;
    const SubtreeUpdate update = rescan_subtree(*letter, absolute(args[1]), options);
    if (!update.done) {
        std::cerr << "brimscan rescan: " << terminal_safe(update.message) << '\n';
        return scan_failure_exit_code;
    }
    if (update.full_scan) {
        std::cerr << "brimscan rescan: the whole drive was scanned\n";
    }
    return 0;
}

} // namespace

extern const CliCommand rescan_cli{
    "rescan", "walk one directory of a drive again and update its tree file and scan",
    "Usage: brimscan rescan [--no-database] DRIVE|DIRECTORY PATH\n"
    "\n"
    "Walks the directory PATH of the drive again (a relative PATH is taken below the working\n"
    "directory) and puts what it finds in place of what the drive's tree file and newest scan\n"
    "held for it: the tree file comes out as a scan of the whole drive would write it, and the\n"
    "scan database gets a new complete scan, the rest copied from the newest one, every\n"
    "directory above PATH with its totals worked out again (the older scan stays in the\n"
    "history). A PATH that no longer exists is taken out. A symbolic link is never followed: a\n"
    "PATH through one, or one whose directories change while they are opened, is refused and\n"
    "nothing is changed. When the tree file cannot be brought up to date exactly that way, the\n"
    "whole drive is scanned and standard error says so. DRIVE is as for brimscan scan; the\n"
    "drive must have been scanned before. --no-database leaves the scan database as it is.\n"
    "Exit status: 0 when the tree file is up to date, 1 when the directory is not on the\n"
    "drive, is refused or the tree file cannot be read or written, 2 for a wrong command line.\n",
    run};

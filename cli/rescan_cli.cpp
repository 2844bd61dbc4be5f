// brimscan rescan X PATH: walks one directory of a drive again and puts it in place in the tree
// file and the newest scan.
#include "cli/command_line.h"
#include "cli/drive_argument.h"
#include "cli/exit_status.h"
#include "cli/scan_setup.h"
#include "cli/terminal_text.h"
#include "scan/subtree_rescan.h"

#include <climits>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace {

// The path as given when absolute, else below the working directory; nothing is resolved, so
// that no link is followed on the way.
std::string absolute(const std::string& path) {
    // Joins text only: "../x" given in /srv/a becomes "/srv/a/../x", with the dots left in for
    // rescan_subtree to judge.
    if (path.starts_with('/')) {
        return path;
    }
    char cwd[PATH_MAX];
    // Fails when the working directory has been removed or its path does not fit the buffer. The
    // path then goes on relative, as it was given.
    if (getcwd(cwd, sizeof cwd) == nullptr) {
        return path;
    }
    return std::string(cwd) + "/" + path;
}

// Filled in by the parser after define has returned; run reads it once parsing is over.
struct RescanArguments {
    std::string drive;
    std::string path;
    bool no_database = false;
    bool quiet = false;
};

// Checks the drive, then leaves the walk, the tree file and the database to rescan_subtree, and
// turns the outcome it reports into messages and an exit status.
int run(const RescanArguments& given) {
    const bool record = !given.no_database;
    std::string error;
    const std::optional<char> letter = parse_local_drive_argument(given.drive, error);
    if (!letter) {
        std::cerr << "brimscan rescan: " << error << '\n';
        return local_drive_failure_status(given.drive);
    }
    ScanOptions options = prepare_scan_for_terminal(0, given.quiet);
    // Set after the options are prepared and before the rescan starts, since rescan_subtree takes
    // its choice about the database from here.
    options.record_in_database = record;
    const SubtreeUpdate update = rescan_subtree(*letter, absolute(given.path), options);
    // The message may quote names found on the disk, so control characters are made harmless to
    // the terminal before it is printed. It is printed even with --quiet, unlike the remark below.
    if (!update.done) {
        std::cerr << "brimscan rescan: " << terminal_safe(update.message) << '\n';
        return exit_status::io_error;
    }
    // A scan of the whole drive in place of the one directory is still a success: the status stays
    // done, and --quiet drops the line.
    if (update.full_scan && !given.quiet) {
        std::cerr << "brimscan rescan: the whole drive was scanned\n";
    }
    return exit_status::done;
}

// Positional arguments are filled in the order they are added, so the drive has to be added before
// PATH; swapping the two calls would swap what the user must type.
CommandRun define(CLI::App& app) {
    auto given = std::make_shared<RescanArguments>();
    add_quiet(app, given->quiet);
    app.add_flag("--no-database", given->no_database, "leave the scan database as it is");
    add_drive_argument(app, given->drive);
    add_argument(app, "PATH", given->path, "give a drive and a directory on it",
                 "the directory of the drive to walk again");
    return [given] { return run(*given); };
}

} // namespace

extern const CliCommand rescan_cli{
    "rescan", "walk one directory of a drive again and update its tree file and scan",
    "Walks the directory PATH of the drive again (a relative PATH is taken below the working\n"
    "directory) and puts what it finds in place of what the drive's tree file and newest scan\n"
    "held for it: the tree file comes out as a scan of the whole drive would write it, and the\n"
    "scan database gets a new complete scan, the rest copied from the newest one, every\n"
    "directory above PATH with its totals worked out again (the older scan stays in the\n"
    "history). A PATH that no longer exists is taken out. A symbolic link is never followed: a\n"
    "PATH through one, or one whose directories change while they are opened, is refused and\n"
    "nothing is changed. When the tree file cannot be brought up to date exactly that way, the\n"
    "whole drive is scanned and standard error says so. DRIVE is as for brimscan scan; the\n"
    "drive must have been scanned before. --no-database leaves the scan database as it is.\n",
    define};

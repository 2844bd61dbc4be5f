// brimscan scan X: regenerates the tree file of a drive or of a directory scanned as C:.
#include "cli/cli_command.h"
#include "cli/database_scan.h"
#include "cli/drive_argument.h"
#include "cli/scan_setup.h"
#include "cli/terminal_text.h"
#include "db/scan_database.h"
#include "platform/brim_dir.h"
#include "platform/path_exclusion.h"
#include "scan/drive_scan.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iostream>

namespace {

// Takes "--threads N" or "--threads=N" out of the arguments; false when N is not a number.
bool take_threads(std::vector<std::string>& args, int& threads) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string value;
        size_t taken = 1;
        if (args[i] == "--threads" && i + 1 < args.size()) {
            value = args[i + 1];
            taken = 2;
        } else if (args[i].starts_with("--threads=")) {
            value = args[i].substr(10);
        } else {
            continue;
        }
        char* end = nullptr;
        const long number = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || number < 0 || number > 256) {
            return false;
        }
        threads = static_cast<int>(number);
        args.erase(args.begin() + static_cast<long>(i),
                   args.begin() + static_cast<long>(i + taken));
        return true;
    }
    return true;
}

// Takes the flag out of the arguments; true when it was there.
bool take_flag(std::vector<std::string>& args, const char* flag) {
    const auto found = std::find(args.begin(), args.end(), flag);
    if (found == args.end()) {
        return false;
    }
    args.erase(found);
    return true;
}

// Takes every "--NAME VALUE" and "--NAME=VALUE" out of the arguments, in their order; false
// when the last one lacks its value.
bool take_values(std::vector<std::string>& args, const std::string& name,
                 std::vector<std::string>& values) {
    for (size_t i = 0; i < args.size();) {
        if (args[i] == name) {
            if (i + 1 == args.size()) {
                return false;
            }
            values.push_back(args[i + 1]);
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i + 2));
        } else if (args[i].starts_with(name + "=")) {
            values.push_back(args[i].substr(name.size() + 1));
            args.erase(args.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    return true;
}

// Renames the scan database aside when it cannot be read, so that the scan starts a new one.
void set_damaged_database_aside() {
    const std::string path = scan_database_path();
    std::string reason;
    if (!scan_database_cannot_be_read(path, reason)) {
        return;
    }
    std::string error;
    const std::string aside = set_scan_database_aside(path, time(nullptr), error);
    if (aside.empty()) {
        std::cerr << "brimscan scan: " << terminal_safe(error) << '\n';
        return;
    }
    std::cerr << "brimscan scan: " << terminal_safe(path) << " could not be read ("
              << terminal_safe(reason) << "); renamed it " << terminal_safe(aside)
              << " and began a new database\n";
}

int run(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    const bool record = !take_flag(args, "--no-database");
    const bool set_aside = take_flag(args, "--rename-damaged-database");
    const bool tree_file_on_drive = take_flag(args, "--tree-file-on-drive");
    int threads = -1;
    if (!take_threads(args, threads)) {
        std::cerr << "brimscan scan: --threads takes a number from 0 to 256\n";
        return usage_exit_code;
    }
    std::vector<std::string> exclude;
    std::vector<std::string> pattern_files;
    if (!take_values(args, "--exclude", exclude)) {
        std::cerr << "brimscan scan: --exclude takes a pattern\n";
        return usage_exit_code;
    }
    if (!take_values(args, "--exclude-from", pattern_files)) {
        std::cerr << "brimscan scan: --exclude-from takes a file of patterns\n";
        return usage_exit_code;
    }
    for (const std::string& file : pattern_files) {
        std::string problem;
        if (!read_exclusion_file(file, exclude, problem)) {
            std::cerr << "brimscan scan: --exclude-from " << terminal_safe(problem) << '\n';
            return usage_exit_code;
        }
    }
    std::optional<std::string> host;
    if (!take_option(args, "--host", host) || (host && !is_host_name(*host))) {
        std::cerr << "brimscan scan: --host takes a host name (no spaces or control characters)\n";
        return usage_exit_code;
    }
    if (args.size() != 1) {
        std::cerr
            << "brimscan scan: give one drive letter or directory (see brimscan scan --help)\n";
        return usage_exit_code;
    }
    std::string error;
    const std::optional<char> letter = parse_local_drive_argument(args[0], error);
    if (!letter) {
        std::cerr << "brimscan scan: " << error << '\n';
        return usage_exit_code;
    }
    if (tree_file_on_drive) {
        ask_tree_file_on_drive(*letter, true);
    }
    ScanOptions options = prepare_scan_for_terminal(record ? *letter : 0);
    options.walk_threads = threads;
    options.record_in_database = record;
    options.exclude = std::move(exclude);
    options.host = host.value_or(std::string());
    if (record && set_aside) {
        set_damaged_database_aside();
    }
    bool not_recorded = false;
    options.database_problem = [tell = options.database_problem,
                                &not_recorded](const std::string& line) {
        tell(line);
        not_recorded = true;
    };
    scan_drive(*letter, options);
    std::string reason;
    if (not_recorded && scan_database_cannot_be_read(scan_database_path(), reason)) {
        std::cerr << "brimscan scan: the scan database is left as it is; "
                     "brimscan scan --rename-damaged-database renames it aside and begins "
                     "a new one\n";
    }
    // The per-user place is where the tree file goes unasked; the user hears of it only when
    // the drive's own BRIM was passed over or was asked for and could not be had.
    if (!brim_is_on_drive(*letter)) {
        const std::string refusal = brim_refusal(*letter);
        if (!refusal.empty() || tree_file_on_drive_asked(*letter)) {
            std::cerr << "brimscan scan: the tree file is " << brim_dir_for_writing(*letter)
                      << "/BRV32.TRE ("
                      << (refusal.empty()
                              ? std::string("the drive's own BRIM may not be written")
                              : "the drive's own BRIM is not used: " + terminal_safe(refusal))
                      << ")\n";
        }
    }
    return 0;
}

} // namespace

extern const CliCommand scan_cli{
    "scan", "regenerate the tree file of a drive or a directory",
    "Usage: brimscan scan [--threads N] [--no-database] [--rename-damaged-database]\n"
    "                     [--tree-file-on-drive] [--exclude PATTERN]... [--exclude-from FILE]...\n"
    "                     [--host NAME] DRIVE|DIRECTORY\n"
    "\n"
    "Walks the whole drive and writes its tree file, BRIM\\BRV32.TRE, replacing the one that\n"
    "is there once the new one is complete: a scan that fails or is interrupted leaves the\n"
    "old file as it was. DRIVE is a letter of the drive map (\"D\" or \"D:\"; BRIMVIEW_DRIVES\n"
    "sets the map). Any other argument is a directory, which is scanned as drive C: for\n"
    "this run.\n"
    "The scan leaves the tree it scans as it was: the file goes to a BRIM of your own under\n"
    "~/.cache/brimview/drives/ (XDG_CACHE_HOME), unless the drive carries a BRIM of its own\n"
    "that is yours and nobody else may write, which keeps it (a removable drive that travels\n"
    "with its BRIM).\n"
    "--tree-file-on-drive (or BRIMVIEW_TREE_ON_DRIVE=1) puts it in the drive's own BRIM,\n"
    "made when the drive's root is yours; when it cannot go there, or the drive's own BRIM\n"
    "is not to be trusted, the scan says where the file went.\n"
    "\n"
    "--threads N lists directories with N threads besides the one that writes the file\n"
    "(0 or 1: that one alone; by default one per processor it may run on). The file is the\n"
    "same.\n"
    "--exclude PATTERN leaves out what the shell pattern matches (as du --exclude does):\n"
    "it is matched against each path below the drive's root and every part of it after a\n"
    "slash, so \"node_modules\" or \"*.o\" match at any depth and \"src/tmp\" only there. A\n"
    "directory matched is listed with nothing below it and flagged excluded; a file matched\n"
    "counts nowhere; the directory of the tree file is never left out. It may be given\n"
    "more than once; --exclude-from FILE reads patterns from FILE, one a line. The patterns\n"
    "are recorded with the scan, and brimscan rescan uses them again.\n"
    "The same walk records the scan in the scan database (BRIMVIEW_DB, or\n"
    "~/.local/share/brimview/scans.sqlite under XDG_DATA_HOME), read by brimscan scans,\n"
    "files and export: every directory at any depth, with its own apparent and on-disk\n"
    "bytes, a file of several hard links counted once. --no-database leaves it out.\n"
    "--host NAME records the scan as one of host NAME's files (by default this machine's\n"
    "name, as hostname gives it), as brimscan scans shows it.\n"
    "A database that cannot be written costs the scan nothing but a line on standard\n"
    "error; a scan that fails or is interrupted is never shown there as complete.\n"
    "A database that cannot be read (damaged, another program's, or made by a newer\n"
    "version) is never changed: --rename-damaged-database renames it aside, with its\n"
    "journal, as scans.sqlite.damaged-YYYYMMDD-HHMMSS, and the scan begins a new one.\n"
    "On a terminal a progress line shows the directories found, the rate and the time\n"
    "taken; when the database holds an earlier scan of the drive, a bar of the part walked\n"
    "against that scan's directories and the time left.\n"
    "Directories you may not read count as empty; how many there were, and the first ten,\n"
    "are listed on standard error after the scan. A failure adds a line naming the path\n"
    "and the system's reason to its message.\n"
    "Exit status: 0 when the tree file is complete, 1 when it cannot be created,\n"
    "2 for a wrong command line, the I/O error number when the file fails later.\n",
    run};

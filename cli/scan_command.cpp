// brimscan scan X: regenerates the tree file of a drive or of a directory scanned as C:.
#include "cli/command_line.h"
#include "cli/database_scan.h"
#include "cli/drive_argument.h"
#include "cli/exit_status.h"
#include "cli/scan_setup.h"
#include "cli/terminal_text.h"
#include "db/scan_database.h"
#include "platform/brim_dir.h"
#include "platform/path_exclusion.h"
#include "scan/drive_scan.h"

#include <cerrno>
#include <ctime>
#include <iostream>
#include <memory>

namespace {

// Renames the scan database aside when it cannot be read, so that the scan starts a new one.
void set_damaged_database_aside() {
    // Runs before the scan opens the database. A database that can be read is left alone, so
    // giving the option on every scan does no harm to a sound history.
    const std::string path = scan_database_path();
    std::string reason;
    if (!scan_database_cannot_be_read(path, reason)) {
        return;
    }
    std::string error;
    const std::string aside = set_scan_database_aside(path, time(nullptr), error);
    // An empty name means that the renaming failed. The user is told why and the scan goes on all
    // the same, with the old database still in its place.
    if (aside.empty()) {
        std::cerr << "brimscan scan: " << terminal_safe(error) << '\n';
        return;
    }
    // Prints the reason found before the renaming, as the old path no longer leads to the file
    // that caused it.
    std::cerr << "brimscan scan: " << terminal_safe(path) << " could not be read ("
              << terminal_safe(reason) << "); renamed it " << terminal_safe(aside)
              << " and began a new database\n";
}

// The scan's command line.
struct ScanArguments {
    std::string drive;
    // -1 stands for an option not given, which has to differ from 0: 0 asks for the writing thread
    // alone, while leaving the option out gives one thread per processor.
    int64_t threads = -1;
    bool no_database = false;
    bool rename_damaged_database = false;
    bool tree_file_on_drive = false;
    bool one_file_system = false;
    bool quiet = false;
    std::vector<std::string> exclude;
    std::vector<std::string> exclude_from;
    // Optional so that a --host given as an empty text still reaches the name check in run, while
    // one not given skips it.
    std::optional<std::string> host;
    // One of the three words that define allows; run turns it into a ScanMethod.
    std::string method = "auto";
};

// Works in a fixed order: everything that can be refused (pattern files, host name, drive, root)
// is checked first, then the options are filled in, a damaged database is moved away if asked, and
// the drive is scanned. What the user should know about the database and the place of the tree
// file is said after the scan, when it is known.
int run(const ScanArguments& given) {
    const bool record = !given.no_database;
    const bool set_aside = given.rename_damaged_database;
    const bool tree_file_on_drive = given.tree_file_on_drive;
    // A copy, because the arguments are const and the patterns of each --exclude-from file join
    // those given with --exclude in this one list.
    std::vector<std::string> exclude = given.exclude;
    for (const std::string& file : given.exclude_from) {
        std::string problem;
        if (!read_exclusion_file(file, exclude, problem)) {
            // Saved before anything is printed, as writing to the stream may change errno.
            const int error = errno;
            std::cerr << "brimscan scan: --exclude-from " << terminal_safe(problem) << '\n';
            // When the system left no error number the status is that of a missing file, so the
            // failure never turns into a success.
            return exit_status::of_errno(error != 0 ? error : ENOENT);
        }
    }
    if (given.host && !is_host_name(*given.host)) {
        std::cerr << "brimscan scan: --host takes a host name (no spaces or control characters)\n";
        return exit_status::usage;
    }
    std::string error;
    const std::optional<char> letter = parse_local_drive_argument(given.drive, error);
    if (!letter) {
        std::cerr << "brimscan scan: " << error << '\n';
        return local_drive_failure_status(given.drive);
    }
    // The check comes before the database is touched, so a root that cannot be listed leaves a
    // damaged database under its own name and records nothing. The function fills in status, which
    // matters only when it returns false.
    if (int status = 0; !drive_root_can_be_listed("scan", *letter, status)) {
        return status;
    }
    // Called only when the flag is given, so that leaving the flag out does not cancel a request
    // made through the environment. It has to come before the scan, which writes the file.
    if (tree_file_on_drive) {
        ask_tree_file_on_drive(*letter, true);
    }
    // The drive's letter is passed only when the scan is recorded; with --no-database it is 0, the
    // value the rescan and pie commands pass too.
    ScanOptions options = prepare_scan_for_terminal(record ? *letter : 0, given.quiet);
    options.walk_threads = static_cast<int>(given.threads);
    options.record_in_database = record;
    options.exclude = std::move(exclude);
    options.host = given.host.value_or(std::string());
    // Only "tables" and "walk" are named; the one other word the parser lets through, "auto",
    // falls to the last case. A new word added in define needs a case here, or it would silently
    // mean automatic.
    options.method = given.method == "tables" ? ScanMethod::tables
                     : given.method == "walk" ? ScanMethod::walk
                                              : ScanMethod::automatic;
    options.method_fallback = [](const std::string& line) {
        std::cerr << "brimscan scan: the scan walks the directories: " << terminal_safe(line)
                  << '\n';
    };
    // Does nothing with --no-database, since a scan that records nothing has no need of a new
    // database. It has to come before scan_drive, so that the scan finds the path free.
    if (record && set_aside) {
        set_damaged_database_aside();
    }
    bool not_recorded = false;
    // Wraps the handler that prepare_scan_for_terminal installed, so the line is still reported
    // and the failure is also remembered. The old handler is copied into tell before the new one
    // is assigned; calling options.database_problem from inside would call this lambda again
    // without end. The flag is captured by reference, so the options must not be used after run
    // returns.
    options.database_problem = [tell = options.database_problem,
                                &not_recorded](const std::string& line) {
        tell(line);
        not_recorded = true;
    };
    scan_drive(*letter, options);
    std::string reason;
    // Both tests are needed. A full disk can keep a scan from being recorded in a database that
    // reads well, and renaming that one aside would only lose the history from view; the advice is
    // printed just for one that cannot be read.
    if (not_recorded && scan_database_cannot_be_read(scan_database_path(), reason)) {
        std::cerr << "brimscan scan: the scan database is left as it is; "
                     "brimscan scan --rename-damaged-database renames it aside and begins "
                     "a new one\n";
    }
    // The per-user place is where the tree file goes unasked; the user hears of it only when
    // the drive's own BRIM was passed over or was asked for and could not be had.
    if (!brim_is_on_drive(*letter)) {
        const std::string refusal = brim_refusal(*letter);
        // Two cases speak up: the drive has a BRIM that was passed over, which gives a reason, or
        // the user asked for the drive and no reason is known, which gets the general wording
        // below. With neither, the default place was used as expected and nothing is said.
        if (!refusal.empty() || tree_file_on_drive_asked(*letter)) {
            std::cerr << "brimscan scan: the tree file is " << brim_dir_for_writing(*letter)
                      << "/BRV32.TRE ("
                      << (refusal.empty()
                              ? std::string("the drive's own BRIM may not be written")
                              : "the drive's own BRIM is not used: " + terminal_safe(refusal))
                      << ")\n";
        }
    }
    // A scan that could not be recorded still ends as done, because the tree file is the command's
    // main result and the database problem has been reported on standard error.
    return exit_status::done;
}

// Binds each option to a field of the shared arguments, which the returned closure keeps alive
// until run reads them. The limits set here, such as the three words of --method, are what run
// counts on.
CommandRun define(CLI::App& app) {
    auto given = std::make_shared<ScanArguments>();
    add_quiet(app, given->quiet);
    add_number(app, "--threads", given->threads, 0,
               "list directories with N threads besides the one that writes the file (0 or 1: "
               "that one alone; by default one per processor)",
               256);
    app.add_flag("--no-database", given->no_database, "leave the scan database out");
    app.add_flag("--rename-damaged-database", given->rename_damaged_database,
                 "rename a scan database that cannot be read aside and begin a new one");
    app.add_flag("--tree-file-on-drive", given->tree_file_on_drive,
                 "write the tree file in the drive's own BRIM");
    app.add_flag("-x,--one-file-system", given->one_file_system,
                 "stay on the drive's file system, as every scan does (for scripts written for "
                 "du and ncdu)");
    add_values(app, "--exclude", given->exclude, "PATTERN",
               "leave out what the shell pattern matches (may be repeated)");
    add_values(app, "-X,--exclude-from", given->exclude_from, "FILE",
               "leave out what the patterns in FILE match, one a line (may be repeated)");
    add_text(app, "--host", given->host, "NAME", "record the scan as one of host NAME's files");
    add_choice(app, "--method", given->method, {"auto", "tables", "walk"},
               "tables: read an ext4 file system's own tables where it may be read; walk: "
               "walk the directories; auto (the default) walks for now");
    add_drive_argument(app, given->drive);
    return [given] { return run(*given); };
}

} // namespace

// The long text repeats defaults and rules that run and define put into effect, such as auto
// walking the directories and the meaning of 0 and 1 threads, so a change there has to be carried
// over here.
extern const CliCommand scan_cli{
    "scan", "regenerate the tree file of a drive or a directory",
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
    "--method tables reads the inode tables and directory blocks of an ext4 file system\n"
    "when the drive is its whole (its root is the file system's root) and you may read\n"
    "its block device (root, or a member of the disk group): the same tree file and\n"
    "database rows as the walk, read consistently or not at all. When the tables cannot\n"
    "be used (another file system, a directory below its root, no read access to the\n"
    "device, a feature the reader does not know, a file system changing during the\n"
    "read), one line on standard error says why, the scan walks the directories, and\n"
    "the reason is recorded with the scan. --method walk always walks; --method auto,\n"
    "the default, walks for now.\n"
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
    "and the system's reason to its message; a root you may not list is an error, and\n"
    "nothing is recorded.\n",
    define};

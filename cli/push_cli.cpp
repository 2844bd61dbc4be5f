// brimscan push X [--to ADDRESS]: copies the drive's complete scans from this machine's scan
// database to a PostgreSQL one, each once.
#include "cli/command_line.h"
#include "cli/database_scan.h"
#include "cli/drive_argument.h"
#include "cli/exit_status.h"
#include "cli/terminal_text.h"
#include "db/scan_push.h"
#include "db/shown_name.h"
#include "platform/drives.h"

#include <algorithm>
#include <iostream>
#include <memory>

namespace {

// An empty address means that --to was not given, or was given as nothing; run treats the two
// alike and falls back to the configured database.
struct PushArguments {
    std::string drive;
    std::string to;
};

// Settles where to push, reads the list of local scans, and only then opens the server, so a bad
// argument or an unreadable local database ends the command before the server is contacted.
int run(const PushArguments& given) {
    std::string to = given.to;
    if (to.empty()) {
        const std::string chosen = scan_database_path();
        // The configured database serves as the target only when it is a server. When it is a
        // plain file, the address stays empty and the usage message below follows.
        if (sql::is_server_address(chosen)) {
            to = chosen;
        }
    }
    // The second test catches a --to that names something other than a server, such as a file
    // path, which the fallback above never looked at.
    if (to.empty() || !sql::is_server_address(to)) {
        // The address itself is not repeated: it may hold a password.
        std::cerr << "brimscan push: give the PostgreSQL database to push to with --to "
                     "postgresql://HOST/DBNAME (or set BRIMVIEW_DB to it)\n";
        return exit_status::usage;
    }
    std::string error;
    const std::optional<char> letter = parse_local_drive_argument(given.drive, error);
    if (!letter) {
        std::cerr << "brimscan push: " << error << '\n';
        return local_drive_failure_status(given.drive);
    }
    // The source is the local path and not scan_database_path(), which may be the very server
    // address chosen as the target above.
    std::unique_ptr<ScanDatabase> from =
        ScanDatabase::open_for_reading(local_scan_database_path(), error);
    if (!from) {
        std::cerr << "brimscan push: " << terminal_safe(error) << '\n';
        return database_failure_status(local_scan_database_path());
    }
    std::vector<ScanSummary> scans = complete_scans(*from, *letter, error);
    // An empty list alone is no failure, as the drive may have no scans; the error text is what
    // tells the two apart.
    if (!error.empty()) {
        std::cerr << "brimscan push: " << terminal_safe(error) << '\n';
        return exit_status::io_error;
    }
    // The drive's root only, oldest first: the server's history then keeps the newest.
    const std::string root = drive_root(*letter).value_or("");
    // A letter can have stood for another root when an older scan was made, so the root is
    // compared as well. A letter without a root compares as an empty string, which drops every
    // scan that has one.
    std::erase_if(scans, [&](const ScanSummary& scan) { return scan.root != root; });
    // Relies on complete_scans listing the newest first. Scans 9, 7 and 4 in that order are pushed
    // as 4, 7 and 9.
    std::reverse(scans.begin(), scans.end());
    std::unique_ptr<ScanDatabase> server = ScanDatabase::open_for_writing(to, error);
    if (!server) {
        std::cerr << "brimscan push: " << terminal_safe(error) << '\n';
        return exit_status::io_error;
    }
    // Stops at the first failure, because going on would put newer scans on the server ahead of
    // the one that failed. Those already pushed stay there, and the next run reports them as
    // present. With no scans left the loop prints nothing and the command still succeeds.
    for (const ScanSummary& scan : scans) {
        int64_t id = 0;
        const std::optional<PushOutcome> outcome =
            push_scan(*from, scan, *server, scans_kept_per_drive(), id, error);
        if (!outcome) {
            std::cerr << "brimscan push: scan " << scan.id << ": " << terminal_safe(error) << '\n';
            return exit_status::io_error;
        }
        // The id printed last is the server's number for the scan, which differs from the local
        // one as each database counts for itself. The place is printed from the server's path and
        // not from the address given, which may hold a password.
        if (*outcome == PushOutcome::pushed) {
            std::cout << "scan " << scan.id << ": pushed to " << terminal_safe(server->path())
                      << " as scan " << id << '\n';
        } else {
            std::cout << "scan " << scan.id << ": on " << terminal_safe(server->path())
                      << " already\n";
        }
    }
    return exit_status::done;
}

CommandRun define(CLI::App& app) {
    auto given = std::make_shared<PushArguments>();
    add_text(app, "--to", given->to, "ADDRESS",
             "the PostgreSQL database (by default BRIMVIEW_DB when it names one)");
    add_drive_argument(app, given->drive);
    return [given] { return run(*given); };
}

} // namespace

extern const CliCommand push_cli{
    "push", "copy a drive's scans from this machine's scan database to a PostgreSQL one",
    "Copies the complete scans of the drive kept in this machine's scan database (the file\n"
    "that BRIMVIEW_DB names, or scans.sqlite in $XDG_DATA_HOME/brimview) to the PostgreSQL\n"
    "database ADDRESS (postgresql://HOST[:PORT]/DBNAME, or libpq's key=value pairs), or to\n"
    "BRIMVIEW_DB when that names one: for machines that scan offline and upload later.\n"
    "The oldest goes first; each scan is copied once, in one transaction, so that a push that\n"
    "is stopped leaves no part of a scan behind and the next push goes on where it stopped.\n"
    "Writes one line per scan: \"scan ID: pushed to HOST/PORT/DBNAME as scan ID\", or \"...\n"
    "already\" for a scan pushed before. The password, if any, comes from the address,\n"
    "~/.pgpass, PGPASSFILE or the service file, and is never shown.\n"
    "DRIVE and DIRECTORY are taken as by \"brimscan scan\".\n",
    define};

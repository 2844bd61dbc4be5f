// brimscan push X [--to ADDRESS]: copies the drive's complete scans from this machine's scan
// database to a PostgreSQL one, each once.
#include "cli/cli_command.h"
#include "cli/drive_argument.h"
#include "cli/terminal_text.h"
#include "db/scan_push.h"
#include "db/shown_name.h"
#include "platform/drives.h"

#include <algorithm>
#include <iostream>

namespace {

int run(const std::vector<std::string>& given) {
    std::vector<std::string> args;
    std::string to;
    for (size_t i = 0; i < given.size(); ++i) {
        if (given[i] == "--to" && i + 1 < given.size()) {
            to = given[++i];
        } else if (given[i].starts_with("--to=")) {
            to = given[i].substr(5);
        } else if (given[i] == "--to" || (given[i].starts_with("--") && given[i] != "--")) {
            std::cerr << "brimscan push: "
                      << (given[i] == "--to" ? "--to needs an address"
                                             : "unknown option " + terminal_safe(given[i]))
                      << " (see brimscan push --help)\n";
            return usage_exit_code;
        } else {
            args.push_back(given[i]);
        }
    }
    if (args.size() != 1) {
        std::cerr << "brimscan push: give one drive letter or directory (see brimscan push "
                     "--help)\n";
        return usage_exit_code;
    }
    if (to.empty()) {
        const std::string chosen = scan_database_path();
        if (sql::is_server_address(chosen)) {
            to = chosen;
        }
    }
    if (to.empty() || !sql::is_server_address(to)) {
        // The address itself is not repeated: it may hold a password.
        std::cerr << "brimscan push: give the PostgreSQL database to push to with --to "
                     "postgresql://HOST/DBNAME (or set BRIMVIEW_DB to it)\n";
        return usage_exit_code;
    }
    std::string error;
    const std::optional<char> letter = parse_drive_argument(args[0], error);
    if (!letter) {
        std::cerr << "brimscan push: " << error << '\n';
        return usage_exit_code;
    }
    std::unique_ptr<ScanDatabase> from =
        ScanDatabase::open_for_reading(local_scan_database_path(), error);
    if (!from) {
        std::cerr << "brimscan push: " << terminal_safe(error) << '\n';
        return scan_failure_exit_code;
    }
    std::vector<ScanSummary> scans = complete_scans(*from, *letter, error);
    if (!error.empty()) {
        std::cerr << "brimscan push: " << terminal_safe(error) << '\n';
        return scan_failure_exit_code;
    }
    // The drive's root only, oldest first: the server's history then keeps the newest.
    const std::string root = drive_root(*letter).value_or("");
    std::erase_if(scans, [&](const ScanSummary& scan) { return scan.root != root; });
    std::reverse(scans.begin(), scans.end());
    std::unique_ptr<ScanDatabase> server = ScanDatabase::open_for_writing(to, error);
    if (!server) {
        std::cerr << "brimscan push: " << terminal_safe(error) << '\n';
        return scan_failure_exit_code;
    }
    for (const ScanSummary& scan : scans) {
        int64_t id = 0;
        const std::optional<PushOutcome> outcome =
            push_scan(*from, scan, *server, scans_kept_per_drive(), id, error);
        if (!outcome) {
            std::cerr << "brimscan push: scan " << scan.id << ": " << terminal_safe(error) << '\n';
            return scan_failure_exit_code;
        }
        if (*outcome == PushOutcome::pushed) {
            std::cout << "scan " << scan.id << ": pushed to " << terminal_safe(server->path())
                      << " as scan " << id << '\n';
        } else {
            std::cout << "scan " << scan.id << ": on " << terminal_safe(server->path())
                      << " already\n";
        }
    }
    return 0;
}

} // namespace

extern const CliCommand push_cli{
    "push", "copy a drive's scans from this machine's scan database to a PostgreSQL one",
    "Usage: brimscan push DRIVE|DIRECTORY [--to ADDRESS]\n"
    "\n"
    "Copies the complete scans of the drive kept in this machine's scan database (the file\n"
    "that BRIMVIEW_DB names, or scans.sqlite in $XDG_DATA_HOME/brimview) to the PostgreSQL\n"
    "database ADDRESS (postgresql://HOST[:PORT]/DBNAME, or libpq's key=value pairs), or to\n"
    "BRIMVIEW_DB when that names one: for machines that scan offline and upload later.\n"
    "The oldest goes first; each scan is copied once, in one transaction, so that a push that\n"
    "is stopped leaves no part of a scan behind and the next push goes on where it stopped.\n"
    "Writes one line per scan: \"scan ID: pushed to HOST/PORT/DBNAME as scan ID\", or \"...\n"
    "already\" for a scan pushed before. The password, if any, comes from the address,\n"
    "~/.pgpass, PGPASSFILE or the service file, and is never shown.\n"
    "DRIVE and DIRECTORY are taken as by \"brimscan scan\".\n"
    "\n"
    "Exit status: 0 when every scan is on the server, 1 when a database cannot be read or\n"
    "written (what was pushed before stays), 2 for a wrong command line.\n",
    run};

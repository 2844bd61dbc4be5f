// brimscan scans X: the complete scans of a drive that the scan database keeps.
#include "cli/command_line.h"
#include "cli/database_scan.h"
#include "cli/drive_argument.h"
#include "cli/exit_status.h"
#include "cli/terminal_text.h"
#include "db/shown_name.h"
#include "platform/drives.h"
#include "scan/live_watch.h"
#include "scan/recorded_scan_source.h"

#include <iostream>
#include <memory>

namespace {

struct ScansArguments {
    std::string drive;
    SizeUnits units = SizeUnits::bytes;
};

int run(const ScansArguments& given) {
    const SizeUnits units = given.units;
    std::string error;
    const std::optional<char> letter = parse_drive_argument(given.drive, error);
    if (!letter) {
        std::cerr << "brimscan scans: " << error << '\n';
        return exit_status::not_found;
    }
    std::unique_ptr<ScanDatabase> database =
        ScanDatabase::open_for_reading(scan_database_path(), error);
    if (!database) {
        std::cerr << "brimscan scans: " << error << '\n';
        return database_failure_status(scan_database_path());
    }
    // A drive is its root: scans of another directory under the same letter are another
    // drive's.
    const std::vector<ScanSummary> scans = drive_scans(*database, *letter, error);
    if (!error.empty()) {
        std::cerr << "brimscan scans: " << error << '\n';
        return exit_status::io_error;
    }
    // A watcher here keeps the newest scan of the root up to date while it runs; another
    // machine's drive is watched, if at all, there.
    const std::optional<std::string> root = drive_root(*letter);
    bool live = !scans.empty() && root && root_is_watched(*root);
    for (const ScanSummary& scan : scans) {
        std::cout << scan.id << '\t' << utc_time_text(scan.finished_ns) << '\t' << scan.directories
                  << '\t' << scan.files << '\t';
        if (units == SizeUnits::bytes) {
            std::cout << scan.apparent_bytes << '\t' << scan.disk_bytes;
        } else {
            std::cout << size_text(scan.apparent_bytes, units) << '\t'
                      << size_text(scan.disk_bytes, units);
        }
        std::cout << '\t' << terminal_safe(shown_name(scan.root)) << '\t'
                  << terminal_safe(scan.host);
        // The live scan changes no more once its watcher is gone: it is the last snapshot.
        if (live) {
            std::cout << "\tlive";
        } else if (scan.live != ScanLife::made) {
            std::cout << "\tsnapshot";
        }
        std::cout << '\n';
        live = false;
    }
    return exit_status::done;
}

CommandRun define(CLI::App& app) {
    auto given = std::make_shared<ScansArguments>();
    add_size_units(app, given->units);
    add_drive_argument(app, given->drive);
    return [given] { return run(*given); };
}

} // namespace

extern const CliCommand scans_cli{
    "scans", "list the scans of a drive kept in the scan database",
    "Writes one line per complete scan of the drive that the scan database keeps, newest\n"
    "first, tab-separated: the scan's id, the time it ended (UTC), its directories, its files,\n"
    "its apparent bytes (the sizes of the files), its bytes on disk, its root and the host\n"
    "it describes (empty for a scan recorded before scans kept their host: this machine as\n"
    "it was then). Only the scans of the drive's root are listed. While \"brimscan watch\"\n"
    "keeps the drive up to date, the newest line ends with one field more, \"live\"; a\n"
    "snapshot of a watched drive (kept as watching started or ended, and once a day) ends\n"
    "with \"snapshot\". The\n"
    "database is BRIMVIEW_DB, or scans.sqlite in $XDG_DATA_HOME/brimview\n"
    "(~/.local/share/brimview).\n"
    "DRIVE and DIRECTORY are taken as by \"brimscan scan\"; HOST:/PATH (\"web01:/srv\") lists\n"
    "the scans of another machine's drive, those of that host and root. Any two of these\n"
    "scans of the same root can be compared with \"brimscan diff --since ID\". The list is\n"
    "empty when the drive has no scan.\n",
    define};

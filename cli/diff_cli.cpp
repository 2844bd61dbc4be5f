// brimscan diff X: what grew and what shrank on a drive between two of its scans.
#include "cli/command_line.h"
#include "cli/database_scan.h"
#include "cli/diff_report.h"
#include "cli/drive_argument.h"
#include "cli/exit_status.h"
#include "db/shown_name.h"
#include "platform/drives.h"
#include "scan/recorded_scan_source.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <limits>
#include <memory>
#include <sys/stat.h>

namespace {

// "2026-12-18", "2026-12-18T20:21", "2026-12-18 20:21:36" and the like, with or without a
// final "Z", as a UTC time in nanoseconds since 1970.
std::optional<int64_t> parse_utc_time(const std::string& text) {
    struct tm parts {};
    int used = 0;
    // %n stores how many characters were read and is not counted in the result. Ten of them means
    // the full form: "2026-1-5" gives three numbers too, but in 8 characters, and is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                    &used) != 3 ||
        used != 10) {
        return std::nullopt;
    }
    // The ten characters matched above make this substr valid; for a bare date it is empty and the
    // time stays 00:00:00.
    std::string rest = text.substr(10);
    if (rest.ends_with('Z')) {
        rest.pop_back();
    }
    if (!rest.empty()) {
        int more = 0;
        if ((rest[0] != 'T' && rest[0] != ' ') ||
            std::sscanf(rest.c_str() + 1, "%2d:%2d%n", &parts.tm_hour, &parts.tm_min, &more) != 2) {
            return std::nullopt;
        }
        int seconds_used = 0;
        // more counts from after the separator: for "T20:21" it is 5, and 1 + 5 is the whole size,
        // so there are no seconds. "T20:21:36" has 9 characters, of which ":36" takes 3, and 1 + 5
        // + 3 must come to exactly 9, so trailing text is refused.
        if (rest.size() > static_cast<size_t>(1 + more) &&
            (std::sscanf(rest.c_str() + 1 + more, ":%2d%n", &parts.tm_sec, &seconds_used) != 1 ||
             rest.size() != static_cast<size_t>(1 + more + seconds_used))) {
            return std::nullopt;
        }
    }
    // Months are still 1 to 12 here, so this must come before the shift below. Second 60 is let
    // through as a leap second, which timegm carries into the next minute.
    if (parts.tm_mon < 1 || parts.tm_mon > 12 || parts.tm_mday < 1 || parts.tm_mday > 31 ||
        parts.tm_hour > 23 || parts.tm_min > 59 || parts.tm_sec > 60) {
        return std::nullopt;
    }
    // struct tm counts years from 1900 and months from 0: December 2026 is 126 and 11.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    // timegm takes the parts as UTC, where mktime would apply the machine's time zone.
    const time_t seconds = timegm(&parts);
    // Past 2262 nanoseconds no longer fit: such a date is after every scan.
    constexpr int64_t last_second = std::numeric_limits<int64_t>::max() / 1'000'000'000;
    return seconds > last_second ? std::numeric_limits<int64_t>::max()
                                 : static_cast<int64_t>(seconds) * 1'000'000'000;
}

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Hands code back so that run can report and return in one statement. The message may hold command
// line text and paths, hence terminal_safe.
int fail(const std::string& message, int code) {
    std::cerr << "brimscan diff: " << terminal_safe(message) << '\n';
    return code;
}

// The initial values are what a command line without the options gets.
struct DiffArguments {
    std::string drive;
    std::optional<std::string> since;
    int64_t top = 20;
    std::string format = "text";
    bool disk_usage = false;
    SizeUnits units = SizeUnits::bytes;
};

// Checks the options first, then the drive, the database and its scans, stopping at the first
// failure, and writes to standard output only once the comparison has succeeded.
int run(const DiffArguments& given) {
    const SizeUnits units = given.units;
    const std::optional<std::string>& since_text = given.since;
    std::optional<int64_t> since_id;
    std::optional<int64_t> since_time;
    if (since_text) {
        // An id is tried first, so "2026" is scan 2026 and not a year; "2026-12-18" is no id,
        // since parse_scan_id refuses text after the digits.
        since_id = parse_scan_id(*since_text);
        since_time = since_id ? std::nullopt : parse_utc_time(*since_text);
        if (!since_id && !since_time) {
            return fail("--since: '" + *since_text +
                            "' is not a scan id (see brimscan scans) nor a UTC date such as "
                            "2026-12-18 or 2026-12-18T20:30",
                        exit_status::usage);
        }
    }
    // define sets 0 as the least value of --top, so the cast does not wrap a negative number.
    // add_choice likewise leaves json as the only other format below.
    const auto top = static_cast<size_t>(given.top);
    const DiffFormat format = given.format == "text"  ? DiffFormat::text
                              : given.format == "csv" ? DiffFormat::csv
                                                      : DiffFormat::json;
    const Measure measure = given.disk_usage ? Measure::disk : Measure::apparent;
    std::string error;
    const std::optional<char> letter = parse_drive_argument(given.drive, error);
    if (!letter) {
        return fail(error, exit_status::not_found);
    }
    const std::optional<std::string> root = drive_root(*letter);
    const std::string drive = root ? drive_argument_name(*letter) + " (" + shown_name(*root) + ")"
                                   : drive_argument_name(*letter);

    const std::string path = scan_database_path();
    struct stat st {};
    // A database file that does not exist is reported like a drive without scans, with the advice
    // to make one. A server address is no file to stat, and other stat errors are left to
    // open_for_reading.
    if (!sql::is_server_address(path) && stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        return fail(drive + " has no complete scan in " + path + " (brimscan scan makes one)",
                    exit_status::not_found);
    }
    std::unique_ptr<ScanDatabase> database = ScanDatabase::open_for_reading(path, error);
    if (!database) {
        return fail(error, database_failure_status(path));
    }
    // The drive's scans are those of its letter with the root it has now: a directory scanned
    // as C: is another drive than the C: of an earlier run.
    std::vector<ScanSummary> scans = drive_scans(*database, *letter, error);
    if (!error.empty()) {
        return fail(error, exit_status::io_error);
    }
    if (scans.empty()) {
        return fail(drive + " has no complete scan in " + database->path() +
                        " (brimscan scan makes one)",
                    exit_status::not_found);
    }
    const ScanSummary& newer = scans.front();
    int64_t older = 0;
    if (since_id) {
        // Only the newest itself is caught here; an id that is not among the drive's scans goes on
        // to compare_scans, and its failure is sorted out after that.
        if (*since_id == newer.id) {
            return fail("scan " + std::to_string(newer.id) + " is the newest scan of " + drive +
                            ": there is nothing newer to compare it with",
                        exit_status::not_found);
        }
        older = *since_id;
    } else if (since_time) {
        // The list is newest first, so the first match is the latest scan that ended in time;
        // starting at the second keeps the newest from being compared with itself. A bare date
        // means its midnight: with scans ended on 20, 18 (at 20:21) and 10 December, --since
        // 2026-12-18 picks that of the 10th.
        const auto before = std::find_if(scans.begin() + 1, scans.end(), [&](const ScanSummary& s) {
            return s.finished_ns <= *since_time;
        });
        if (before == scans.end()) {
            return fail("no earlier scan of " + drive + " ended by " + *since_text +
                            " UTC (the oldest kept ended " +
                            utc_time_text(scans.back().finished_ns) + ")",
                        exit_status::not_found);
        }
        older = before->id;
    } else if (scans.size() < 2) {
        return fail(drive + " has one complete scan (" + utc_time_text(newer.finished_ns) +
                        ") and no earlier one to compare it with: scan it again later to see "
                        "what changed",
                    exit_status::not_found);
    } else {
        older = scans[1].id;
    }
    std::optional<ScanComparison> comparison =
        compare_scans(*database, older, newer.id, measure, error);
    if (!comparison) {
        // A scan that is not one of the drive's is not found among them; one that is, and
        // cannot be compared, could not be read.
        const bool of_the_drive = std::any_of(scans.begin(), scans.end(),
                                              [&](const ScanSummary& s) { return s.id == older; });
        return fail(error, of_the_drive ? exit_status::io_error : exit_status::not_found);
    }
    // Uses all the scans that drive_scans returned, not just the two compared. disk_free takes the
    // drive as a number that starts at 1 for A, so C is 3.
    const std::optional<GrowthRate> rate =
        growth_rate(scans, disk_free(*letter - 'A' + 1), now_ns());
    write_growth_report(*comparison, rate, format, top, std::cout, units);
    return exit_status::done;
}

CommandRun define(CLI::App& app) {
    // Shared, because the options refer to these fields while the command line is parsed and the
    // returned function reads them after define has ended; its copy of the pointer keeps them
    // alive.
    auto given = std::make_shared<DiffArguments>();
    add_text(app, "--since", given->since, "SCAN|DATE",
             "compare with scan SCAN, or with the newest scan that ended by the UTC DATE");
    add_number(app, "--top", given->top, 0, "list the N largest changes (0: every one)");
    add_choice(app, "--format", given->format, {"text", "csv", "json"}, "the form of the output");
    app.add_flag("--disk-usage", given->disk_usage,
                 "rank and show bytes on disk instead of the files' sizes");
    add_size_units(app, given->units);
    add_drive_argument(app, given->drive);
    return [given] { return run(*given); };
}

} // namespace

// extern is needed because a const at namespace scope is otherwise visible in this file only.
extern const CliCommand diff_cli{
    "diff", "show what grew and what shrank on a drive between two scans",
    "Compares the drive's newest complete scan in the scan database with an earlier one,\n"
    "directory by directory, and lists the directories that changed, largest change first:\n"
    "the signed change of everything below each (\"+1,234,567\", \"-89,000\"), the change of\n"
    "its own files, and whether it is new or removed. A directory only in the newer scan is\n"
    "new and all it holds is growth; one only in the older is removed and all it held is\n"
    "shrinkage. Directories are matched by their path from the root, so a renamed directory\n"
    "shows as one removed and one new. Scans of another drive, or of another directory\n"
    "scanned as the same letter, are never compared.\n"
    "\n"
    "--since SCAN compares with scan SCAN (an id of \"brimscan scans\"), --since DATE with the\n"
    "newest scan that ended by DATE, a UTC time as brimscan scans shows them (2026-12-18,\n"
    "2026-12-18T20:30, 2026-12-18T20:30:00Z); by default, the scan before the newest.\n"
    "--top N lists the N largest changes (20 by default; 0 lists every one).\n"
    "--disk-usage ranks and shows bytes on disk instead of the files' sizes.\n"
    "--format csv writes every figure's change (path, status, cum_apparent, cum_disk,\n"
    "cum_files, cum_dirs, own_apparent, own_disk, files, subdirs), json the same in one\n"
    "object with the two scans.\n"
    "With three or more scans of the drive, the text also gives its growth a day over them\n"
    "(a least-squares fit) and, when it grows on disk, the date at which its free space\n"
    "would be gone at that rate: an estimate.\n"
    "--human and --si change the text only: csv and json always give plain integers.\n",
    define};

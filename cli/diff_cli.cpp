// brimscan diff X: what grew and what shrank on a drive between two of its scans.
#include "cli/cli_command.h"
#include "cli/database_scan.h"
#include "cli/diff_report.h"
#include "cli/drive_argument.h"
#include "cli/size_units_option.h"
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
#include <sys/stat.h>

namespace {

// "2026-12-18", "2026-12-18T20:21", "2026-12-18 20:21:36" and the like, with or without a
// final "Z", as a UTC time in nanoseconds since 1970.
std::optional<int64_t> parse_utc_time(const std::string& text) {
    struct tm parts {};
    int used = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                    &used) != 3 ||
        used != 10) {
        return std::nullopt;
    }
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
        if (rest.size() > static_cast<size_t>(1 + more) &&
            (std::sscanf(rest.c_str() + 1 + more, ":%2d%n", &parts.tm_sec, &seconds_used) != 1 ||
             rest.size() != static_cast<size_t>(1 + more + seconds_used))) {
            return std::nullopt;
        }
    }
    if (parts.tm_mon < 1 || parts.tm_mon > 12 || parts.tm_mday < 1 || parts.tm_mday > 31 ||
        parts.tm_hour > 23 || parts.tm_min > 59 || parts.tm_sec > 60) {
        return std::nullopt;
    }
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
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

int fail(const std::string& message, int code) {
    std::cerr << "brimscan diff: " << terminal_safe(message) << '\n';
    return code;
}

int run(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    const SizeUnits units = take_size_units(args);
    std::optional<std::string> since_text;
    std::optional<std::string> top_text;
    std::optional<std::string> format_text;
    if (!take_option(args, "--since", since_text)) {
        return fail("--since takes a scan id (see brimscan scans) or a date", usage_exit_code);
    }
    std::optional<int64_t> since_id;
    std::optional<int64_t> since_time;
    if (since_text) {
        since_id = parse_scan_id(*since_text);
        since_time = since_id ? std::nullopt : parse_utc_time(*since_text);
        if (!since_id && !since_time) {
            return fail("--since takes a scan id (see brimscan scans) or a UTC date such as "
                        "2026-12-18 or 2026-12-18T20:30",
                        usage_exit_code);
        }
    }
    size_t top = 20;
    if (!take_option(args, "--top", top_text)) {
        return fail("--top takes a number (0: every directory)", usage_exit_code);
    }
    if (top_text) {
        char* end = nullptr;
        const long long number = std::strtoll(top_text->c_str(), &end, 10);
        if (top_text->empty() || *end != '\0' || number < 0) {
            return fail("--top takes a number (0: every directory)", usage_exit_code);
        }
        top = static_cast<size_t>(number);
    }
    if (!take_option(args, "--format", format_text) ||
        (format_text && *format_text != "text" && *format_text != "csv" &&
         *format_text != "json")) {
        return fail("--format takes text, csv or json", usage_exit_code);
    }
    const DiffFormat format = !format_text || *format_text == "text" ? DiffFormat::text
                              : *format_text == "csv"                ? DiffFormat::csv
                                                                     : DiffFormat::json;
    Measure measure = Measure::apparent;
    if (const auto flag = std::find(args.begin(), args.end(), "--disk-usage"); flag != args.end()) {
        measure = Measure::disk;
        args.erase(flag);
    }
    if (args.size() != 1) {
        return fail("give one drive letter or directory (see brimscan diff --help)",
                    usage_exit_code);
    }
    std::string error;
    const std::optional<char> letter = parse_drive_argument(args[0], error);
    if (!letter) {
        return fail(error, usage_exit_code);
    }
    const std::optional<std::string> root = drive_root(*letter);
    const std::string drive = root ? drive_argument_name(*letter) + " (" + shown_name(*root) + ")"
                                   : drive_argument_name(*letter);

    const std::string path = scan_database_path();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        return fail(drive + " has no complete scan in " + path + " (brimscan scan makes one)",
                    scan_failure_exit_code);
    }
    std::unique_ptr<ScanDatabase> database = ScanDatabase::open_for_reading(path, error);
    if (!database) {
        return fail(error, scan_failure_exit_code);
    }
    // The drive's scans are those of its letter with the root it has now: a directory scanned
    // as C: is another drive than the C: of an earlier run.
    std::vector<ScanSummary> scans = drive_scans(*database, *letter, error);
    if (!error.empty()) {
        return fail(error, scan_failure_exit_code);
    }
    if (scans.empty()) {
        return fail(drive + " has no complete scan in " + database->path() +
                        " (brimscan scan makes one)",
                    scan_failure_exit_code);
    }
    const ScanSummary& newer = scans.front();
    int64_t older = 0;
    if (since_id) {
        if (*since_id == newer.id) {
            return fail("scan " + std::to_string(newer.id) + " is the newest scan of " + drive +
                            ": there is nothing newer to compare it with",
                        scan_failure_exit_code);
        }
        older = *since_id;
    } else if (since_time) {
        const auto before = std::find_if(scans.begin() + 1, scans.end(), [&](const ScanSummary& s) {
            return s.finished_ns <= *since_time;
        });
        if (before == scans.end()) {
            return fail("no earlier scan of " + drive + " ended by " + *since_text +
                            " UTC (the oldest kept ended " +
                            utc_time_text(scans.back().finished_ns) + ")",
                        scan_failure_exit_code);
        }
        older = before->id;
    } else if (scans.size() < 2) {
        return fail(drive + " has one complete scan (" + utc_time_text(newer.finished_ns) +
                        ") and no earlier one to compare it with: scan it again later to see "
                        "what changed",
                    scan_failure_exit_code);
    } else {
        older = scans[1].id;
    }
    std::optional<ScanComparison> comparison =
        compare_scans(*database, older, newer.id, measure, error);
    if (!comparison) {
        return fail(error, scan_failure_exit_code);
    }
    const std::optional<GrowthRate> rate =
        growth_rate(scans, disk_free(*letter - 'A' + 1), now_ns());
    write_growth_report(*comparison, rate, format, top, std::cout, units);
    return 0;
}

} // namespace

extern const CliCommand diff_cli{
    "diff", "show what grew and what shrank on a drive between two scans",
    "Usage: brimscan diff [--since SCAN|DATE] [--top N] [--format text|csv|json]\n"
    "                     [--disk-usage] [--human|--si] DRIVE|DIRECTORY\n"
    "\n"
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
    "\n" BRIMSCAN_SIZE_UNITS_USAGE "(In the text only: csv and json always give plain integers.)\n"
    "\n"
    "Exit status: 0 after the list (which says so when nothing changed), 1 when there is no\n"
    "earlier scan to compare with or the database cannot be read, 2 for a wrong command line.\n",
    run};

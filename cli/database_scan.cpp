/*
 * Finds the one complete scan that a command is to read, and keeps the opened database with it.
 * open_database_scan opens the database, looks up the scan by id or takes the drive's newest, and
 * tells a failed read from a scan that is not there. When the opening itself fails,
 * database_failure_status looks at the path again to choose the exit status. The other functions
 * check or format single values and share no state.
 */
#include "cli/database_scan.h"

#include "cli/drive_argument.h"
#include "cli/exit_status.h"
#include "db/sql_connection.h"
#include "platform/drives.h"
#include "scan/recorded_scan_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

std::optional<DatabaseScan> open_database_scan(char drive, std::optional<int64_t> id,
                                               std::string& error, int* status) {
    int ignored = 0;
    int& failure = status != nullptr ? *status : ignored;
    DatabaseScan found;
    found.database = ScanDatabase::open_for_reading(scan_database_path(), error);
    if (!found.database) {
        failure = database_failure_status(scan_database_path());
        return std::nullopt;
    }
    // Stands for a failure of the reads below, until an empty result changes it to not_found. A
    // successful return leaves io_error here, so status means something only when nothing is
    // returned.
    failure = exit_status::io_error;
    // Newest first: the one asked for, or the drive's scans of its present root (a directory
    // scanned as C: in another run is another drive).
    std::vector<ScanSummary> scans;
    if (id) {
        std::optional<ScanSummary> scan = complete_scan(*found.database, *id, error);
        // Another host's drive is its host and root, whatever letter its scans were recorded
        // under.
        const std::optional<OtherHostDrive> other = other_host_drive(drive);
        if (scan && (other ? scan->host == other->host && scan->root == other->root
                           : scan->drive == drive)) {
            scans.push_back(std::move(*scan));
        }
    } else {
        scans = drive_scans(*found.database, drive, error);
    }
    // Checked before the empty list, so that a failed read is not reported as a missing scan.
    if (!error.empty()) {
        return std::nullopt;
    }
    if (scans.empty()) {
        failure = exit_status::not_found;
        error =
            id ? drive_argument_name(drive) + " has no complete scan " + std::to_string(*id) +
                     " in " + found.database->path()
               : drive_argument_name(drive) + " has no complete scan in " + found.database->path();
        return std::nullopt;
    }
    found.scan = std::move(scans.front());
    return found;
}

int database_failure_status(const std::string& path) {
    if (sql::is_server_address(path)) {
        return exit_status::io_error; // a server that cannot be reached or refuses
    }
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        return exit_status::io_error;
    }
    return errno == ENOENT || errno == ENOTDIR ? exit_status::not_found
           : errno == EACCES                   ? exit_status::permission_denied
                                               : exit_status::io_error;
}

bool is_host_name(const std::string& text) {
    return !text.empty() && text.size() <= 255 &&
           std::none_of(text.begin(), text.end(), [](char c) {
               // As a signed char, a UTF-8 byte such as 0xc3 would be negative and count as below
               // the space.
               const auto byte = static_cast<unsigned char>(c);
               return byte <= ' ' || byte == 0x7f;
           });
}

std::optional<int64_t> parse_scan_id(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    // "12x" stops at the x and is refused; a number too large for long long sets errno, which is
    // why it is cleared first.
    if (text.empty() || *end != '\0' || errno != 0 || number < 1) {
        return std::nullopt;
    }
    return number;
}

std::string utc_time_text(int64_t ns) {
    const time_t seconds = static_cast<time_t>(ns / 1'000'000'000);
    struct tm parts {};
    gmtime_r(&seconds, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

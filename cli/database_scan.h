#pragma once

#include "cli/terminal_text.h"
#include "db/scan_database.h"
#include "db/scan_reader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// A scan in the scan database that a brimscan command reads, with the database it is in.
struct DatabaseScan {
    std::unique_ptr<ScanDatabase> database;
    ScanSummary scan;
};

/// Opens the scan database (scan_database_path()) and finds the drive's newest complete scan,
/// or the complete scan with the given id, which must be of that drive. On failure returns
/// nothing and sets error to a message for standard error.
/// status, when given, gets the exit status of the failure: exit_status::not_found when the
/// database or the scan is not there, else that of database_failure_status.
std::optional<DatabaseScan> open_database_scan(char drive, std::optional<int64_t> id,
                                               std::string& error, int* status = nullptr);

/// The exit status of a scan database at path that cannot be opened: exit_status::not_found
/// when there is no such file, permission_denied when the system refuses to look at it,
/// io_error otherwise (damaged, another program's, refused as not the user's own).
int database_failure_status(const std::string& path);

/// Whether text may name a host on the command line: 1 to 255 bytes, none of them a space or
/// a control character (brimscan scans writes it between tabs, one scan a line).
bool is_host_name(const std::string& text);

/// A scan id as the command line gives it: a whole number from 1 up.
std::optional<int64_t> parse_scan_id(const std::string& text);

/// Nanoseconds since 1970 as the UTC time "2026-12-18T20:21:36Z".
std::string utc_time_text(int64_t ns);

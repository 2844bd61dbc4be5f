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
std::optional<DatabaseScan> open_database_scan(char drive, std::optional<int64_t> id,
                                               std::string& error);

/// Takes "NAME VALUE" or "NAME=VALUE" out of args into value. Returns false when the option is
/// given without a value; true otherwise, with value untouched when it is not given.
bool take_option(std::vector<std::string>& args, const std::string& name,
                 std::optional<std::string>& value);

/// Whether text may name a host on the command line: 1 to 255 bytes, none of them a space or
/// a control character (brimscan scans writes it between tabs, one scan a line).
bool is_host_name(const std::string& text);

/// A scan id as the command line gives it: a whole number from 1 up.
std::optional<int64_t> parse_scan_id(const std::string& text);

/// Nanoseconds since 1970 as the UTC time "2026-12-18T20:21:36Z".
std::string utc_time_text(int64_t ns);

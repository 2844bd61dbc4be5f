#pragma once

#include "db/scan_database.h"
#include "db/scan_reader.h"

#include <ostream>
#include <string>

enum class ExportFormat { csv, json };

/// The version of the JSON export's form, its first key ("format_version"): raised when a key
/// changes its meaning or goes away, not when one is added.
constexpr int export_json_format_version = 1;

/// Writes every directory of a complete scan with its figures, in pre-order.
///
/// csv: a header line, then one line per directory: index, parent (−1 for the root), depth,
/// path, attr, own_apparent, own_disk, files, subdirs, cum_apparent, cum_disk, cum_dirs,
/// newest_mtime, unreadable, vanished, mount_point, excluded (the flags 0 or 1). A field holding a
/// comma, a quote or a line break is quoted, its quotes doubled.
///
/// json: one object, {"format_version": 1, "scan": {...}, "directories": [{...}, ...]}, one
/// directory per line, with
/// the same names as the csv columns and the flags as true or false; a directory whose path is
/// not UTF-8 has its exact bytes in hexadecimal as well, "native_path_hex".
///
/// Paths are the root's path, then the names below it joined with '/', in UTF-8 with U+FFFD
/// for each ill-formed part of a name. Returns false and sets error when the scan cannot be
/// read; what was written until then stays written, and never ends as a whole document: the
/// JSON object is left open, and CSV ends in a quoted field without its closing quote.
bool write_scan_export(ScanDatabase& database, const ScanSummary& scan, ExportFormat format,
                       std::ostream& out, std::string& error);

/// A field of a CSV line: as it is, or quoted with its quotes doubled when it holds a comma, a
/// quote or a line break.
std::string csv_field(const std::string& text);
/// A JSON string of UTF-8 text, quotes, backslashes and control characters escaped.
std::string json_string(const std::string& text);

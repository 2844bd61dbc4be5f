#pragma once

#include "db/scan_reader.h"
#include "db/sql_connection.h"

#include <string>
#include <string_view>

/// The one decoder of the directory table's rows: every query that reads directories of a scan
/// selects its columns from the one list here and turns each row into a ScannedDirectory here.

/// How much of a directory row a query selects.
enum class DirectoryColumns {
    /// Every column.
    all,
    /// The pre-order, the name and the figures that weigh a directory: what a comparison of two
    /// scans reads, a million rows at a time, without the columns it has no use for.
    figures,
};

/// "SELECT <the columns> FROM directory " followed by condition, which binds what it names
/// ("WHERE scan = ? ORDER BY idx").
std::string directory_row_query(DirectoryColumns columns, std::string_view condition);

/// The directory that the current row of a directory_row_query of the same columns holds.
/// native_name points into the statement's row and is valid until it steps or is reset; name
/// is left empty, for the caller that shows names to set from shown_name(native_name) and keep.
/// With DirectoryColumns::figures, depth, attr, newest_mtime and flags are 0.
ScannedDirectory directory_of_row(const sql::Statement& row,
                                  DirectoryColumns columns = DirectoryColumns::all);

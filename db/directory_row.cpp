/*
 * Keeps the SELECT list and the decoding of directory rows side by side, because values are read
 * by position: a change to the order of one needs the same change in the other.
 */
#include "db/directory_row.h"

namespace {

// The columns in the order directory_of_row reads them: the figures first, so that a query of
// the figures alone selects a leading part of the list.
constexpr std::string_view figure_columns = "idx, parent, name, own_apparent, own_disk, files, "
                                            "subdirs, cum_apparent, cum_disk, cum_dirs";
// Joined after the ten figure columns, so 0 to 9 mean the same with either choice and these are 10
// to 13.
constexpr std::string_view other_columns = "depth, attr, newest_mtime, flags";

} // namespace

std::string directory_row_query(DirectoryColumns columns, std::string_view condition) {
    std::string query = "SELECT " + std::string(figure_columns);
    if (columns == DirectoryColumns::all) {
        query += ", " + std::string(other_columns);
    }
    return query + " FROM directory " + std::string(condition);
}

ScannedDirectory directory_of_row(const sql::Statement& row, DirectoryColumns columns) {
    ScannedDirectory directory;
    directory.index = row.column_int64(0);
    directory.parent = row.column_int64(1);
    directory.native_name = row.column_bytes(2);
    directory.own_apparent = row.column_int64(3);
    directory.own_disk = row.column_int64(4);
    directory.files = row.column_int64(5);
    directory.subdirs = row.column_int64(6);
    directory.cum_apparent = row.column_int64(7);
    directory.cum_disk = row.column_int64(8);
    directory.cum_dirs = row.column_int64(9);
    // The row has no columns 10 to 13 when the query selected figures alone, so columns must be
    // the value given to directory_row_query.
    if (columns == DirectoryColumns::all) {
        directory.depth = static_cast<int>(row.column_int64(10));
        directory.attr = static_cast<uint8_t>(row.column_int64(11));
        directory.newest_mtime = row.column_int64(12);
        directory.flags = row.column_int64(13);
    }
    return directory;
}

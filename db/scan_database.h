#pragma once

#include "db/sql_connection.h"

#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// Where the scan database lives: BRIMVIEW_DB when set and not empty, otherwise
/// $XDG_DATA_HOME/brimview/scans.sqlite, with ~/.local/share when XDG_DATA_HOME is unset, empty
/// or not an absolute path. BRIMVIEW_DB may name a PostgreSQL database instead
/// (sql::is_server_address: postgresql://host/dbname, postgres://..., or key=value pairs);
/// such an address may hold a password, so it is shown only as sql::shown_database_name
/// gives it.
std::string scan_database_path();

/// This machine's own scan database file: BRIMVIEW_DB when it names a file, otherwise the
/// per-user place scan_database_path() gives without it (brimscan push reads it while
/// BRIMVIEW_DB names a server).
std::string local_scan_database_path();

/// The complete scans of each drive that the end of a scan keeps: BRIMVIEW_KEEP_SCANS when it
/// is a whole number from 1 up, otherwise 20.
int scans_kept_per_drive();

/// The schema version this program writes and reads (PRAGMA user_version; on a server, the
/// one row of the table schema_version).
constexpr int scan_schema_version = 4;

/// The steps from one schema version to the next: step i turns version i into version i + 1.
/// Each runs in a transaction of its own, which also sets the new version.
const std::vector<std::string_view>& scan_schema_migrations();

/// Applies the migration steps from the database's version up to target (at most
/// scan_schema_version), one transaction each. Throws sql::Failure. On a server each step is
/// the same with PostgreSQL's types (server_schema_sql), under a lock that lets one program
/// migrate at a time.
void migrate_scan_schema(sql::Connection& connection, int target);

/// A migration step for a PostgreSQL server: INTEGER as bigint, BLOB as bytea, the scan's
/// INTEGER PRIMARY KEY as a bigint identity column, no WITHOUT ROWID and no PRAGMA.
std::string server_schema_sql(std::string_view sqlite_sql);

/// True when the file at path is there but cannot be read as a scan database of this program:
/// damaged (garbage bytes, no schema version, a page that does not hold together: every page is
/// looked at), another program's SQLite database, or made by a newer version of this program;
/// reason then says which ("file is not a database"). False when it is missing, can be read, or
/// fails for a passing reason (a lock another program holds, the permissions, a full disk), which
/// setting it aside would not mend.
bool scan_database_cannot_be_read(const std::string& path, std::string& reason);

/// The name a database set aside gets: path + ".damaged-" + the local time as YYYYMMDD-HHMMSS
/// ("scans.sqlite.damaged-20261218-221500").
std::string set_aside_name(const std::string& path, time_t when);

/// Renames a database that cannot be read (scan_database_cannot_be_read) out of the way,
/// together with its -wal, -shm and -journal files, to set_aside_name(path, when) (with "-2",
/// "-3", ... added when that name is taken: nothing is ever replaced), so that the next scan
/// starts a new one. Nothing is deleted or written. Returns the new path; empty with error set
/// (naming the path and the reason) when the database can be read or cannot be renamed, in
/// which case everything stays where it was.
std::string set_scan_database_aside(const std::string& path, time_t when, std::string& error);

/// An open scan database: one connection, used from one thread at a time.
///
/// A database that cannot be used (garbage bytes, another program's SQLite database, a schema
/// newer than this program's, a file or directory the user may not write, a lock another
/// program holds longer than the busy timeout) gives a message naming its path and the reason,
/// and is never changed, deleted or overwritten.
class ScanDatabase {
  public:
    /// Opens the database to record scans, making it when missing: its directory (and any
    /// missing parent) 0700, refusing a directory that is a symbolic link; the file 0600.
    /// Before anything is written every page is looked at (PRAGMA quick_check), unless the file
    /// is exactly as this program left it after its last checked run (db/checked_state.h).
    /// Turns on WAL and brings an older schema up to date. Returns nullptr and sets error when
    /// the database cannot be used.
    static std::unique_ptr<ScanDatabase>
    open_for_writing(const std::string& path, std::string& error, int busy_timeout_ms = 5000);
    /// Opens an existing database to read its scans; never creates or migrates anything.
    /// Returns nullptr and sets error when it is missing or cannot be used.
    static std::unique_ptr<ScanDatabase>
    open_for_reading(const std::string& path, std::string& error, int busy_timeout_ms = 5000);

    sql::Connection& connection() { return connection_; }
    /// The name messages give.
    const std::string& path() const { return connection_.path(); }
    /// What to open to reach the same database again (may hold a password: never show it).
    const std::string& address() const { return connection_.address(); }
    /// True for a PostgreSQL server's database, which many hosts share.
    bool is_server() const { return connection_.is_server(); }
    /// On a server, the host whose scans this program takes as a drive's own (its scans of a
    /// drive letter, their history, the leftovers it removes): local_host_name(). Empty for a
    /// file, which holds one machine's scans.
    const std::string& host_scope() const { return host_scope_; }

    /// Opens the connection alone, without the checks: use open_for_writing or
    /// open_for_reading. Throws sql::Failure.
    /// file, when given, is the name SQLite opens (see sql::Connection).
    explicit ScanDatabase(const std::string& path, sql::OpenMode mode, int busy_timeout_ms,
                          const std::string& file = {})
        : connection_(path, mode, busy_timeout_ms, file) {
        set_host_scope();
    }

    /// Remembers, once the connection is closed, the state this run leaves the file in
    /// (db/checked_state.h): set by open_for_writing once the pages are known to be whole.
    void remember_when_closed(const std::string& file) { remembered_.file = file; }

  private:
    void set_host_scope();
    // Declared before the connection, so that it goes after the connection has closed.
    struct Remembered {
        std::string file;
        ~Remembered();
    } remembered_;
    sql::Connection connection_;
    std::string host_scope_;
};

/// On a server, has the planner's statistics of the scans' tables brought up to date, so that a
/// view that opens a scan just written reads its directories in the primary key's order rather
/// than sorting a million rows (the server's own autovacuum would take up to a minute). Only
/// the tables' owner may; for anyone else, and on a file, nothing happens. Never fails.
void refresh_server_statistics(sql::Connection& connection);

/// This machine's host name as gethostname gives it; "localhost" when it gives none.
std::string local_host_name();

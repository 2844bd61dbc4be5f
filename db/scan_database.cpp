#include "db/scan_database.h"

#include "db/checked_state.h"
#include "db/database_place.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Marks the file as ours ("BrVw"), so that another program's SQLite database is told apart
// from an empty one.
constexpr int64_t application_id = 0x42725677;

const char* env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

int64_t pragma_value(sql::Connection& connection, const char* pragma) {
    sql::Statement statement(connection, std::string("PRAGMA ") + pragma);
    return statement.step() ? statement.column_int64(0) : 0;
}

// Reads what the file is before anything is written to it. Returns the schema version, 0 for
// an empty database; throws for a file that is not ours or is newer than this program.
int check_schema(sql::Connection& connection) {
    // The first read of the file: garbage bytes fail here with "file is not a database", a
    // lock held by another program with "database is locked".
    const int64_t id = pragma_value(connection, "application_id");
    const int64_t version = pragma_value(connection, "user_version");
    sql::Statement objects(connection, "SELECT count(*) FROM sqlite_master");
    const int64_t object_count = objects.step() ? objects.column_int64(0) : 0;
    if (id == 0 && version == 0 && object_count == 0) {
        return 0;
    }
    if (id != application_id) {
        connection.fail("not a Brimview scan database (another program's SQLite database)");
    }
    if (version > scan_schema_version) {
        connection.fail("made by a newer Brimview (schema version " + std::to_string(version) +
                        ", this one knows up to " + std::to_string(scan_schema_version) + ")");
    }
    if (version < 1) {
        connection.fail("damaged scan database (no schema version)");
    }
    return static_cast<int>(version);
}

// Looks at every page of the file: its header and schema may read while pages further on do
// not hold together. Throws for a damaged file.
void check_pages(sql::Connection& connection) {
    sql::Statement check(connection, "PRAGMA quick_check(1)");
    if (check.step() && check.column_bytes(0) != "ok") {
        connection.fail("damaged scan database (" + std::string(check.column_bytes(0)) + ")");
    }
}

const std::vector<std::string_view> migrations = {
    // 0 → 1: the scans, their directories and their largest files.
    R"sql(
PRAGMA application_id = 1114789495;
CREATE TABLE scan (
    id INTEGER PRIMARY KEY,
    drive TEXT NOT NULL,
    root BLOB NOT NULL,
    started INTEGER NOT NULL,
    finished INTEGER,
    options TEXT NOT NULL,
    writer_pid INTEGER NOT NULL,
    directories INTEGER NOT NULL DEFAULT 0,
    files INTEGER NOT NULL DEFAULT 0,
    apparent_bytes INTEGER NOT NULL DEFAULT 0,
    disk_bytes INTEGER NOT NULL DEFAULT 0,
    complete INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX scan_of_drive ON scan (drive, complete, id);
CREATE TABLE directory (
    scan INTEGER NOT NULL,
    idx INTEGER NOT NULL,
    parent INTEGER NOT NULL,
    depth INTEGER NOT NULL,
    name BLOB NOT NULL,
    attr INTEGER NOT NULL,
    own_apparent INTEGER NOT NULL,
    own_disk INTEGER NOT NULL,
    files INTEGER NOT NULL,
    subdirs INTEGER NOT NULL,
    cum_apparent INTEGER NOT NULL,
    cum_disk INTEGER NOT NULL,
    cum_dirs INTEGER NOT NULL,
    newest_mtime INTEGER NOT NULL,
    flags INTEGER NOT NULL,
    PRIMARY KEY (scan, idx)
) WITHOUT ROWID;
CREATE TABLE large_file (
    scan INTEGER NOT NULL,
    rank INTEGER NOT NULL,
    path BLOB NOT NULL,
    apparent INTEGER NOT NULL,
    disk INTEGER NOT NULL,
    mtime INTEGER NOT NULL,
    PRIMARY KEY (scan, rank)
) WITHOUT ROWID;
)sql",
    // 1 → 2: every name of the files with several links, so that an update of one subtree
    // knows where the other names lie.
    R"sql(
CREATE TABLE linked_name (
    scan INTEGER NOT NULL,
    dir INTEGER NOT NULL,
    name BLOB NOT NULL,
    device INTEGER NOT NULL,
    inode INTEGER NOT NULL,
    links INTEGER NOT NULL,
    apparent INTEGER NOT NULL,
    disk INTEGER NOT NULL,
    mtime INTEGER NOT NULL,
    PRIMARY KEY (scan, dir, name)
) WITHOUT ROWID;
ALTER TABLE scan ADD COLUMN linked_names INTEGER NOT NULL DEFAULT 0;
)sql",
    // 2 -> 3: the host each scan describes; '' for the scans recorded before, which describe
    // the machine that wrote the database, as it was then.
    R"sql(
ALTER TABLE scan ADD COLUMN host TEXT NOT NULL DEFAULT '';
)sql",
    // 3 -> 4: which scan a watcher keeps up to date in place (1) and which are snapshots of
    // such a scan (2); 0 for every scan already there.
    R"sql(
ALTER TABLE scan ADD COLUMN live INTEGER NOT NULL DEFAULT 0;
)sql",
};

static_assert(scan_schema_version == 4, "one migration step per version");

// Taken by the program that migrates a server's database, for the length of one step, so that
// two hosts starting at once do not both make the tables.
constexpr int64_t server_migration_lock = application_id;

// A server's schema version: the one row of schema_version, 0 when there is no such table.
// Throws for a database that holds other tables of these names and no version, or a newer
// version than this program knows.
int check_server_schema(sql::Connection& connection) {
    // Read from the catalogue's table, not its caches: another program may have made the
    // tables a moment ago, while this one waited for the lock of the migration.
    sql::Statement table(connection,
                         "SELECT count(*) FILTER (WHERE tablename = 'schema_version'), "
                         "count(*) FILTER (WHERE tablename = 'scan') FROM pg_catalog.pg_tables "
                         "WHERE schemaname = current_schema()");
    table.step();
    const bool versioned = table.column_int64(0) != 0;
    const bool has_scans = table.column_int64(1) != 0;
    table.reset();
    if (!versioned) {
        if (has_scans) {
            connection.fail("not a Brimview scan database (a table scan without "
                            "schema_version)");
        }
        return 0;
    }
    sql::Statement version(connection, "SELECT version FROM schema_version");
    const int64_t value = version.step() ? version.column_int64(0) : 0;
    if (value > scan_schema_version) {
        connection.fail("made by a newer Brimview (schema version " + std::to_string(value) +
                        ", this one knows up to " + std::to_string(scan_schema_version) + ")");
    }
    return static_cast<int>(value);
}

void migrate_server_schema(sql::Connection& connection, int target) {
    for (;;) {
        sql::Transaction transaction(connection);
        connection.exec("SELECT pg_advisory_xact_lock(" + std::to_string(server_migration_lock) +
                        ")");
        const int version = check_server_schema(connection);
        if (version >= target) {
            return;
        }
        if (version == 0) {
            // The server's own: its schema version, and where each scan pushed to it came
            // from, so that a scan is pushed once (db/scan_push.h).
            connection.exec("CREATE TABLE schema_version (version integer NOT NULL); "
                            "INSERT INTO schema_version VALUES (0); "
                            "CREATE TABLE scan_origin (origin text PRIMARY KEY, "
                            "scan bigint NOT NULL)");
        }
        connection.exec(server_schema_sql(migrations[static_cast<size_t>(version)]));
        connection.exec("UPDATE schema_version SET version = " + std::to_string(version + 1));
        transaction.commit();
    }
}

bool is_word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Replaces whole words only.
void replace_words(std::string& text, std::string_view word, std::string_view by) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
        const bool starts = at == 0 || !is_word_char(text[at - 1]);
        const bool ends = at + word.size() >= text.size() || !is_word_char(text[at + word.size()]);
        if (starts && ends) {
            text.replace(at, word.size(), by);
            at += by.size();
        } else {
            at += word.size();
        }
    }
}

} // namespace

std::string server_schema_sql(std::string_view sqlite_sql) {
    std::string text;
    // PRAGMAs are SQLite's own; the server keeps the schema version in a table.
    for (size_t at = 0; at < sqlite_sql.size();) {
        size_t end = sqlite_sql.find('\n', at);
        end = end == std::string_view::npos ? sqlite_sql.size() : end + 1;
        const std::string_view line = sqlite_sql.substr(at, end - at);
        if (!line.starts_with("PRAGMA ")) {
            text += line;
        }
        at = end;
    }
    replace_words(text, "INTEGER PRIMARY KEY",
                  "bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    replace_words(text, "WITHOUT ROWID", "");
    replace_words(text, "INTEGER", "bigint");
    replace_words(text, "BLOB", "bytea");
    replace_words(text, "TEXT", "text");
    return text;
}

void refresh_server_statistics(sql::Connection& connection) {
    if (!connection.is_server()) {
        return;
    }
    try {
        // Not the owner: the server skips the tables with a notice, which is not shown.
        connection.exec("ANALYZE directory, large_file");
    } catch (const sql::Failure&) {
        // Statistics are a matter of speed alone.
    }
}

void ScanDatabase::set_host_scope() {
    if (connection_.is_server()) {
        host_scope_ = local_host_name();
    }
}

std::string local_host_name() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
        return "localhost";
    }
    return name;
}

ScanDatabase::Remembered::~Remembered() {
    if (!file.empty()) {
        remember_checked(file);
    }
}

std::string scan_database_path() {
    if (const char* db = env("BRIMVIEW_DB")) {
        return db;
    }
    return local_scan_database_path();
}

std::string local_scan_database_path() {
    if (const char* db = env("BRIMVIEW_DB"); db != nullptr && !sql::is_server_address(db)) {
        return db;
    }
    const char* data_home = env("XDG_DATA_HOME");
    if (data_home != nullptr && data_home[0] == '/') {
        return std::string(data_home) + "/brimview/scans.sqlite";
    }
    const char* home = env("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share/brimview/scans.sqlite";
}

int scans_kept_per_drive() {
    if (const char* text = env("BRIMVIEW_KEEP_SCANS")) {
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(text, &end, 10);
        if (errno == 0 && *end == '\0' && value >= 1 && value <= 1000000) {
            return static_cast<int>(value);
        }
    }
    return 20;
}

const std::vector<std::string_view>& scan_schema_migrations() {
    return migrations;
}

void migrate_scan_schema(sql::Connection& connection, int target) {
    if (connection.is_server()) {
        migrate_server_schema(connection, target);
        return;
    }
    for (;;) {
        sql::Transaction transaction(connection);
        // Read inside the transaction: another program may have migrated in the meantime.
        const int version = static_cast<int>(pragma_value(connection, "user_version"));
        if (version >= target) {
            return;
        }
        connection.exec(std::string(migrations[static_cast<size_t>(version)]));
        connection.exec("PRAGMA user_version = " + std::to_string(version + 1));
        transaction.commit();
    }
}

std::unique_ptr<ScanDatabase>
ScanDatabase::open_for_writing(const std::string& path, std::string& error, int busy_timeout_ms) {
    if (sql::is_server_address(path)) {
        try {
            auto database =
                std::make_unique<ScanDatabase>(path, sql::OpenMode::read_write, busy_timeout_ms);
            if (check_server_schema(database->connection()) < scan_schema_version) {
                migrate_scan_schema(database->connection(), scan_schema_version);
            }
            return database;
        } catch (const sql::Failure& failure) {
            error = failure.what();
            return nullptr;
        }
    }
    const std::string file = checked_database_path(path, true, error);
    if (file.empty()) {
        return nullptr;
    }
    try {
        auto database =
            std::make_unique<ScanDatabase>(path, sql::OpenMode::read_write, busy_timeout_ms, file);
        sql::Connection& connection = database->connection();
        if (connection.is_read_only()) {
            connection.fail("the database is read-only (its permissions or its directory's)");
        }
        const int version = check_schema(connection);
        // Before the first write of the run: a damaged file is never written to. A file as
        // this program left it after checking it was written by nothing since.
        if (version > 0 && !left_as_checked(file)) {
            check_pages(connection);
        }
        connection.exec("PRAGMA journal_mode = WAL");
        connection.exec("PRAGMA synchronous = NORMAL");
        if (version < scan_schema_version) {
            migrate_scan_schema(connection, scan_schema_version);
        }
        database->remember_when_closed(file);
        return database;
    } catch (const sql::Failure& failure) {
        error = failure.what();
        return nullptr;
    }
}

std::unique_ptr<ScanDatabase>
ScanDatabase::open_for_reading(const std::string& path, std::string& error, int busy_timeout_ms) {
    const bool server = sql::is_server_address(path);
    const std::string file = server ? std::string() : checked_database_path(path, false, error);
    if (!server && file.empty()) {
        return nullptr;
    }
    try {
        auto database =
            std::make_unique<ScanDatabase>(path, sql::OpenMode::read_only, busy_timeout_ms, file);
        const int version = server ? check_server_schema(database->connection())
                                   : check_schema(database->connection());
        if (version < scan_schema_version) {
            database->connection().fail(version == 0 ? "holds no scans yet"
                                                     : "older schema (the next scan updates it)");
        }
        return database;
    } catch (const sql::Failure& failure) {
        error = failure.what();
        return nullptr;
    }
}

bool scan_database_cannot_be_read(const std::string& path, std::string& reason) {
    if (sql::is_server_address(path)) {
        return false; // a server's database is the server's to mend, never set aside
    }
    // A place that is refused (another user's file, a link, not a regular file) is not
    // damage: it is never offered to be set aside.
    std::string refused;
    const std::string file = checked_database_path(path, false, refused);
    if (file.empty()) {
        return false;
    }
    try {
        sql::Connection connection(path, sql::OpenMode::read_only, 1000, file);
        check_schema(connection);
        check_pages(connection);
        return false;
    } catch (const sql::Failure& failure) {
        // 0 is one of our own checks: a foreign or newer schema, or none.
        const int code = failure.code();
        if (code != 0 && code != SQLITE_NOTADB && code != SQLITE_CORRUPT) {
            return false;
        }
        reason = failure.what();
        if (reason.starts_with(path + ": ")) {
            reason.erase(0, path.size() + 2);
        }
        return true;
    }
}

std::string set_aside_name(const std::string& path, time_t when) {
    struct tm parts {};
    localtime_r(&when, &parts);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    return path + ".damaged-" + stamp;
}

namespace {

// Renames from to to unless something bears the name to already.
int rename_without_replacing(const std::string& from, const std::string& to) {
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0
                                                                                          : errno;
}

} // namespace

std::string set_scan_database_aside(const std::string& path, time_t when, std::string& error) {
    std::string reason;
    if (!scan_database_cannot_be_read(path, reason)) {
        error = sql::shown_database_name(path) + ": can be read or is missing; nothing was renamed";
        return {};
    }
    const std::string base = set_aside_name(path, when);
    std::string aside = base;
    int failure = rename_without_replacing(path, aside);
    for (int n = 2; failure == EEXIST && n < 100; ++n) {
        aside = base + "-" + std::to_string(n);
        failure = rename_without_replacing(path, aside);
    }
    if (failure != 0) {
        error = path + ": cannot rename it aside: " + std::strerror(failure);
        return {};
    }
    // Its companions go with it: a new database must never take up the old one's journal.
    std::vector<std::string> moved;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const int result = rename_without_replacing(path + suffix, aside + suffix);
        if (result == 0) {
            moved.push_back(suffix);
        } else if (result != ENOENT) {
            error = path + suffix + ": cannot rename it aside: " + std::strerror(result);
            for (const std::string& back : moved) {
                rename_without_replacing(aside + back, path + back);
            }
            rename_without_replacing(aside, path);
            return {};
        }
    }
    return aside;
}

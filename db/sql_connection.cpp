#include "db/sql_connection.h"

#include <sqlite3.h>
#include <utility>

namespace sql {

Connection::Connection(const std::string& path, OpenMode mode, int busy_timeout_ms,
                       const std::string& file)
    : path_(path) {
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    switch (mode) {
    case OpenMode::read_only:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case OpenMode::read_write:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case OpenMode::create:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    const int rc = sqlite3_open_v2((file.empty() ? path : file).c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The handle carries the reason even when the open failed; it must still be closed.
        const std::string reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw Failure(path_ + ": " + reason, rc & 0xff);
    }
    sqlite3_extended_result_codes(db_, 0);
    sqlite3_busy_timeout(db_, busy_timeout_ms);
}

Connection::~Connection() {
    sqlite3_close_v2(db_);
}

void Connection::exec(const std::string& sql) {
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        fail(rc);
    }
}

void Connection::on_commit(std::function<void(int frames)> committed) {
    committed_ = std::move(committed);
    if (!committed_) {
        constexpr int sqlite_default_frames = 1000;
        sqlite3_wal_autocheckpoint(db_, sqlite_default_frames);
        return;
    }
    sqlite3_wal_hook(
        db_,
        [](void* self, sqlite3*, const char*, int frames) {
            static_cast<Connection*>(self)->committed_(frames);
            return SQLITE_OK;
        },
        this);
}

bool Connection::is_read_only() const {
    return sqlite3_db_readonly(db_, "main") == 1;
}

int64_t Connection::last_insert_id() const {
    return sqlite3_last_insert_rowid(db_);
}

void Connection::fail(int rc) const {
    throw Failure(path_ + ": " + sqlite3_errmsg(db_), rc & 0xff);
}

void Connection::fail(const std::string& reason) const {
    throw Failure(path_ + ": " + reason, 0);
}

Statement::Statement(Connection& connection, std::string_view sql) : connection_(connection) {
    const int rc = sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()),
                                      &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        connection_.fail(rc);
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, int64_t value) {
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) {
        connection_.fail(rc);
    }
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    const int rc =
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) {
        connection_.fail(rc);
    }
    return *this;
}

Statement& Statement::bind_blob(int index, std::span<const char> bytes) {
    // An empty span may have no data pointer, which SQLite would store as NULL: a zero-length
    // blob is what an empty name is.
    static const char nothing = 0;
    const int rc = sqlite3_bind_blob64(stmt_, index, bytes.empty() ? &nothing : bytes.data(),
                                       bytes.size(), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) {
        connection_.fail(rc);
    }
    return *this;
}

Statement& Statement::bind_null(int index) {
    const int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK) {
        connection_.fail(rc);
    }
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    sqlite3_reset(stmt_);
    connection_.fail(rc);
}

void Statement::run() {
    step();
    reset();
}

void Statement::reset() {
    sqlite3_reset(stmt_);
}

int64_t Statement::column_int64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

bool Statement::column_is_null(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::string_view Statement::column_bytes(int column) const {
    const void* data = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    if (data == nullptr) {
        return {};
    }
    return {static_cast<const char*>(data), static_cast<size_t>(size)};
}

Transaction::Transaction(Connection& connection) : connection_(connection) {
    connection_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (open_) {
        // A rollback cannot fail in a way the caller could act on while it is already leaving
        // through an exception; SQLite rolls back on close in any case.
        sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::commit() {
    connection_.exec("COMMIT");
    open_ = false;
}

} // namespace sql

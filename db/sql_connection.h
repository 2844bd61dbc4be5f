#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace sql {

/// A failure of the database: its message names the database's path and SQLite's reason
/// ("/home/ann/.local/share/brimview/scans.sqlite: database is locked"). Thrown only inside
/// db/; the scan database's own interface turns it into a message.
class Failure : public std::runtime_error {
  public:
    Failure(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
    /// SQLite's primary result code (SQLITE_BUSY, SQLITE_NOTADB, ...); 0 for our own checks.
    int code() const { return code_; }

  private:
    int code_;
};

/// How a connection opens its file.
enum class OpenMode {
    read_only,  ///< never writes, never creates
    read_write, ///< the file must exist
    create,     ///< made when missing
};

/// One open connection to a database file, closed when the object goes.
class Connection {
  public:
    /// Opens path, never through a symbolic link (SQLITE_OPEN_NOFOLLOW: a link anywhere in the
    /// name fails with "unable to open database file"); busy_timeout_ms is how long a statement
    /// waits for another connection's lock before it fails with "database is locked". file,
    /// when given, is the name SQLite opens (path without its links, as the checks found it),
    /// path then only the name messages give. Throws Failure.
    Connection(const std::string& path, OpenMode mode, int busy_timeout_ms,
               const std::string& file = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& path() const { return path_; }
    sqlite3* handle() const { return db_; }

    /// Runs one or more statements that return no rows. Throws Failure.
    void exec(const std::string& sql);
    /// True when the file could only be opened for reading (its permissions, its directory).
    bool is_read_only() const;
    int64_t last_insert_id() const;
    /// Throws a Failure for SQLite's result code rc with the connection's last message.
    [[noreturn]] void fail(int rc) const;
    /// Throws a Failure with our own reason.
    [[noreturn]] void fail(const std::string& reason) const;
    /// Hands the number of frames in the write-ahead log to `committed` after each commit, in
    /// place of the checkpoint that SQLite itself starts once the log is long; an empty
    /// function gives that back.
    void on_commit(std::function<void(int frames)> committed);

  private:
    std::string path_;
    sqlite3* db_ = nullptr;
    std::function<void(int)> committed_;
};

/// A prepared statement of one connection. Binds count from 1, columns from 0, as in SQLite.
class Statement {
  public:
    Statement(Connection& connection, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, int64_t value);
    Statement& bind(int index, std::string_view text);
    Statement& bind_blob(int index, std::span<const char> bytes);
    Statement& bind_null(int index);

    /// Runs the statement to its next row: true when a row is there to read, false when it has
    /// finished. Throws Failure.
    bool step();
    /// Runs a statement that returns no rows, then resets it for the next binds.
    void run();
    /// Makes the statement ready to run again; the binds stay.
    void reset();

    int64_t column_int64(int column) const;
    bool column_is_null(int column) const;
    /// Text or blob bytes of a column, valid until the next step or reset.
    std::string_view column_bytes(int column) const;

  private:
    Connection& connection_;
    sqlite3_stmt* stmt_ = nullptr;
};

/// BEGIN IMMEDIATE on construction; rolls back when it goes without commit().
class Transaction {
  public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

  private:
    Connection& connection_;
    bool open_ = true;
};

} // namespace sql

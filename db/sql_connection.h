#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;

namespace sql {

/// A failure of the database: its message names the database's path and SQLite's reason
/// ("/home/ann/.local/share/brimview/scans.sqlite: database is locked"), or a PostgreSQL
/// server's host/port/dbname and the server's reason (never a password). Thrown only inside
/// db/; the scan database's own interface turns it into a message.
class Failure : public std::runtime_error {
  public:
    Failure(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
    /// SQLite's primary result code (SQLITE_BUSY, SQLITE_NOTADB, ...); 0 for our own checks
    /// and for every failure of a PostgreSQL server.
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

/// True when address names a PostgreSQL server rather than a file: a URI of postgresql:// or
/// postgres://, or a libpq string of key=value pairs ("host=db dbname=scans").
bool is_server_address(std::string_view address);

/// True when a server address gives a password (a URI's user:password@, password=...).
bool address_holds_password(const std::string& address);

/// How messages name a database: a file by its path; a server address as host/port/dbname
/// ("db.example.com/5432/scans"), never with a user's password or other options.
std::string shown_database_name(const std::string& address);

/// One open connection to a database file, or to a PostgreSQL server when path is a server
/// address (is_server_address), closed when the object goes.
///
/// On a server the SQL text is the same as for SQLite: ?N and ? placeholders become $N, and
/// the statements keep to what both understand. A server's credentials come only from libpq's
/// own places (the address, ~/.pgpass, PGPASSFILE, the service file); TLS is used when the
/// server offers it (libpq's sslmode=prefer, unless the address asks otherwise).
class Connection {
  public:
    /// Opens path, never through a symbolic link (SQLITE_OPEN_NOFOLLOW: a link anywhere in the
    /// name fails with "unable to open database file"); busy_timeout_ms is how long a statement
    /// waits for another connection's lock before it fails with "database is locked". file,
    /// when given, is the name SQLite opens (path without its links, as the checks found it),
    /// path then only the name messages give. Throws Failure.
    ///
    /// A server address connects within 10 seconds (unless the address gives connect_timeout)
    /// and waits busy_timeout_ms for a lock (lock_timeout); read_only makes every transaction
    /// read-only; file is not used.
    Connection(const std::string& path, OpenMode mode, int busy_timeout_ms,
               const std::string& file = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// The name messages give (shown_database_name of the address).
    const std::string& path() const { return path_; }
    /// What was opened, to open it again: the path, or the server address as given (which may
    /// hold a password: never show it).
    const std::string& address() const { return address_; }
    /// SQLite's handle; nullptr on a server.
    sqlite3* handle() const { return db_; }
    /// libpq's connection; nullptr for a file.
    pg_conn* server_handle() const { return pg_; }
    bool is_server() const { return pg_ != nullptr; }

    /// Runs one or more statements that return no rows. Throws Failure. On a server, SQLite's
    /// own upkeep of its write-ahead log (PRAGMA wal_checkpoint) does nothing.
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
    /// function gives that back. A server has no such log: nothing is handed over.
    void on_commit(std::function<void(int frames)> committed);
    /// A name for the next prepared statement on a server.
    std::string next_statement_name();
    /// On a server: true when the connection's user may fill table with COPY, which the server
    /// refuses to a user under row-level security on it. Asked once per table.
    bool may_copy_into(const std::string& table);

  private:
    std::string path_;
    std::string address_;
    sqlite3* db_ = nullptr;
    pg_conn* pg_ = nullptr;
    uint64_t statements_ = 0;
    std::map<std::string, bool> copy_allowed_;
    std::function<void(int)> committed_;
};

/// A prepared statement of one connection. Binds count from 1, columns from 0, as in SQLite.
/// On a server a statement runs at its first step after a bind or reset, and holds all its
/// rows until the next reset: other statements of the connection may run meanwhile.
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
    /// Runs the statement once for each set of integer binds (bound from 1), in order, calling
    /// on_row for each row (read with column_*); on_row returning false stops it. On a server
    /// the next run is sent before the rows of one are read, so that the server works on it
    /// meanwhile; on_row must not use the connection. The binds are left as the last set had
    /// them. Throws Failure.
    void run_each(const std::vector<std::vector<int64_t>>& binds,
                  const std::function<bool()>& on_row);
    /// Makes the statement ready to run again; the binds stay.
    void reset();

    int64_t column_int64(int column) const;
    bool column_is_null(int column) const;
    /// Text or blob bytes of a column, valid until the next step or reset.
    std::string_view column_bytes(int column) const;

  private:
    struct Parameter {
        std::string bytes;
        bool null = true;
        bool binary = false;
    };
    void set(int index, Parameter parameter);
    bool step_on_server();
    void take_result(pg_result* result);
    void run_each_on_server(const std::vector<std::vector<int64_t>>& binds,
                            const std::function<bool()>& on_row);

    Connection& connection_;
    sqlite3_stmt* stmt_ = nullptr;
    // On a server: the prepared statement's name, its parameters, and the result being read.
    std::string name_;
    std::vector<Parameter> parameters_;
    pg_result* result_ = nullptr;
    int row_ = -1;
    int rows_ = 0;
    std::vector<unsigned int> types_;
};

/// Rows that go into one table of a server at once, with COPY in its binary format: one round
/// trip for any number of rows. A user under row-level security on the table, whom the server
/// refuses COPY, sends them as INSERTs of 1,000 rows each instead. The fields of each row are
/// added in the order of the columns. Nothing is written before finish(); a CopyIn that goes
/// without it writes nothing.
class CopyIn {
  public:
    /// columns: "scan, idx, ..."; the connection must be a server's.
    CopyIn(Connection& connection, std::string_view table, std::string_view columns,
           int column_count);
    CopyIn(const CopyIn&) = delete;
    CopyIn& operator=(const CopyIn&) = delete;

    void add(int64_t value);
    void add_bytes(std::span<const char> bytes);
    /// Writes every row added, then starts again empty. Throws Failure.
    void finish();
    /// Rows added and not yet written.
    size_t rows() const { return rows_; }

  private:
    Connection& connection_;
    std::string table_;
    std::string columns_;
    int column_count_;
    bool copy_ = true;
    int in_row_ = 0;
    size_t rows_ = 0;
    std::string buffer_;
    // Without COPY: each field's bytes, and whether they are binary (else an integer's text).
    std::vector<std::string> values_;
    std::vector<int> formats_;
    void insert_rows();
};

/// BEGIN IMMEDIATE (BEGIN on a server) on construction; rolls back when it goes without
/// commit().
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

/*
 * Runs one set of SQL text against either a SQLite file or a PostgreSQL server. A Connection holds
 * exactly one of two handles once it is open, and nearly every method of the other types branches
 * on which one it is. Server SQL has its placeholders rewritten and is prepared under a name of
 * its own; rows come back in binary and are decoded column by column. Every failure leaves through
 * Connection::fail or the constructor as a Failure that starts with the shown name of the
 * database, not its address. Statement, CopyIn and Transaction keep a reference to their
 * Connection, so it must outlive them.
 */
#include "db/sql_connection.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <endian.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <utility>

namespace sql {

namespace {

// The types of the columns a server hands over (pg_type's oids).
constexpr Oid bool_oid = 16;
// Results are asked for in binary, so the width of an integer depends on its column's type.
// column_int64 decodes these types and bool, and refuses all others.
constexpr Oid int8_oid = 20;
constexpr Oid int2_oid = 21;
constexpr Oid int4_oid = 23;

// How long a connection to a server may take unless its address says otherwise: a server
// that does not answer must not hold a scan or a view for long.
constexpr const char* server_connect_timeout = "10";

bool starts_with_word(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) {
        return false;
    }
    for (size_t i = 0; i < word.size(); ++i) {
        // std::tolower is undefined for negative values, which a plain char above 127 may be,
        // hence the cast.
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) {
            return false;
        }
    }
    return true;
}

// A server's reason without libpq's line ends: "ERROR:  ..." as one line.
std::string one_line(const char* message) {
    // The message is copied first because libpq owns it and may free or replace it with the next
    // call or PQclear.
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    // Only the line ends inside the text are left here: "a\nb\n" has become "a\nb" and now turns
    // into "a b".
    for (char& c : text) {
        if (c == '\n') {
            c = ' ';
        }
    }
    return text.empty() ? "the server gave no reason" : text;
}

// ?N and ? as $N, outside quoted text: SQLite numbers a bare ? one more than the largest
// number before it.
std::string server_sql(std::string_view sql, int& parameters) {
    // Example: "a = ?2 AND b = ? AND c = ?1" becomes "a = $2 AND b = $3 AND c = $1" with
    // parameters set to 3. Outside quotes every question mark counts as a placeholder, so
    // PostgreSQL operators that contain one cannot be used in this SQL.
    std::string out;
    // An N stays as long as it was, since $ takes the place of the question mark; only a bare ?
    // grows, and the 16 spare bytes cover a few of those.
    out.reserve(sql.size() + 16);
    parameters = 0;
    int largest = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            // A doubled quote needs no case of its own: 'it''s' is read as the two quoted parts
            // 'it' and 's', one right after the other, and both are copied unchanged. A quote that
            // is not closed takes the rest of the text with it.
            const size_t end = sql.find(c, i + 1);
            const size_t stop = end == std::string_view::npos ? sql.size() : end + 1;
            out.append(sql.substr(i, stop - i));
            i = stop - 1;
            continue;
        }
        if (c != '?') {
            out += c;
            continue;
        }
        size_t digits = i + 1;
        while (digits < sql.size() && std::isdigit(static_cast<unsigned char>(sql[digits]))) {
            ++digits;
        }
        int number = largest + 1;
        if (digits > i + 1) {
            std::from_chars(sql.data() + i + 1, sql.data() + digits, number);
        }
        largest = std::max(largest, number);
        out += '$';
        out += std::to_string(number);
        // The loop's own ++i then lands on the first character after the digits.
        i = digits - 1;
    }
    // This is the largest number and not the count of placeholders: "?3" alone gives 3, and the
    // two that are not mentioned still need a slot.
    parameters = largest;
    return out;
}

// Reads at most eight bytes into the low end of the value, without extending a sign: the bytes ff
// fe give 65534, and column_int64 turns that into -2.
uint64_t big_endian(const char* bytes, int size) {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

// Appends the low size bytes, highest first, and drops whatever lies above them: 258 in two bytes
// is 01 02. A negative number cast to uint64_t keeps its two's complement form, which is what the
// server expects.
void put_big_endian(std::string& out, uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i) {
        out += static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

// Takes a finished command's result: throws with the server's reason unless it succeeded. The
// result is cleared when it failed and is the caller's to clear when it succeeded.
void check_result(const Connection& connection, PGresult* result) {
    // PQresultStatus reports a null result as a fatal error, so running out of memory or losing
    // the connection takes the failure path below and the reason comes from the connection.
    // PGRES_COPY_IN counts as success because it is how the server accepts the COPY that
    // CopyIn::finish starts.
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_COPY_IN) {
        return;
    }
    // The server's own words, without its "ERROR:" and the statement quoted after them.
    const char* primary =
        result != nullptr ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string reason = one_line(primary != nullptr  ? primary
                                  : result != nullptr ? PQresultErrorMessage(result)
                                                      : PQerrorMessage(connection.server_handle()));
    const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    if (state != nullptr && std::string_view(state) == "42501") {
        // insufficient_privilege: a grant or a row-level rule of the database said no.
        reason += " (refused to the database's user " +
                  std::string(PQuser(connection.server_handle())) +
                  " by its grants or row-level security)";
    }
    // The reason had to be complete before this point: primary and state point into the result.
    // fail throws, so clearing after it would leak the result.
    PQclear(result);
    connection.fail(reason);
}

// The same for a command whose result holds nothing the caller reads: cleared either way.
void check_and_clear(const Connection& connection, PGresult* result) {
    check_result(connection, result);
    PQclear(result);
}

} // namespace

// The key must begin with a lower-case letter or an underscore, after optional spaces, and run up
// to the '='. "host = db" is therefore a server, and so is a relative file name such as
// "scans=old"; "./scans=old" is a file because the dot ends the word before it starts.
bool is_server_address(std::string_view address) {
    if (starts_with_word(address, "postgresql://") || starts_with_word(address, "postgres://")) {
        return true;
    }
    // key=value: a word of letters and underscores, then '='.
    size_t i = 0;
    while (i < address.size() && address[i] == ' ') {
        ++i;
    }
    const size_t word = i;
    while (i < address.size() &&
           (std::islower(static_cast<unsigned char>(address[i])) || address[i] == '_')) {
        ++i;
    }
    while (i < address.size() && address[i] == ' ') {
        ++i;
    }
    return i > word && i < address.size() && address[i] == '=';
}

bool address_holds_password(const std::string& address) {
    char* parse_error = nullptr;
    // PQconninfoParse fills in only what the address itself says, so a password that libpq would
    // find in ~/.pgpass or PGPASSWORD does not count here.
    PQconninfoOption* options = PQconninfoParse(address.c_str(), &parse_error);
    PQfreemem(parse_error);
    bool holds = false;
    for (PQconninfoOption* option = options; option != nullptr && option->keyword != nullptr;
         ++option) {
        holds = holds || (std::string_view(option->keyword) == "password" &&
                          option->val != nullptr && *option->val != '\0');
    }
    PQconninfoFree(options);
    // An address libpq cannot read is not known to be free of one.
    return holds || options == nullptr;
}

std::string shown_database_name(const std::string& address) {
    if (!is_server_address(address)) {
        return address;
    }
    char* parse_error = nullptr;
    PQconninfoOption* options = PQconninfoParse(address.c_str(), &parse_error);
    // libpq's reason may quote the address, password and all: it is not repeated.
    PQfreemem(parse_error);
    std::string host;
    std::string port;
    std::string dbname;
    std::string user;
    for (PQconninfoOption* option = options; option != nullptr && option->keyword != nullptr;
         ++option) {
        const std::string value = option->val != nullptr ? option->val : "";
        const std::string_view key = option->keyword;
        if (key == "host" || (key == "hostaddr" && host.empty())) {
            host = value;
        } else if (key == "port") {
            port = value;
        } else if (key == "dbname") {
            dbname = value;
        } else if (key == "user") {
            user = value;
        }
    }
    PQconninfoFree(options);
    const auto fallback = [](std::string& value, const char* variable, const char* otherwise) {
        if (value.empty()) {
            const char* given = std::getenv(variable);
            value = given != nullptr && *given != '\0' ? given : otherwise;
        }
    };
    fallback(host, "PGHOST", "localhost");
    fallback(port, "PGPORT", "5432");
    fallback(user, "PGUSER", "");
    // Must come after the user is settled, because libpq names the database after the user when
    // none is given.
    fallback(dbname, "PGDATABASE", user.c_str());
    return host + "/" + port + "/" + dbname;
}

// path_ gets its shown form before anything can fail, so the failures thrown below can name the
// database without repeating its address. A constructor that throws does not run the destructor,
// which is why each failing branch closes its own handle first.
Connection::Connection(const std::string& path, OpenMode mode, int busy_timeout_ms,
                       const std::string& file)
    : path_(shown_database_name(path)), address_(path) {
    if (is_server_address(path)) {
        char* parse_error = nullptr;
        PQconninfoOption* parsed = PQconninfoParse(path.c_str(), &parse_error);
        PQfreemem(parse_error);
        if (parsed == nullptr) {
            throw Failure(path_ + ": the PostgreSQL address cannot be read (libpq's own "
                                  "syntax: postgresql://host:port/dbname or key=value pairs)",
                          0);
        }
        PQconninfoFree(parsed);
        // The address comes after the default, so that what it says wins.
        const char* keys[] = {"connect_timeout", "dbname", nullptr};
        const char* values[] = {server_connect_timeout, path.c_str(), nullptr};
        // The final 1 tells libpq to expand dbname as a whole address, URI or key=value pairs, and
        // not to take it as a bare database name.
        pg_ = PQconnectdbParams(keys, values, 1);
        if (pg_ == nullptr || PQstatus(pg_) != CONNECTION_OK) {
            const std::string reason =
                pg_ != nullptr ? one_line(PQerrorMessage(pg_)) : "out of memory";
            PQfinish(pg_);
            pg_ = nullptr;
            throw Failure(path_ + ": " + reason, 0);
        }
        // The server's notices ("... already exists, skipping") are nothing to show.
        PQsetNoticeProcessor(
            pg_, [](void*, const char*) {}, nullptr);
        // Replaces the name guessed from the address and the environment with what libpq really
        // connected to, which may also come from a service file.
        path_ = std::string(PQhost(pg_)) + "/" + PQport(pg_) + "/" + PQdb(pg_);
        // PostgreSQL reads a lock_timeout of 0 as no limit at all, the opposite of SQLite's busy
        // timeout of 0, so the wait is at least 1 ms. UTF8 makes text columns arrive in the same
        // encoding as from SQLite.
        std::string setup = "SET lock_timeout = " + std::to_string(std::max(busy_timeout_ms, 1)) +
                            "; SET client_encoding = 'UTF8'";
        if (mode == OpenMode::read_only) {
            setup += "; SET default_transaction_read_only = on";
        }
        try {
            exec(setup);
        } catch (...) {
            PQfinish(pg_);
            pg_ = nullptr;
            throw;
        }
        return;
    }
    path_ = path;
    // NOMUTEX leaves out SQLite's lock on the connection, so only one thread at a time may use it
    // or its statements.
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
    // Results are kept to primary codes, and the & 0xff where failures are thrown does the same:
    // an extended code such as 517 (SQLITE_BUSY_SNAPSHOT) would come out as 5, SQLITE_BUSY.
    sqlite3_extended_result_codes(db_, 0);
    sqlite3_busy_timeout(db_, busy_timeout_ms);
}

Connection::~Connection() {
    if (pg_ != nullptr) {
        PQfinish(pg_);
    }
    // Does nothing for a null handle, which is the case on a server. With statements still open,
    // the v2 form puts off the real close until the last of them is finalized.
    sqlite3_close_v2(db_);
}

// Prepared names belong to the server's session, so a count per connection is enough to keep them
// apart: brim_1, brim_2 and so on. A number is not used again after its statement is gone.
std::string Connection::next_statement_name() {
    return "brim_" + std::to_string(++statements_);
}

bool Connection::may_copy_into(const std::string& table) {
    // The answer is kept under the table's name exactly as written, for as long as the connection
    // lives; a later change to the table's policies or the user's rights is not noticed. A query
    // that fails throws before anything is stored.
    const auto known = copy_allowed_.find(table);
    if (known != copy_allowed_.end()) {
        return known->second;
    }
    const char* values[] = {table.c_str()};
    PGresult* result = PQexecParams(pg_, "SELECT row_security_active($1::regclass)", 1, nullptr,
                                    values, nullptr, nullptr, 0);
    check_result(*this, result);
    // The question is whether row security is active, so "f", PostgreSQL's text form of false, is
    // the answer that allows COPY.
    const bool allowed =
        PQntuples(result) == 1 && std::string_view(PQgetvalue(result, 0, 0)) == "f";
    PQclear(result);
    copy_allowed_[table] = allowed;
    return allowed;
}

void Connection::exec(const std::string& sql) {
    if (pg_ != nullptr) {
        if (starts_with_word(sql, "pragma wal_checkpoint")) {
            return; // the server keeps its own log
        }
        // PQexec runs several statements separated by semicolons as one transaction, unless they
        // hold transaction commands of their own, so an error in one undoes those before it.
        check_and_clear(*this, PQexec(pg_, sql.c_str()));
        return;
    }
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        fail(rc);
    }
}

void Connection::on_commit(std::function<void(int frames)> committed) {
    // Stored in the object first, because the hook below reaches the function through this
    // pointer. The pointer stays good since a Connection cannot be copied or moved.
    committed_ = std::move(committed);
    if (pg_ != nullptr) {
        return;
    }
    if (!committed_) {
        constexpr int sqlite_default_frames = 1000;
        // SQLite's automatic checkpoint is itself a log hook, so setting it also removes the hook
        // installed below. Without that, the hook would go on calling a committed_ that is now
        // empty.
        sqlite3_wal_autocheckpoint(db_, sqlite_default_frames);
        return;
    }
    sqlite3_wal_hook(
        db_,
        [](void* self, sqlite3*, const char*, int frames) {
            static_cast<Connection*>(self)->committed_(frames);
            // The hook's result becomes the result of the COMMIT, although the commit itself is
            // already done; anything but SQLITE_OK would make a successful commit look failed.
            return SQLITE_OK;
        },
        this);
}

// Speaks of a file only: a server connection answers false whatever mode it was opened in.
bool Connection::is_read_only() const {
    if (pg_ != nullptr) {
        return false;
    }
    return sqlite3_db_readonly(db_, "main") == 1;
}

int64_t Connection::last_insert_id() const {
    if (pg_ != nullptr) {
        // The value the connection's last insert drew from an identity column's sequence.
        PGresult* result = PQexec(pg_, "SELECT lastval()");
        check_result(*this, result);
        const int64_t id = PQntuples(result) == 1 ? std::atoll(PQgetvalue(result, 0, 0)) : 0;
        PQclear(result);
        return id;
    }
    return sqlite3_last_insert_rowid(db_);
}

// Reads the last message of the handle, so it must be called before any other call on the
// connection replaces it.
void Connection::fail(int rc) const {
    if (pg_ != nullptr) {
        throw Failure(path_ + ": " + one_line(PQerrorMessage(pg_)), 0);
    }
    throw Failure(path_ + ": " + sqlite3_errmsg(db_), rc & 0xff);
}

void Connection::fail(const std::string& reason) const {
    throw Failure(path_ + ": " + reason, 0);
}

Statement::Statement(Connection& connection, std::string_view sql) : connection_(connection) {
    if (connection.is_server()) {
        int count = 0;
        const std::string text = server_sql(sql, count);
        name_ = connection.next_statement_name();
        // No parameter types are given, so the server works out each one from where it stands in
        // the SQL. That is why integers can be bound as text.
        check_and_clear(connection, PQprepare(connection.server_handle(), name_.c_str(),
                                              text.c_str(), 0, nullptr));
        // Each new Parameter starts as null, so one that is not bound goes out as NULL, as it
        // would with SQLite.
        parameters_.resize(static_cast<size_t>(count));
        return;
    }
    // The length is passed along, so sql needs no ending NUL. Only the first statement in the text
    // is compiled.
    const int rc = sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()),
                                      &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        connection_.fail(rc);
    }
}

// Nothing here may throw, so the answer to DEALLOCATE is cleared without being checked.
Statement::~Statement() {
    if (connection_.is_server()) {
        PQclear(result_);
        // A connection already lost, or in a failed transaction, drops it on its own.
        if (PQstatus(connection_.server_handle()) == CONNECTION_OK &&
            PQtransactionStatus(connection_.server_handle()) != PQTRANS_INERROR) {
            PQclear(PQexec(connection_.server_handle(), ("DEALLOCATE " + name_).c_str()));
        }
        return;
    }
    sqlite3_finalize(stmt_);
}

void Statement::set(int index, Parameter parameter) {
    if (index < 1 || static_cast<size_t>(index) > parameters_.size()) {
        connection_.fail("parameter " + std::to_string(index) + " is not in the statement");
    }
    parameters_[static_cast<size_t>(index) - 1] = std::move(parameter);
}

Statement& Statement::bind(int index, int64_t value) {
    if (connection_.is_server()) {
        // As text, which the server reads as whatever integer type the column has.
        set(index, Parameter{std::to_string(value), false, false});
        return *this;
    }
    // SQLite refuses a bind on a statement that has been stepped and not reset, so reset() or
    // run() must come before the next round of binds.
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) {
        connection_.fail(rc);
    }
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    if (connection_.is_server()) {
        set(index, Parameter{std::string(text), false, false});
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, and the server branch copies
    // them into a string, so the caller's buffer may go as soon as bind returns.
    const int rc =
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) {
        connection_.fail(rc);
    }
    return *this;
}

Statement& Statement::bind_blob(int index, std::span<const char> bytes) {
    if (connection_.is_server()) {
        set(index, Parameter{std::string(bytes.data(), bytes.size()), false, true});
        return *this;
    }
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
    if (connection_.is_server()) {
        set(index, Parameter{});
        return *this;
    }
    const int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK) {
        connection_.fail(rc);
    }
    return *this;
}

// Takes ownership of result, frees the one before it and stands on row 0. A null result leaves no
// rows and no columns. A command that returns no rows has zero tuples, so the first step after it
// says finished.
void Statement::take_result(PGresult* result) {
    PQclear(result_);
    result_ = result;
    row_ = 0;
    rows_ = result != nullptr ? PQntuples(result) : 0;
    types_.resize(result != nullptr ? static_cast<size_t>(PQnfields(result)) : 0);
    for (size_t column = 0; column < types_.size(); ++column) {
        types_[column] = PQftype(result, static_cast<int>(column));
    }
}

void Statement::run_each(const std::vector<std::vector<int64_t>>& binds,
                         const std::function<bool()>& on_row) {
    if (connection_.is_server()) {
        run_each_on_server(binds, on_row);
        return;
    }
    // Resetting first lifts SQLite's ban on binding to a running statement. The reset when on_row
    // stops ends the read early, so that it does not hold its lock on the database.
    for (const std::vector<int64_t>& set : binds) {
        reset();
        for (size_t i = 0; i < set.size(); ++i) {
            bind(static_cast<int>(i) + 1, set[i]);
        }
        while (step()) {
            if (!on_row()) {
                reset();
                return;
            }
        }
        reset();
    }
}

// Uses libpq's pipeline mode to overlap the runs. sent counts the runs handed to the server and
// finished those read to their sync, so sent - finished are in flight. Rows, a stop and a failure
// all pass through read_run, which the closing loop calls again just to empty the connection.
// Errors are collected in failure and thrown at the very end, once the pipeline is closed.
void Statement::run_each_on_server(const std::vector<std::vector<int64_t>>& binds,
                                   const std::function<bool()>& on_row) {
    reset();
    PGconn* pg = connection_.server_handle();
    // Two runs in flight at most: one whose rows are read, the next the server works on. Each
    // ends with a sync of its own, so that one run's failure leaves the next alone.
    constexpr size_t ahead = 2;
    if (PQenterPipelineMode(pg) != 1) {
        connection_.fail(one_line(PQerrorMessage(pg)));
    }
    size_t sent = 0;
    const auto send_next = [&] {
        const std::vector<int64_t>& set = binds[sent++];
        std::vector<std::string> texts;
        for (const int64_t value : set) {
            texts.push_back(std::to_string(value));
        }
        // The pointers are taken only after texts is complete: a growing vector moves its strings,
        // and short ones keep their characters inside the object, so earlier pointers would
        // dangle. libpq copies the values while sending, so both vectors may go on return.
        std::vector<const char*> values;
        for (const std::string& text : texts) {
            values.push_back(text.c_str());
        }
        return PQsendQueryPrepared(pg, name_.c_str(), static_cast<int>(values.size()),
                                   values.data(), nullptr, nullptr, 1) == 1 &&
               PQpipelineSync(pg) == 1;
    };
    std::string failure;
    bool stopped = false;
    size_t finished = 0;
    // Sends the runs up to the one before limit.
    const auto send_due = [&](size_t limit) {
        while (sent < binds.size() && sent < limit) {
            if (!send_next()) {
                failure = one_line(PQerrorMessage(pg));
                return false;
            }
        }
        return true;
    };
    // Reads one run's results to its sync; its rows go to on_row unless the reading stopped.
    const auto read_run = [&] {
        // In pipeline mode a null result ends one query's answers, not the connection's. The sync
        // marker comes after it and is fetched separately below.
        for (PGresult* result; (result = PQgetResult(pg)) != nullptr;) {
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_TUPLES_OK && !stopped && failure.empty()) {
                take_result(result);
                // The next run goes once half of this one's rows are handed over: a reading
                // that stops at its first rows sends nothing it would have to drop.
                const int half = rows_ / 2;
                // row_ itself is the loop counter because the column_ methods, called from on_row,
                // read the row it points at.
                for (; row_ < rows_; ++row_) {
                    // finished still counts only the runs before this one, so finished + 2 allows
                    // this run and the next. With 10 rows the next run goes out before row 5 is
                    // handed over, with one row before that row; with none the loop does not start
                    // and the outer loop sends it.
                    if (row_ == half && !send_due(finished + ahead)) {
                        break;
                    }
                    if (!on_row()) {
                        stopped = true;
                        break;
                    }
                }
                take_result(nullptr);
                continue;
            }
            // Only the first failure is kept, since the later ones are often its consequences.
            if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && failure.empty()) {
                const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
                failure = one_line(primary != nullptr ? primary : PQresultErrorMessage(result));
            }
            PQclear(result);
        }
        PGresult* sync = PQgetResult(pg);
        if (PQresultStatus(sync) != PGRES_PIPELINE_SYNC && failure.empty()) {
            failure = one_line(PQerrorMessage(pg));
        }
        PQclear(sync);
    };
    while (finished < binds.size() && !stopped && failure.empty()) {
        // Usually sends nothing, as the run already went out halfway through the one before. It
        // matters for the first run and after a run without rows.
        if (!send_due(finished + 1)) {
            break;
        }
        read_run();
        ++finished;
    }
    // What was sent beyond is read and dropped: the connection must be left idle.
    for (; finished < sent; ++finished) {
        read_run();
    }
    take_result(nullptr);
    // libpq leaves pipeline mode only when every result has been read, and plain calls such as
    // PQexec are refused until it has. Doing this before the throw lets the caller use the
    // connection again.
    PQexitPipelineMode(pg);
    if (!failure.empty()) {
        connection_.fail(failure);
    }
}

bool Statement::step_on_server() {
    // A null result_ means not run yet. If the server refuses the statement, check_result throws
    // before take_result, so result_ stays null and the next step sends it again. After the last
    // row, further steps keep returning false until a reset.
    if (result_ == nullptr) {
        std::vector<const char*> values;
        std::vector<int> lengths;
        std::vector<int> formats;
        for (const Parameter& p : parameters_) {
            values.push_back(p.null ? nullptr : p.bytes.c_str());
            lengths.push_back(static_cast<int>(p.bytes.size()));
            formats.push_back(p.binary ? 1 : 0);
        }
        // The final 1 asks for all result columns in binary, which column_int64 and column_bytes
        // rely on. The lengths matter only for binary parameters; text ones end at their NUL.
        PGresult* result = PQexecPrepared(connection_.server_handle(), name_.c_str(),
                                          static_cast<int>(values.size()), values.data(),
                                          lengths.data(), formats.data(), 1);
        check_result(connection_, result);
        take_result(result);
    } else {
        ++row_;
    }
    return row_ < rows_;
}

bool Statement::step() {
    if (connection_.is_server()) {
        return step_on_server();
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // The handle keeps its error message across the reset, so fail can still read it, and the
    // statement is ready for another try.
    sqlite3_reset(stmt_);
    connection_.fail(rc);
}

void Statement::run() {
    // A row that the statement does return is dropped unread.
    step();
    reset();
}

void Statement::reset() {
    if (connection_.is_server()) {
        PQclear(result_);
        result_ = nullptr;
        row_ = -1;
        rows_ = 0;
        return;
    }
    sqlite3_reset(stmt_);
}

int64_t Statement::column_int64(int column) const {
    if (connection_.is_server()) {
        // A NULL, a column out of range or a row past the end reads as 0, so a caller who must
        // tell NULL from 0 asks column_is_null first.
        if (row_ >= rows_ || column < 0 || static_cast<size_t>(column) >= types_.size() ||
            PQgetisnull(result_, row_, column) != 0) {
            return 0;
        }
        const char* value = PQgetvalue(result_, row_, column);
        if (types_[static_cast<size_t>(column)] == int8_oid) {
            uint64_t bits = 0;
            // The value lies in libpq's buffer with no promise of alignment, so it is copied out
            // before its byte order is turned.
            std::memcpy(&bits, value, sizeof bits);
            return static_cast<int64_t>(be64toh(bits));
        }
        const int size = PQgetlength(result_, row_, column);
        switch (types_[static_cast<size_t>(column)]) {
        case int8_oid:
        case int4_oid:
        case int2_oid:
        case bool_oid: {
            // Signed, big-endian, of the type's size.
            const uint64_t bits = big_endian(value, size);
            // Moves the value's sign bit to the top and back, so that the right shift fills with
            // copies of it. For an int2 of -2 the bits are fffe and shift is 48: fffe000000000000
            // shifted back gives -2. A bool is one byte and comes out as 0 or 1.
            const int shift = 64 - 8 * size;
            return shift == 0 ? static_cast<int64_t>(bits)
                              : static_cast<int64_t>(bits << shift) >> shift;
        }
        default:
            // This also meets results that merely look like integers: PostgreSQL's sum() over a
            // bigint column is numeric, and needs a cast in the SQL to be read here.
            connection_.fail("column " + std::to_string(column) + " is not an integer");
        }
    }
    return sqlite3_column_int64(stmt_, column);
}

bool Statement::column_is_null(int column) const {
    if (connection_.is_server()) {
        return row_ >= rows_ || PQgetisnull(result_, row_, column) != 0;
    }
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::string_view Statement::column_bytes(int column) const {
    if (connection_.is_server()) {
        if (column_is_null(column)) {
            return {};
        }
        // Binary results: text, and bytea, are their bytes as they are.
        return {PQgetvalue(result_, row_, column),
                static_cast<size_t>(PQgetlength(result_, row_, column))};
    }
    // The blob is asked for before its size because the first call may convert the value, and the
    // size must be that of the converted form. SQLite gives a null pointer for NULL and for a
    // zero-length blob alike, so both come back empty.
    const void* data = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    if (data == nullptr) {
        return {};
    }
    return {static_cast<const char*>(data), static_cast<size_t>(size)};
}

Transaction::Transaction(Connection& connection) : connection_(connection) {
    // IMMEDIATE takes SQLite's write lock at once, so a busy database fails here and not halfway
    // through the work. If this throws, the object was never built and no rollback follows.
    connection_.exec(connection.is_server() ? "BEGIN" : "BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (open_ && connection_.is_server()) {
        // A connection that is gone has no transaction left to end.
        if (PQstatus(connection_.server_handle()) == CONNECTION_OK) {
            PQclear(PQexec(connection_.server_handle(), "ROLLBACK"));
        }
    } else if (open_) {
        // A rollback cannot fail in a way the caller could act on while it is already leaving
        // through an exception; SQLite rolls back on close in any case.
        sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::commit() {
    if (connection_.is_server()) {
        // A transaction that failed part way ends with "ROLLBACK" as COMMIT's answer, which
        // is no success: the rows are not there.
        PGresult* result = PQexec(connection_.server_handle(), "COMMIT");
        // open_ is still true if this throws, so the destructor goes on to send a ROLLBACK.
        check_result(connection_, result);
        const std::string tag = PQcmdStatus(result);
        PQclear(result);
        open_ = false;
        if (tag != "COMMIT") {
            connection_.fail("the transaction was rolled back");
        }
        return;
    }
    // COMMIT may fail on a busy database and leave the transaction open; open_ is cleared only
    // after success, so that the destructor rolls back.
    connection_.exec("COMMIT");
    open_ = false;
}

CopyIn::CopyIn(Connection& connection, std::string_view table, std::string_view columns,
               int column_count)
    : connection_(connection), table_(table), columns_(columns), column_count_(column_count) {
    if (!connection.is_server()) {
        connection.fail("COPY is a server's");
    }
    copy_ = connection.may_copy_into(table_);
}

// Fields arrive one by one, and in_row_ counts how far the current row has come; a row is counted
// in rows_ only when its last field is in. In COPY form a row with the single value 5 is 00 01,
// then the length 00 00 00 08, then seven zero bytes and 05.
void CopyIn::add(int64_t value) {
    if (!copy_) {
        values_.push_back(std::to_string(value));
        formats_.push_back(0);
        if (++in_row_ == column_count_) {
            in_row_ = 0;
            ++rows_;
        }
        return;
    }
    if (in_row_ == 0) {
        if (buffer_.empty()) {
            // The binary format's signature, no flags, no header extension.
            buffer_.append("PGCOPY\n\377\r\n\0", 11);
            put_big_endian(buffer_, 0, 4);
            put_big_endian(buffer_, 0, 4);
        }
        put_big_endian(buffer_, static_cast<uint64_t>(column_count_), 2);
    }
    // Binary COPY does not convert between types, so the column must be a bigint. The INSERT form
    // sends text and would suit any integer column.
    put_big_endian(buffer_, 8, 4);
    put_big_endian(buffer_, static_cast<uint64_t>(value), 8);
    if (++in_row_ == column_count_) {
        in_row_ = 0;
        ++rows_;
    }
}

void CopyIn::add_bytes(std::span<const char> bytes) {
    if (!copy_) {
        values_.emplace_back(bytes.data(), bytes.size());
        formats_.push_back(1);
        if (++in_row_ == column_count_) {
            in_row_ = 0;
            ++rows_;
        }
        return;
    }
    if (in_row_ == 0) {
        if (buffer_.empty()) {
            buffer_.append("PGCOPY\n\377\r\n\0", 11);
            put_big_endian(buffer_, 0, 4);
            put_big_endian(buffer_, 0, 4);
        }
        put_big_endian(buffer_, static_cast<uint64_t>(column_count_), 2);
    }
    // The length comes before the bytes, so they may hold anything, NULs included. An empty span
    // is written as length 0, an empty value and not NULL.
    put_big_endian(buffer_, bytes.size(), 4);
    buffer_.append(bytes.data(), bytes.size());
    if (++in_row_ == column_count_) {
        in_row_ = 0;
        ++rows_;
    }
}

// Each INSERT is a command of its own: 2,500 rows go as 1,000, 1,000 and 500. Without a
// Transaction around them, the batches before a failed one stay in the table, whereas a COPY is
// all or nothing.
void CopyIn::insert_rows() {
    // The protocol numbers parameters with 16 bits, at most 65,535 to a statement, so 1,000 rows
    // leave room for up to 65 columns.
    constexpr size_t rows_per_insert = 1000;
    const auto columns = static_cast<size_t>(column_count_);
    for (size_t first = 0; first < rows_; first += rows_per_insert) {
        const size_t count = std::min(rows_per_insert, rows_ - first);
        std::string sql = "INSERT INTO " + table_ + " (" + columns_ + ") VALUES ";
        std::vector<const char*> values;
        std::vector<int> lengths;
        std::vector<int> formats;
        for (size_t row = 0; row < count; ++row) {
            sql += row == 0 ? "(" : ", (";
            for (size_t column = 0; column < columns; ++column) {
                // field counts through all the rows, the placeholder only through this batch. With
                // 3 columns, first 1000, row 1 and column 2, the field is 1001 * 3 + 2 = 3005 and
                // its placeholder is $6.
                const size_t field = (first + row) * columns + column;
                sql += (column == 0 ? "$" : ", $") + std::to_string(row * columns + column + 1);
                values.push_back(values_[field].c_str());
                lengths.push_back(static_cast<int>(values_[field].size()));
                formats.push_back(formats_[field]);
            }
            sql += ")";
        }
        check_and_clear(connection_,
                        PQexecParams(connection_.server_handle(), sql.c_str(),
                                     static_cast<int>(values.size()), nullptr, values.data(),
                                     lengths.data(), formats.data(), 0));
    }
}

// Expects whole rows: the caller must have added every field of the last one.
void CopyIn::finish() {
    if (!copy_) {
        insert_rows();
        rows_ = 0;
        in_row_ = 0;
        values_.clear();
        formats_.clear();
        return;
    }
    if (rows_ == 0) {
        buffer_.clear();
        return;
    }
    put_big_endian(buffer_, 0xffff, 2); // the trailer: a field count of -1
    PGconn* pg = connection_.server_handle();
    const std::string command = "COPY " + table_ + " (" + columns_ + ") FROM STDIN (FORMAT binary)";
    check_and_clear(connection_, PQexec(pg, command.c_str()));
    // Pieces of 1 MiB keep each size well within the int that PQputCopyData takes. They may cut a
    // row anywhere, as the server reads them as one stream.
    constexpr size_t chunk = size_t{1} << 20;
    bool sent = true;
    for (size_t at = 0; at < buffer_.size() && sent; at += chunk) {
        const size_t size = std::min(chunk, buffer_.size() - at);
        sent = PQputCopyData(pg, buffer_.data() + at, static_cast<int>(size)) == 1;
    }
    buffer_.clear();
    rows_ = 0;
    in_row_ = 0;
    // A message in place of the null pointer makes the server fail the COPY, so a transfer that
    // broke off leaves no rows behind.
    if (PQputCopyEnd(pg, sent ? nullptr : "the rows could not be sent") != 1) {
        connection_.fail(one_line(PQerrorMessage(pg)));
    }
    // The COPY's own result, then the end of the command.
    PGresult* result = PQgetResult(pg);
    bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    // Copied before PQclear frees the text it comes from.
    const std::string reason = one_line(ok ? "" : PQresultErrorMessage(result));
    PQclear(result);
    // libpq takes no new command until PQgetResult has returned null, so this runs before a
    // failure is thrown.
    while ((result = PQgetResult(pg)) != nullptr) {
        PQclear(result);
    }
    if (!ok) {
        connection_.fail(reason);
    }
}

} // namespace sql

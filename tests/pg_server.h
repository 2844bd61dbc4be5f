#pragma once

// A PostgreSQL server of the test's own (Debian's postgresql package): made with initdb in a
// temporary directory and listening on a unix socket there; on the network (127.0.0.1 alone)
// only when the test asks for it.

#include "other_user.h"
#include "temp_dir.h"

#include <memory>
#include <string>
#include <sys/types.h>

/// What a server listens on besides its socket.
enum class PgNetwork {
    none,  ///< nothing: its socket alone
    plain, ///< 127.0.0.1 on a free port, without TLS
    tls,   ///< 127.0.0.1 on a free port, offering TLS with a self-signed certificate
};

/// Starts a server when made and stops it when it goes. Run as root, the server runs as a user
/// made for it (OtherUser), which goes with it; otherwise as the test's own user. The server is
/// told to stop when the test process dies however it dies (a parent-death signal), so that no
/// server outlives its test, also when ctest kills the test at its timeout.
///
/// Its superuser is "brim", trusted on the socket (the socket's directory is the server's
/// user's alone, or the test's). On 127.0.0.1 (PgNetwork::plain, tls) it logs in with a
/// password made for the server alone, and the server logs every connection
/// (log_connections), with whether it used SSL. TLS is never used on the socket.
class PgServer {
  public:
    explicit PgServer(PgNetwork network = PgNetwork::none);
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    /// False when the server could not be started; problem() says why.
    bool running() const { return pid_ > 0; }
    const std::string& problem() const { return problem_; }

    /// The libpq address of a database of the server as user ("host=... port=... user=...
    /// dbname=...").
    std::string address(const std::string& dbname, const std::string& user = "brim") const;
    /// The libpq address of a database of the server on 127.0.0.1 as brim, its password in it
    /// ("host=127.0.0.1 port=... user=brim password=... dbname=..."); for PgNetwork::plain
    /// and tls.
    std::string network_address(const std::string& dbname) const;
    /// brim's password on 127.0.0.1.
    const std::string& password() const { return password_; }
    /// What the server has written to its log so far.
    std::string log() const;
    /// Makes a fresh, empty database; returns its address (empty on failure, with the reason
    /// added to the test's failures).
    std::string make_database(const std::string& user = "brim");
    /// Runs SQL (psql -v ON_ERROR_STOP=1 -At) against dbname as user; what psql printed to
    /// its output and error output, the exit status in status.
    std::string psql(const std::string& dbname, const std::string& sql, int* status = nullptr,
                     const std::string& user = "brim") const;

    /// Stops the server at once (immediate shutdown), as a machine that goes away would.
    void stop();
    /// Starts it again on the same files.
    bool start();

    const std::string& socket_dir() const { return dir_->path(); }
    int port() const { return port_; }

  private:
    bool run_as_server(const std::vector<std::string>& argv, std::string* output) const;
    bool write_server_file(const std::string& name, const std::string& text) const;
    bool set_up_network();

    std::unique_ptr<OtherUser> user_;
    std::unique_ptr<TempDir> dir_;
    PgNetwork network_;
    int port_ = 0;
    std::string password_;
    pid_t pid_ = -1;
    int databases_ = 0;
    std::string problem_;
};

/// One server for the whole test program, started at its first use and stopped as the program
/// ends (or dies).
PgServer& shared_pg_server();

/// True when the tests run against a PostgreSQL server (BRIM_TEST_DB=postgresql).
bool testing_on_server();

/// The scan database a test writes: the file dir/relative, or, when testing_on_server(), a
/// fresh database of the program's own server (its address).
std::string test_scan_database(const TempDir& dir, const std::string& relative = "scans.sqlite");

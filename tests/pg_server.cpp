/*
 * Runs a throwaway PostgreSQL server for tests by forking the server's own programs. The
 * constructor prepares a directory, runs initdb in it, writes the network files when asked and
 * calls start(); from then on pid_ above 0 means running, and problem_ holds the reason when a
 * step fails. Children become their programs through exec_child: one-off commands are read through
 * a pipe to their end, while the server writes to a log file and is kept by pid_. The free
 * functions at the end choose between a file path and a fresh database on one shared server.
 */
#include "pg_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <string_view>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const std::string bin = "/usr/lib/postgresql/15/bin/";

// In a child: drops to uid and gid when given (root's tests), dies with its parent, and runs
// argv; its output and error output on out when given.
[[noreturn]] void exec_child(const std::vector<std::string>& argv, uid_t uid, gid_t gid,
                             pid_t parent, int out) {
    // The copies made by dup2 lose close-on-exec, so they survive execv while the original
    // descriptor closes.
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) {
        dup2(null, 0);
    }
    // The groups go first: after setuid the process is no longer root and could not change them. A
    // uid of -1 keeps the current user.
    if (uid != static_cast<uid_t>(-1) &&
        (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) {
        // _exit, not exit: the forked copy must not run the test program's exit handlers or flush
        // its buffers a second time.
        _exit(126);
    }
    // Set after the change of user, which clears it; SIGQUIT is the server's immediate stop.
    prctl(PR_SET_PDEATHSIG, SIGQUIT);
    // A parent that died before prctl would never trigger the signal; the changed parent id shows
    // it.
    if (getppid() != parent) {
        _exit(125);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

// A TCP port of 127.0.0.1 that nothing listens on now (0 when none could be had).
int free_port() {
    // Port 0 in the zeroed address lets the kernel choose; getsockname reads the choice back.
    // Closing the socket frees the port again, so it is only a candidate.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

// 24 hexadecimal digits: nothing in them needs quoting, either in the SQL literal or in the libpq
// address.
std::string random_password() {
    std::random_device random;
    std::string password;
    for (int i = 0; i < 24; ++i) {
        password += "0123456789abcdef"[random() % 16];
    }
    return password;
}

} // namespace

// Runs argv to its end as the server's user (the current one when user_ is null). True only for a
// normal exit with status 0, so exec_child's 125 to 127 count as failures; output is filled then
// too.
bool PgServer::run_as_server(const std::vector<std::string>& argv, std::string* output) const {
    int pipe_fds[2] = {-1, -1};
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        exec_child(argv, user_ ? user_->uid() : static_cast<uid_t>(-1),
                   user_ ? user_->gid() : static_cast<gid_t>(-1), parent, pipe_fds[1]);
    }
    // While the parent held the write end, read would never see the end of the output.
    close(pipe_fds[1]);
    std::string text;
    char buffer[4096];
    // Read before waiting: a child with more output than the pipe holds would block, and waitpid
    // with it.
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(n));
    }
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (output != nullptr) {
        *output = text;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Replaces a file in the data directory, which initdb must have made. Written by root, the file is
// handed to the server's user, who could not read it otherwise.
bool PgServer::write_server_file(const std::string& name, const std::string& text) const {
    const std::string path = dir_->path() + "/data/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const bool owned = !user_ || fchown(fd, user_->uid(), user_->gid()) == 0;
    // close stands first so that it runs even when the write failed.
    return close(fd) == 0 && written && owned;
}

// Must run between initdb and the first start(), so that the server finds these files as it comes
// up.
bool PgServer::set_up_network() {
    // On 127.0.0.1 brim needs its password: any user of the machine may reach that address.
    if (!write_server_file("pg_hba.conf", "local all all trust\n"
                                          "host all all 127.0.0.1/32 scram-sha-256\n")) {
        problem_ = "cannot write pg_hba.conf";
        return false;
    }
    if (network_ == PgNetwork::tls) {
        // The server's own certificate, signed by itself; the key the server's user's alone,
        // as the server demands.
        const std::string data = dir_->path() + "/data/";
        std::string output;
        // Run as the server's user, so that the key and certificate belong to it.
        if (!run_as_server({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                            "-keyout", data + "server.key", "-out", data + "server.crt", "-days",
                            "2", "-subj", "/CN=127.0.0.1"},
                           &output) ||
            chmod((data + "server.key").c_str(), 0600) != 0) {
            problem_ = "cannot make the server's certificate: " + output;
            return false;
        }
    }
    return true;
}

// Each early return leaves pid_ at -1, so running() is false and problem_ tells why.
PgServer::PgServer(PgNetwork network) : network_(network) {
    if (geteuid() == 0) {
        user_ = std::make_unique<OtherUser>();
        if (!user_->exists()) {
            problem_ = user_->skip_reason();
            return;
        }
    }
    dir_ = std::make_unique<TempDir>();
    // initdb runs as this user and has to create data inside the directory.
    if (user_ && chown(dir_->path().c_str(), user_->uid(), user_->gid()) != 0) {
        problem_ = "cannot give " + dir_->path() + " to " + user_->name();
        return;
    }
    // Without a network address the port only names the socket.
    port_ = 20000 + static_cast<int>(getpid() % 20000);
    std::string output;
    if (!run_as_server({bin + "initdb", "-D", dir_->path() + "/data", "-U", "brim", "-A", "trust",
                        "-E", "UTF8", "--no-locale", "--no-sync"},
                       &output)) {
        problem_ = "initdb failed: " + output;
        return;
    }
    if (network_ == PgNetwork::none) {
        start();
        return;
    }
    if (!set_up_network()) {
        return;
    }
    // A port free a moment ago may be taken before the server listens on it: then another.
    for (int attempt = 0; attempt < 5 && !running(); ++attempt) {
        port_ = free_port();
        start();
    }
    if (!running()) {
        return;
    }
    // Failed attempts leave their message behind, and a later successful start() does not clear
    // it.
    problem_.clear();
    password_ = random_password();
    int status = 0;
    // Goes over the socket, where brim is trusted and needs no password yet.
    output = psql("postgres", "ALTER ROLE brim PASSWORD '" + password_ + "'", &status);
    if (status != 0) {
        problem_ = "cannot give brim a password: " + output;
        stop();
    }
}

// Does nothing when the server already runs, and fails when the constructor gave up before making
// the directory.
bool PgServer::start() {
    if (pid_ > 0 || dir_ == nullptr) {
        return pid_ > 0;
    }
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // Opened before the change of user, and the descriptor stays usable after it. Appending
        // keeps the log of earlier runs across a restart.
        const int log = open((dir_->path() + "/data/server.log").c_str(),
                             O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        // Without fsync, commits still reach the kernel's cache, so they outlive a killed server,
        // though not a crash of the machine.
        std::vector<std::string> argv = {bin + "postgres",    "-D", dir_->path() + "/data", "-k",
                                         dir_->path(),        "-p", std::to_string(port_),  "-c",
                                         "fsync=off",         "-c", "full_page_writes=off", "-c",
                                         "max_connections=60"};
        if (network_ == PgNetwork::none) {
            argv.insert(argv.end(), {"-c", "listen_addresses="});
        } else {
            argv.insert(argv.end(),
                        {"-c", "listen_addresses=127.0.0.1", "-c", "log_connections=on"});
        }
        // The server looks for server.crt and server.key in its data directory by default, the
        // names set_up_network() uses.
        if (network_ == PgNetwork::tls) {
            argv.insert(argv.end(), {"-c", "ssl=on"});
        }
        exec_child(argv, user_ ? user_->uid() : static_cast<uid_t>(-1),
                   user_ ? user_->gid() : static_cast<gid_t>(-1), parent, log);
    }
    // Ready once it answers on its socket.
    for (int attempt = 0; attempt < 300; ++attempt) {
        std::string output;
        if (run_as_server(
                {bin + "pg_isready", "-q", "-h", dir_->path(), "-p", std::to_string(port_)},
                &output)) {
            return true;
        }
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the server lives. Once it is reaped, pid_ must be
        // reset, or stop() could signal a process that reused the number.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            problem_ = "the server stopped as it started (see its log)";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    problem_ = "the server did not answer within 15 seconds";
    stop();
    return false;
}

// Waits until the process is gone, so start() can reuse the same files; the server then recovers
// from its write-ahead log. A second call does nothing.
void PgServer::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGQUIT);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

// The server must be down before its directory and then its user go.
PgServer::~PgServer() {
    stop();
    dir_.reset();
    user_.reset();
}

// A host that is a path makes libpq use the unix socket there, and the port selects the socket
// file. Values are not quoted, so they must not contain spaces.
std::string PgServer::address(const std::string& dbname, const std::string& user) const {
    return "host=" + dir_->path() + " port=" + std::to_string(port_) + " user=" + user +
           " dbname=" + dbname;
}

std::string PgServer::network_address(const std::string& dbname) const {
    return "host=127.0.0.1 port=" + std::to_string(port_) + " user=brim password=" + password_ +
           " dbname=" + dbname;
}

// Reads the whole file anew at each call; a missing or empty log gives an empty string.
std::string PgServer::log() const {
    std::ifstream in(dir_->path() + "/data/server.log", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string PgServer::psql(const std::string& dbname, const std::string& sql, int* status,
                           const std::string& user) const {
    int pipe_fds[2] = {-1, -1};
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return {};
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The test's own user: the socket's directory lets it in (0700 of the server's user
        // is reached by root; as a normal user it is the test's own).
        exec_child({"/usr/bin/psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-At", "-d",
                    address(dbname, user), "-c", sql},
                   static_cast<uid_t>(-1), 0, parent, pipe_fds[1]);
    }
    close(pipe_fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(n));
    }
    close(pipe_fds[0]);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    // A psql ended by a signal has no exit status and reports -1.
    if (status != nullptr) {
        *status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    }
    return text;
}

// Names count up: scans1, scans2. The counter moves even when creation fails, so no name is tried
// twice. brim creates and owns the database, also when the address is for another user.
std::string PgServer::make_database(const std::string& user) {
    const std::string name = "scans" + std::to_string(++databases_);
    int status = 0;
    const std::string output = psql("postgres", "CREATE DATABASE " + name, &status);
    if (status != 0) {
        ADD_FAILURE() << "CREATE DATABASE " << name << ": " << output;
        return {};
    }
    return address(name, user);
}

// Constructed inside the first call, without a network address. A failed start is not retried:
// later calls get the same stopped server.
PgServer& shared_pg_server() {
    static PgServer server;
    return server;
}

bool testing_on_server() {
    const char* chosen = std::getenv("BRIM_TEST_DB");
    return chosen != nullptr && std::string_view(chosen) == "postgresql";
}

// Without a running server the test is marked failed but still gets a file path to go on with.
std::string test_scan_database(const TempDir& dir, const std::string& relative) {
    if (!testing_on_server()) {
        return dir / relative;
    }
    PgServer& server = shared_pg_server();
    if (!server.running()) {
        ADD_FAILURE() << "no PostgreSQL server: " << server.problem();
        return dir / relative;
    }
    return server.make_database();
}

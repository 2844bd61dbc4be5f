#include "pg_server.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <string_view>
#include <sys/prctl.h>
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
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) {
        dup2(null, 0);
    }
    if (uid != static_cast<uid_t>(-1) &&
        (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) {
        _exit(126);
    }
    // Set after the change of user, which clears it; SIGQUIT is the server's immediate stop.
    prctl(PR_SET_PDEATHSIG, SIGQUIT);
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

} // namespace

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
    close(pipe_fds[1]);
    std::string text;
    char buffer[4096];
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

PgServer::PgServer() {
    if (geteuid() == 0) {
        user_ = std::make_unique<OtherUser>();
        if (!user_->exists()) {
            problem_ = user_->skip_reason();
            return;
        }
    }
    dir_ = std::make_unique<TempDir>();
    if (user_ && chown(dir_->path().c_str(), user_->uid(), user_->gid()) != 0) {
        problem_ = "cannot give " + dir_->path() + " to " + user_->name();
        return;
    }
    // The socket's name holds the port; the server listens on no network address at all.
    port_ = 20000 + static_cast<int>(getpid() % 20000);
    std::string output;
    if (!run_as_server({bin + "initdb", "-D", dir_->path() + "/data", "-U", "brim", "-A", "trust",
                        "-E", "UTF8", "--no-locale", "--no-sync"},
                       &output)) {
        problem_ = "initdb failed: " + output;
        return;
    }
    start();
}

bool PgServer::start() {
    if (pid_ > 0 || dir_ == nullptr) {
        return pid_ > 0;
    }
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        const int log = open((dir_->path() + "/data/server.log").c_str(),
                             O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        exec_child({bin + "postgres", "-D", dir_->path() + "/data", "-k", dir_->path(), "-p",
                    std::to_string(port_), "-c", "listen_addresses=", "-c", "fsync=off", "-c",
                    "full_page_writes=off", "-c", "max_connections=60"},
                   user_ ? user_->uid() : static_cast<uid_t>(-1),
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

void PgServer::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGQUIT);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

PgServer::~PgServer() {
    stop();
    dir_.reset();
    user_.reset();
}

std::string PgServer::address(const std::string& dbname, const std::string& user) const {
    return "host=" + dir_->path() + " port=" + std::to_string(port_) + " user=" + user +
           " dbname=" + dbname;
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
    if (status != nullptr) {
        *status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    }
    return text;
}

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

PgServer& shared_pg_server() {
    static PgServer server;
    return server;
}

bool testing_on_server() {
    const char* chosen = std::getenv("BRIM_TEST_DB");
    return chosen != nullptr && std::string_view(chosen) == "postgresql";
}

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

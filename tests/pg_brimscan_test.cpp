// brimscan on a scan database of a real PostgreSQL server (tests/pg_server.h): what it prints
// from a scan there is what it prints from the SQLite file; many hosts push at once; a host's
// role writes only its own host's scans; a server that goes away in the middle of a scan
// leaves the previous complete scan and the tree file.
#include "brimscan_run.h"
#include "db/scan_database.h"
#include "db/scan_reader.h"
#include "db/sql_connection.h"
#include "pg_server.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Every name below root, and root, last written at one fixed time, so that two scans of the
// same tree give the same figures whenever they run.
void fix_times(const std::string& root) {
    const timespec when[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        utimensat(AT_FDCWD, entry.path().c_str(), when, AT_SYMLINK_NOFOLLOW);
    }
    utimensat(AT_FDCWD, root.c_str(), when, AT_SYMLINK_NOFOLLOW);
}

void write_file(const std::string& path, size_t size) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// A small drive: nested directories, a hard link across directories, a name that is not UTF-8.
void make_tree(const std::string& root) {
    write_file(root + "/a/f1", 5000);
    write_file(root + "/a/b/g", 300);
    fs::create_directories(root + "/c");
    fs::create_hard_link(root + "/a/f1", root + "/c/f1link");
    write_file(root + "/caf\xE9/h", 70000);
    fix_times(root);
}

// The times of day, which two runs cannot share.
std::string without_times(const std::string& text) {
    static const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ|"timestamp":\d+)");
    return std::regex_replace(text, time, "TIME");
}

// brimscan's scan database chosen by each test (BRIMVIEW_DB), given back as it was at the end.
class WithScanDatabase : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* given = std::getenv("BRIMVIEW_DB")) {
            given_db = given;
        }
        // The tree files in the per-user place, not on the drive: the drive's figures stay
        // those of its own files.
        setenv("BRIMVIEW_TREE_ON_DRIVE", "0", 1);
    }
    void TearDown() override {
        given_db ? setenv("BRIMVIEW_DB", given_db->c_str(), 1) : unsetenv("BRIMVIEW_DB");
        unsetenv("BRIMVIEW_TREE_ON_DRIVE");
    }
    static void use(const std::string& database) { setenv("BRIMVIEW_DB", database.c_str(), 1); }

    TempDir temp;
    std::optional<std::string> given_db;
};

// On the program's one server, on its socket.
class OnServer : public WithScanDatabase {
  protected:
    void SetUp() override {
        WithScanDatabase::SetUp();
        ASSERT_TRUE(server.running()) << server.problem();
    }

    PgServer& server = shared_pg_server();
};

// What the commands that read a drive's scans print of a drive scanned twice, a file added
// between the scans.
std::vector<std::string> outputs_of_two_scans(const std::string& root) {
    std::vector<std::string> outputs;
    const ProgramRun first = brimscan({"scan", root});
    EXPECT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(first.err, "");
    write_file(root + "/c/new", 2);
    fix_times(root);
    const ProgramRun second = brimscan({"scan", root});
    EXPECT_EQ(second.exit_code, 0) << second.err;
    for (const std::vector<std::string>& command : {std::vector<std::string>{"tree"},
                                                    {"pie"},
                                                    {"files"},
                                                    {"scans"},
                                                    {"diff"},
                                                    {"export", "--format", "csv"},
                                                    {"export", "--format", "json"},
                                                    {"export", "--format", "ncdu"}}) {
        std::vector<std::string> args = command;
        args.push_back(root);
        const ProgramRun run = brimscan(args);
        EXPECT_EQ(run.exit_code, 0) << command[0] << ": " << run.err;
        EXPECT_EQ(run.err, "") << command[0];
        outputs.push_back(command[0] + ":\n" + without_times(run.out));
    }
    fs::remove(root + "/c/new");
    return outputs;
}

TEST_F(OnServer, EveryCommandPrintsFromTheServerWhatItPrintsFromTheFile) {
    const std::string root = temp / "drive";
    make_tree(root);
    use(temp / "scans.sqlite");
    const std::vector<std::string> from_file = outputs_of_two_scans(root);
    use(server.make_database());
    const std::vector<std::string> from_server = outputs_of_two_scans(root);
    ASSERT_EQ(from_server.size(), from_file.size());
    for (size_t i = 0; i < from_file.size(); ++i) {
        EXPECT_EQ(from_server[i], from_file[i]);
    }
    // The listing of scans, the comparison and the largest files come from the database
    // alone: they show both scans and the file added between them.
    EXPECT_NE(from_server[3].find("scans:\n2\tTIME\t5\t4\t75302\t"), std::string::npos)
        << from_server[3];
    EXPECT_NE(from_server[3].find("\n1\tTIME\t5\t3\t75300\t"), std::string::npos) << from_server[3];
    EXPECT_NE(from_server[4].find("+2 bytes, +1 file"), std::string::npos) << from_server[4];
    EXPECT_NE(from_server[2].find(root + "/c/new"), std::string::npos) << from_server[2];
}

TEST_F(OnServer, AnAddressWithAPasswordIsNeverShown) {
    // Nothing listens there: the connection fails, and the message names the place alone.
    const std::string address =
        "host=" + temp.path() + " port=1 user=ann password=s3cret-word dbname=scans";
    for (const std::string& database :
         {address, std::string("postgresql://ann:s3cret-word@127.0.0.1:1/scans")}) {
        use(database);
        const std::string root = temp / "drive";
        write_file(root + "/f", 10);
        const ProgramRun scan = brimscan({"scan", root});
        EXPECT_EQ(scan.exit_code, 0) << scan.err;
        EXPECT_EQ(scan.err.find("s3cret"), std::string::npos) << scan.err;
        EXPECT_NE(scan.err.find("the scan is not recorded"), std::string::npos) << scan.err;
        const ProgramRun scans = brimscan({"scans", root});
        EXPECT_EQ(scans.exit_code, 5);
        EXPECT_EQ(scans.err.find("s3cret"), std::string::npos) << scans.err;
        const ProgramRun push = brimscan({"push", root, "--to", database});
        EXPECT_EQ((push.out + push.err).find("s3cret"), std::string::npos) << push.err;
    }
    use(address);
    const ProgramRun scans = brimscan({"scans", temp / "drive"});
    EXPECT_NE(scans.err.find(temp.path() + "/1/scans:"), std::string::npos) << scans.err;
}

} // namespace

namespace {

// brimscan started with BRIMVIEW_DB set to database for it alone, its output and error output
// into files; returns its process id.
pid_t start_brimscan(const std::string& database, const std::vector<std::string>& args,
                     const std::string& output) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("BRIMVIEW_DB", database.c_str(), 1);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> argv{const_cast<char*>(BRIMSCAN_PATH)};
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(BRIMSCAN_PATH, argv.data());
        _exit(127);
    }
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int64_t count(const PgServer& server, const std::string& dbname, const std::string& sql) {
    int status = 0;
    const std::string out = server.psql(dbname, sql, &status);
    EXPECT_EQ(status, 0) << out;
    return std::atoll(out.c_str());
}

std::string dbname_of(const std::string& address) {
    return address.substr(address.rfind('=') + 1);
}

} // namespace

TEST_F(OnServer, ThreeHostsPushAtOnceEachScanOnce) {
    const std::string root = temp / "drive";
    make_tree(root);
    const std::string server_db = server.make_database();
    // Each host's machine scanned the drive twice, offline, into a file of its own.
    const std::vector<std::string> hosts = {"alpha", "bravo", "charlie"};
    for (const std::string& host : hosts) {
        use(temp / (host + ".sqlite"));
        for (int scan = 0; scan < 2; ++scan) {
            ASSERT_EQ(brimscan({"scan", "--host", host, root}).exit_code, 0);
        }
    }
    std::vector<pid_t> pushes;
    for (const std::string& host : hosts) {
        pushes.push_back(start_brimscan(temp / (host + ".sqlite"),
                                        {"push", root, "--to", server_db}, temp / (host + ".out")));
    }
    for (size_t i = 0; i < hosts.size(); ++i) {
        EXPECT_EQ(wait_for(pushes[i]), 0) << file_text(temp / (hosts[i] + ".out"));
        const std::string out = file_text(temp / (hosts[i] + ".out"));
        EXPECT_TRUE(std::regex_match(out, std::regex("scan 1: pushed to [^\n]+ as scan \\d+\n"
                                                     "scan 2: pushed to [^\n]+ as scan \\d+\n")))
            << out;
    }
    const std::string db = dbname_of(server_db);
    EXPECT_EQ(server.psql(db, "SELECT host, count(*), sum(directories), min(complete) FROM scan "
                              "GROUP BY host ORDER BY host"),
              "alpha|2|10|1\nbravo|2|10|1\ncharlie|2|10|1\n");
    EXPECT_EQ(count(server, db, "SELECT count(*) FROM directory"), 6 * 5);
    EXPECT_EQ(count(server, db, "SELECT count(*) FROM large_file"), 6 * 3);
    EXPECT_EQ(count(server, db, "SELECT count(*) FROM linked_name"), 6 * 2);

    // Pushed again, nothing is copied twice; a scan made since goes alone.
    use(temp / "alpha.sqlite");
    ASSERT_EQ(brimscan({"scan", "--host", "alpha", root}).exit_code, 0);
    const ProgramRun again = brimscan({"push", root, "--to", server_db});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_TRUE(std::regex_match(again.out, std::regex("scan 1: on [^\n]+ already\n"
                                                       "scan 2: on [^\n]+ already\n"
                                                       "scan 3: pushed to [^\n]+ as scan 7\n")))
        << again.out;
    EXPECT_EQ(count(server, db, "SELECT count(*) FROM scan"), 7);
}

TEST_F(OnServer, APushCutOffPartWayLeavesNothingAndTheNextOneCompletesIt) {
    const std::string root = temp / "drive";
    make_tree(root);
    const std::string server_db = server.make_database();
    const std::string db = dbname_of(server_db);
    use(temp / "local.sqlite");
    ASSERT_EQ(brimscan({"scan", root}).exit_code, 0);
    // The first push makes the tables; the second waits on a lock of its large files until
    // its connection is cut, as a push killed there would leave it.
    ASSERT_EQ(brimscan({"push", root, "--to", server_db}).exit_code, 0);
    ASSERT_EQ(brimscan({"scan", root}).exit_code, 0);
    std::string error;
    sql::Connection holder(server_db, sql::OpenMode::read_write, 5000);
    sql::Transaction lock(holder);
    holder.exec("LOCK TABLE large_file IN ACCESS EXCLUSIVE MODE");
    const pid_t push =
        start_brimscan(temp / "local.sqlite", {"push", root, "--to", server_db}, temp / "push.out");
    int64_t waiting = 0;
    for (int i = 0; i < 200 && waiting == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sql::Statement blocked(holder, "SELECT count(*) FROM pg_locks WHERE NOT granted");
        waiting = blocked.step() ? blocked.column_int64(0) : 0;
    }
    ASSERT_EQ(waiting, 1);
    holder.exec("SELECT pg_terminate_backend(pid) FROM pg_locks WHERE NOT granted");
    EXPECT_EQ(wait_for(push), 5);
    EXPECT_NE(file_text(temp / "push.out").find("brimscan push: scan 2: "), std::string::npos)
        << file_text(temp / "push.out");
    lock.commit();
    EXPECT_EQ(server.psql(db, "SELECT count(*) FROM scan; SELECT count(*) FROM directory; "
                              "SELECT count(*) FROM scan_origin"),
              "1\n5\n1\n");
    const ProgramRun again = brimscan({"push", root, "--to", server_db});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_NE(again.out.find("scan 2: pushed to"), std::string::npos) << again.out;
    EXPECT_EQ(server.psql(db, "SELECT count(*) FROM scan WHERE complete = 1; "
                              "SELECT count(*) FROM directory"),
              "2\n10\n");
}

// The roles and rules of docs/database.md, as a reader of it would run them: one role per
// host, named as its scans name the host, that writes only that host's scans; a reader that
// sees all.
std::string row_level_security() {
    const std::string doc = file_text(std::string(BRIM_TEST_DATA) + "/../../docs/database.md");
    const size_t marker = doc.find("<!-- row-level security -->\n```sql\n");
    if (marker == std::string::npos) {
        ADD_FAILURE() << "docs/database.md has no SQL of its row-level security";
        return {};
    }
    const size_t begin = doc.find('\n', doc.find("```sql", marker)) + 1;
    return doc.substr(begin, doc.find("```", begin) - begin);
}

std::string as_user(const std::string& address, const std::string& user) {
    const size_t at = address.find(" user=brim ");
    return address.substr(0, at) + " user=" + user + address.substr(at + 10);
}

TEST_F(OnServer, AHostsRoleWritesOnlyItsOwnHostsScans) {
    const std::string root = temp / "drive";
    make_tree(root);
    const std::string owner = server.make_database();
    const std::string db = dbname_of(owner);
    // The owner's first scan makes the tables; then the rules.
    use(owner);
    ASSERT_EQ(brimscan({"scan", "--host", "web01", root}).exit_code, 0);
    int status = 0;
    const std::string made = server.psql(db, row_level_security(), &status);
    ASSERT_EQ(status, 0) << made;

    use(as_user(owner, "web01"));
    const ProgramRun own = brimscan({"scan", "--host", "web01", root});
    EXPECT_EQ(own.exit_code, 0);
    EXPECT_EQ(own.err, "");
    use(as_user(owner, "web02"));
    const ProgramRun other = brimscan({"scan", "--host", "web01", root});
    EXPECT_EQ(other.exit_code, 0) << "the tree file is written all the same";
    EXPECT_NE(other.err.find("brimscan: the scan is not recorded: "), std::string::npos)
        << other.err;
    EXPECT_NE(other.err.find(": new row violates row-level security policy for table \"scan\" "
                             "(refused to the database's user web02 by its grants or row-level "
                             "security)"),
              std::string::npos)
        << other.err;
    // web02 may not retire or remove web01's scans either: they are not its rows to change.
    EXPECT_EQ(server.psql(db, "UPDATE scan SET complete = 0", nullptr, "web02"), "");
    EXPECT_EQ(server.psql(db, "DELETE FROM directory", nullptr, "web02"), "");
    EXPECT_EQ(brimscan({"scan", "--host", "web02", root}).exit_code, 0);
    // A push of web01's scans by web02 is refused as well, and leaves nothing.
    use(temp / "local.sqlite");
    ASSERT_EQ(brimscan({"scan", "--host", "web01", root}).exit_code, 0);
    const ProgramRun push = brimscan({"push", root, "--to", as_user(owner, "web02")});
    EXPECT_EQ(push.exit_code, 5);
    EXPECT_NE(push.err.find("row-level security policy"), std::string::npos) << push.err;

    EXPECT_EQ(server.psql(db,
                          "SELECT host, count(*), sum(complete) FROM scan GROUP BY host "
                          "ORDER BY host",
                          nullptr, "brimview_reader"),
              "web01|2|2\nweb02|1|1\n");
    EXPECT_EQ(server.psql(db, "SELECT count(*) FROM directory", nullptr, "brimview_reader"),
              "15\n");
    EXPECT_NE(server.psql(db, "DELETE FROM scan", &status, "brimview_reader")
                  .find("permission denied for table scan"),
              std::string::npos);
}

TEST_F(OnServer, AServerStoppedInTheMiddleOfAScanLeavesThePreviousScanAndTheTreeFile) {
    const std::string root = temp / "drive";
    make_tree(root);
    const std::string address = server.make_database();
    use(address);
    ASSERT_EQ(brimscan({"scan", root}).exit_code, 0);
    write_file(root + "/later/file", 123);
    fix_times(root);
    ProgramRun scan;
    {
        // The scan's last rows wait for a lock while the server stops.
        sql::Connection holder(address, sql::OpenMode::read_write, 5000);
        sql::Transaction lock(holder);
        holder.exec("LOCK TABLE large_file IN ACCESS EXCLUSIVE MODE");
        std::thread scanning([&] { scan = brimscan({"scan", root}); });
        int64_t waiting = 0;
        for (int i = 0; i < 200 && waiting == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            sql::Statement blocked(holder, "SELECT count(*) FROM pg_locks WHERE NOT granted");
            waiting = blocked.step() ? blocked.column_int64(0) : 0;
        }
        EXPECT_EQ(waiting, 1);
        server.stop();
        scanning.join();
    }
    ASSERT_TRUE(server.start()) << server.problem();
    EXPECT_EQ(scan.exit_code, 0) << scan.err;
    EXPECT_NE(scan.err.find("brimscan: the scan is not recorded: "), std::string::npos) << scan.err;
    // The tree file has the new directory; the database still has the first scan alone.
    const ProgramRun tree = brimscan({"tree", "--tree-file", root});
    EXPECT_NE(tree.out.find("later"), std::string::npos) << tree.out << tree.err;
    const ProgramRun scans = brimscan({"scans", root});
    EXPECT_EQ(scans.exit_code, 0) << scans.err;
    EXPECT_TRUE(std::regex_match(scans.out, std::regex("1\t[^\n]+\n"))) << scans.out;
    const ProgramRun files = brimscan({"files", root});
    EXPECT_EQ(files.out.find("later"), std::string::npos) << files.out;
}

// On a server of the test's own that also listens on 127.0.0.1, where TLS can be used.
class OverTheNetwork : public WithScanDatabase {};

// The lines of the server's log that say a connection to dbname was let in.
std::vector<std::string> authorized_connections(const PgServer& server, const std::string& dbname) {
    std::vector<std::string> lines;
    std::istringstream log(server.log());
    for (std::string line; std::getline(log, line);) {
        if (line.find("connection authorized: user=brim database=" + dbname + " ") !=
                std::string::npos ||
            line.ends_with("connection authorized: user=brim database=" + dbname)) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST_F(OverTheNetwork, AServerThatOffersTlsGetsTheScanOverTls) {
    PgServer server(PgNetwork::tls);
    ASSERT_TRUE(server.running()) << server.problem();
    const std::string root = temp / "drive";
    make_tree(root);
    const std::string db = dbname_of(server.make_database());
    use(server.network_address(db));
    const ProgramRun scan = brimscan({"scan", root});
    EXPECT_EQ(scan.exit_code, 0) << scan.err;
    EXPECT_EQ(scan.err, "");
    const ProgramRun scans = brimscan({"scans", root});
    EXPECT_EQ(scans.exit_code, 0) << scans.err;
    EXPECT_TRUE(std::regex_match(scans.out, std::regex("1\t[^\n]+\t5\t3\t75300\t[^\n]*\n")))
        << scans.out;
    // Every connection of the scan and of the listing used TLS: the address never asked.
    const std::vector<std::string> connections = authorized_connections(server, db);
    EXPECT_GE(connections.size(), 2u) << server.log();
    for (const std::string& line : connections) {
        EXPECT_NE(line.find(" SSL enabled (protocol=TLS"), std::string::npos) << line;
    }
}

TEST_F(OverTheNetwork, AServerWithoutTlsIsUsedPlainUnlessTheAddressRequiresTls) {
    PgServer server(PgNetwork::plain);
    ASSERT_TRUE(server.running()) << server.problem();
    const std::string root = temp / "drive";
    make_tree(root);
    const std::string db = dbname_of(server.make_database());
    use(server.network_address(db));
    const ProgramRun plain = brimscan({"scan", root});
    EXPECT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    const std::vector<std::string> connections = authorized_connections(server, db);
    ASSERT_FALSE(connections.empty()) << server.log();
    EXPECT_EQ(connections.front().find("SSL"), std::string::npos) << connections.front();

    // Asked for TLS, brimscan says why the server will not do, and names it without the
    // password; the database keeps its one scan.
    use("postgresql://brim:" + server.password() + "@127.0.0.1:" + std::to_string(server.port()) +
        "/" + db + "?sslmode=require");
    const std::string port = std::to_string(server.port());
    const std::string reason = "127.0.0.1/" + port + "/" + db +
                               ": connection to server at \"127.0.0.1\", port " + port +
                               " failed: server does not support SSL, but SSL was required";
    const ProgramRun refused = brimscan({"scan", root});
    EXPECT_EQ(refused.exit_code, 0) << refused.err;
    EXPECT_EQ(refused.err, "brimscan: the scan is not recorded: " + reason + "\n");
    const ProgramRun scans = brimscan({"scans", root});
    EXPECT_EQ(scans.exit_code, 5);
    EXPECT_NE(scans.err.find(reason), std::string::npos) << scans.err;
    EXPECT_EQ(scans.err.find(server.password()), std::string::npos) << scans.err;
    EXPECT_EQ(server.psql(db, "SELECT count(*) FROM scan"), "1\n");
}

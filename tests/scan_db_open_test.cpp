// The scan database file: where it lives, how it is made, its schema version and migrations,
// and the databases it refuses without changing a byte of them.
#include "db/scan_database.h"
#include "db/scan_reader.h"
#include "db/scan_writer.h"
#include "other_user.h"
#include "scan_child.h"
#include "scan_db_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int64_t pragma(sql::Connection& connection, const std::string& name) {
    sql::Statement statement(connection, "PRAGMA " + name);
    return statement.step() ? statement.column_int64(0) : -1;
}

std::string pragma_text(sql::Connection& connection, const std::string& name) {
    sql::Statement statement(connection, "PRAGMA " + name);
    return statement.step() ? std::string(statement.column_bytes(0)) : "";
}

// Uses lstat, so a symbolic link is judged by itself and not by its target. The mask drops the
// file type but keeps the sticky, setuid and setgid bits, and because st starts zeroed a missing
// path gives mode 0.
mode_t mode_of(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Sets or unsets one environment variable for the life of the object.
class ScopedEnv {
  public:
    // Keeps the name pointer without copying it, so the name must outlive the object; string
    // literals do.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied before the change below, because the pointer from getenv may no longer be
            // valid once the environment is modified.
            old_ = old;
            had_ = true;
        }
        // A null value unsets the variable while "" sets it to nothing, two states that the path
        // test tells apart.
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

  private:
    const char* name_;
    std::string old_;
    // Tells a variable that was set but empty from one that was not set, so that the destructor
    // restores the right one of the two.
    bool had_ = false;
};

TEST(ScanDatabasePath, ComesFromTheEnvironment) {
    // A null pointer means the variable is unset for that case, and "" means it is set but empty.
    struct Case {
        const char* db;
        const char* data_home;
        const char* home;
        const char* keep;
        std::string path;
        int kept;
    };
    // In order: an explicit path wins over both directories; an empty one counts as unset and
    // falls to the data directory; with neither, the path is built below HOME; a relative data
    // directory is ignored, so HOME is used again. A keep value of 3 is taken as given, while 0, a
    // word and an unset variable all give 20.
    const Case cases[] = {
        {"/tmp/x.sqlite", "/data", "/home/ann", "3", "/tmp/x.sqlite", 3},
        {"", "/data", "/home/ann", "0", "/data/brimview/scans.sqlite", 20},
        {nullptr, nullptr, "/home/ann", "many", "/home/ann/.local/share/brimview/scans.sqlite", 20},
        {nullptr, "relative", "/home/ann", nullptr, "/home/ann/.local/share/brimview/scans.sqlite",
         20},
    };
    for (const Case& c : cases) {
        // These four guards last for one pass of the loop, so each case starts from the
        // environment the test was started with.
        ScopedEnv db("BRIMVIEW_DB", c.db);
        ScopedEnv data_home("XDG_DATA_HOME", c.data_home);
        ScopedEnv home("HOME", c.home);
        ScopedEnv keep("BRIMVIEW_KEEP_SCANS", c.keep);
        EXPECT_EQ(scan_database_path(), c.path);
        EXPECT_EQ(scans_kept_per_drive(), c.kept);
    }
}

TEST(ScanDatabaseFile, IsMadePrivateWithTheCurrentSchemaInWalMode) {
    TempDir temp;
    // Neither share nor brimview exists yet, so opening the database has to make both levels, and
    // the modes of both are checked below.
    const std::string path = temp / "share/brimview/scans.sqlite";
    std::string error;
    {
        // The database stays open to the end of this block because its log is examined too: SQLite
        // normally removes the -wal file when the last connection closes.
        auto database = ScanDatabase::open_for_writing(path, error);
        ASSERT_TRUE(database) << error;
        sql::Connection& connection = database->connection();
        EXPECT_EQ(pragma(connection, "user_version"), scan_schema_version);
        EXPECT_EQ(pragma(connection, "application_id"), 0x42725677);
        EXPECT_EQ(pragma_text(connection, "journal_mode"), "wal");
        // SQLite gives its log the database's own mode.
        EXPECT_EQ(mode_of(path + "-wal"), 0600u);
    }
    EXPECT_EQ(mode_of(temp / "share"), 0700u);
    EXPECT_EQ(mode_of(temp / "share/brimview"), 0700u);
    EXPECT_EQ(mode_of(path), 0600u);

    // Opened again, it is used as it is.
    auto again = ScanDatabase::open_for_writing(path, error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(pragma(again->connection(), "user_version"), scan_schema_version);
}

TEST(ScanDatabaseFile, IsNeverMadeThroughASymbolicLinkedDirectory) {
    TempDir temp;
    // The link leads to a real directory that could be written, so the refusal can only come from
    // the link itself. The last check makes sure that nothing was created at the far end before
    // the error was given.
    temp.make_dirs("elsewhere");
    std::filesystem::create_directory_symlink(temp / "elsewhere", temp / "brimview");
    std::string error;
    EXPECT_FALSE(ScanDatabase::open_for_writing(temp / "brimview/scans.sqlite", error));
    EXPECT_EQ(error, temp / "brimview/scans.sqlite" + ": its directory " + temp / "brimview" +
                         " is a symbolic link");
    EXPECT_FALSE(std::filesystem::exists(temp / "elsewhere/scans.sqlite"));
}

TEST(ScanDatabaseSchema, MigratesFromTheFirstVersionOnKeepingTheScans) {
    TempDir temp;
    const std::string path = temp / "scans.sqlite";
    {
        // A bare connection is used because ScanDatabase would bring the file up to the current
        // version at once. It closes at the end of the block, before the database is opened the
        // normal way.
        sql::Connection connection(path, sql::OpenMode::create, 1000);
        migrate_scan_schema(connection, 1);
        EXPECT_EQ(pragma(connection, "user_version"), 1);
        // A scan as the first version writes it, by hand.
        connection.exec(
            "INSERT INTO scan (id, drive, root, started, finished, options, writer_pid, "
            "directories, complete) VALUES (7, 'E', x'2f6d6e74', 10, 20, '{}', 1, 1, 1);"
            "INSERT INTO directory VALUES (7, 0, -1, 0, x'', 0, 5, 4096, 1, 0, 5, 4096, 1, 9, 0);");
    }
    std::string error;
    auto database = ScanDatabase::open_for_writing(path, error);
    ASSERT_TRUE(database) << error;
    EXPECT_EQ(pragma(database->connection(), "user_version"), scan_schema_version);
    // The list holds one migration for each version, so a new migration and a higher
    // scan_schema_version have to come together.
    EXPECT_EQ(scan_schema_migrations().size(), static_cast<size_t>(scan_schema_version));
    const std::optional<ScanSummary> scan = newest_complete_scan(*database, 'E', error);
    ASSERT_TRUE(scan) << error;
    EXPECT_EQ(scan->id, 7);
    EXPECT_EQ(scan->root, "/mnt");
    ScanRows source(*database, 7);
    EXPECT_EQ(source.count(), 1);
    // Starts at a value the row does not hold, so a callback that is never called cannot pass for
    // the expected 5.
    int64_t own = -1;
    EXPECT_EQ(source.read_one(0, [&](const ScannedDirectory& d) { own = d.own_apparent; }), 0);
    EXPECT_EQ(own, 5);
}

// Starts from version 2 with two scans that differ in their directory sizes, 5 and 6. Reading scan
// 4 must give 6, which shows that the rows stayed with their own scan through the migration.
TEST(ScanDatabaseSchema, MigratesFromTheSecondVersionGivingOldScansNoHost) {
    TempDir temp;
    const std::string path = temp / "scans.sqlite";
    {
        sql::Connection connection(path, sql::OpenMode::create, 1000);
        migrate_scan_schema(connection, 2);
        EXPECT_EQ(pragma(connection, "user_version"), 2);
        // Two scans as the second version writes them, by hand.
        connection.exec(
            "INSERT INTO scan (id, drive, root, started, finished, options, writer_pid, "
            "directories, complete, linked_names) VALUES "
            "(3, 'C', x'2f737276', 10, 20, '{\"threads\":2}', 0, 1, 1, 1), "
            "(4, 'C', x'2f737276', 30, 40, '{\"threads\":2}', 0, 1, 1, 1);"
            "INSERT INTO directory VALUES (3, 0, -1, 0, x'', 0, 5, 4096, 1, 0, 5, 4096, 1, 9, 0);"
            "INSERT INTO directory VALUES (4, 0, -1, 0, x'', 0, 6, 4096, 1, 0, 6, 4096, 1, 9, 0);");
    }
    std::string error;
    auto database = ScanDatabase::open_for_writing(path, error);
    ASSERT_TRUE(database) << error;
    EXPECT_EQ(pragma(database->connection(), "user_version"), scan_schema_version);
    const std::vector<ScanSummary> scans = complete_scans(*database, 'C', error);
    ASSERT_EQ(scans.size(), 2u) << error;
    for (const ScanSummary& scan : scans) {
        EXPECT_EQ(scan.root, "/srv");
        EXPECT_EQ(scan.options, R"({"threads":2})");
        // The second version had no host to record, so migrated scans carry an empty one and are
        // not given the name of the machine that migrates them.
        EXPECT_EQ(scan.host, "") << "scanned on this machine as it was then";
    }
    ScanRows rows(*database, 4);
    int64_t own = -1;
    EXPECT_EQ(rows.read_one(0, [&](const ScannedDirectory& d) { own = d.own_apparent; }), 0);
    EXPECT_EQ(own, 6);

    // A scan from now on records its host: the one it is given, else this machine's name.
    EXPECT_EQ(write_scan(path, 'C', {{0, "", 1, 1, 1, 1}}), 5);
    {
        ScanWriter writer(*database);
        // The last field is the host. Scans elsewhere in these tests leave it out, and then the
        // local name is recorded.
        ASSERT_TRUE(writer.begin_scan({'C', "/srv", 50, "{}", "web01"}));
        ASSERT_TRUE(writer.add_directory({0, "", 0, 1, 1, 1, 1, 0}));
        ASSERT_TRUE(writer.finish_scan(60));
        EXPECT_EQ(writer.scan_id(), 6);
    }
    const std::optional<ScanSummary> here = complete_scan(*database, 5, error);
    const std::optional<ScanSummary> there = complete_scan(*database, 6, error);
    ASSERT_TRUE(here && there) << error;
    EXPECT_EQ(here->host, local_host_name());
    EXPECT_EQ(there->host, "web01");
    // The buffer is zeroed and one byte is held back from gethostname, so the name ends in a null
    // even if it was cut short.
    char name[256] = {};
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    EXPECT_EQ(local_host_name(), name);
}

// Databases that cannot be used, each made by its own recipe.
struct Unusable {
    // Also becomes part of the test's name through the generator below, so it may hold only
    // letters, digits and underscores.
    const char* what;
    // A plain function pointer: it takes functions or lambdas without captures, and gets the path
    // where the file must be made.
    void (*make)(const std::string& path);
    // The reason alone. The tests put the path and ": " before it where an error names the file,
    // and compare it bare with what scan_database_cannot_be_read gives.
    const char* reason;
};

// The bytes follow from their position, so each run makes the same file: byte 0 is 11, byte 1 is
// 48, and byte 7 is 270 cut to 14. The start therefore never matches SQLite's header.
void garbage(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 4096; ++i) {
        out.put(static_cast<char>((i * 37 + 11) & 0xff));
    }
}

// A valid SQLite database whose table is even called scan, but with other columns, so finding a
// table of that name is not enough to accept a file.
void foreign(const std::string& path) {
    sql::Connection connection(path, sql::OpenMode::create, 1000);
    connection.exec("CREATE TABLE scan (id INTEGER, note TEXT); INSERT INTO scan VALUES (1, 'x')");
}

// Builds the complete current schema and then raises only the version number, so that number is
// the sole ground for refusing the file.
void newer(const std::string& path) {
    sql::Connection connection(path, sql::OpenMode::create, 1000);
    migrate_scan_schema(connection, scan_schema_version);
    connection.exec("PRAGMA user_version = " + std::to_string(scan_schema_version + 1));
}

class UnusableDatabase : public ::testing::TestWithParam<Unusable> {};

// Runs once for each recipe: both ways of opening must refuse the file with the same text and
// leave its bytes alone, and only then is it moved aside.
TEST_P(UnusableDatabase, GivesItsPathAndReasonAndStaysAsItWas) {
    TempDir temp;
    const std::string path = temp / "scans.sqlite";
    GetParam().make(path);
    const std::string before = file_bytes(path);
    std::string error;
    EXPECT_FALSE(ScanDatabase::open_for_writing(path, error));
    EXPECT_EQ(error, path + ": " + GetParam().reason);
    error.clear();
    EXPECT_FALSE(ScanDatabase::open_for_reading(path, error));
    EXPECT_EQ(error, path + ": " + GetParam().reason);
    EXPECT_EQ(file_bytes(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));

    // Told apart from a passing failure, it may be set aside, whole and with its journal, for
    // a new database to take its place.
    std::string reason;
    EXPECT_TRUE(scan_database_cannot_be_read(path, reason));
    EXPECT_EQ(reason, GetParam().reason);
    // Written only now, since the check above needs the log to be absent after the refused opens.
    // Its content is arbitrary: what matters is that it moves along with the database under the
    // matching name.
    const std::string journal = "a journal that belongs with it";
    std::ofstream(path + "-wal") << journal;
    // A fixed time makes the new name predictable and lets the second call below fall in the very
    // same second.
    const time_t when = 1'797'000'000;
    const std::string aside = set_scan_database_aside(path, when, error);
    EXPECT_EQ(aside, set_aside_name(path, when)) << error;
    EXPECT_TRUE(aside.starts_with(path + ".damaged-20")) << aside;
    EXPECT_EQ(file_bytes(aside), before);
    EXPECT_EQ(file_bytes(aside + "-wal"), journal);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    // The database made here is a temporary that closes at the end of the statement, which leaves
    // the path free to be removed and filled again below.
    EXPECT_TRUE(ScanDatabase::open_for_writing(path, error)) << error;

    // A second one in the same second takes the next free name, replacing nothing.
    std::filesystem::remove(path);
    GetParam().make(path);
    // The first name is already taken by the file set aside before, so "-2" is added to it. The
    // next check shows that the earlier file still has its bytes.
    EXPECT_EQ(set_scan_database_aside(path, when, error), aside + "-2") << error;
    EXPECT_EQ(file_bytes(aside), before);
}

// The versions 5 and 4 in the last reason are written out, so that text has to change whenever
// scan_schema_version is raised.
INSTANTIATE_TEST_SUITE_P(
    ScanDatabaseFile, UnusableDatabase,
    ::testing::Values(Unusable{"garbage", garbage, "file is not a database"},
                      Unusable{"foreign", foreign,
                               "not a Brimview scan database (another program's SQLite database)"},
                      Unusable{
                          "newer", newer,
                          "made by a newer Brimview (schema version 5, this one knows up to 4)"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ScanDatabaseFile, ALockHeldByAnotherProgramGivesItsPathAndReason) {
    TempDir temp;
    const std::string path = temp / "scans.sqlite";
    ASSERT_NE(write_scan(path, 'C', fixture_drive()), 0);
    // Read before holder takes its lock. SQLite's locks on Unix belong to the process and are
    // dropped when it closes any descriptor of the file, which reading the bytes here does.
    const std::string before = file_bytes(path);
    sql::Connection holder(path, sql::OpenMode::read_write, 0);
    // In WAL mode an ordinary writer lets readers go on. The exclusive locking mode shuts them out
    // as well, so opening for reading fails here too.
    holder.exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE");
    std::string error;
    EXPECT_FALSE(ScanDatabase::open_for_writing(path, error, 0));
    EXPECT_EQ(error, path + ": database is locked");
    error.clear();
    EXPECT_FALSE(ScanDatabase::open_for_reading(path, error, 0));
    EXPECT_EQ(error, path + ": database is locked");
    std::string reason;
    // A lock passes, so it does not count as damage, and setting the file aside is refused for the
    // same reason. Otherwise a busy but sound database could be renamed away from under the
    // program using it.
    EXPECT_FALSE(scan_database_cannot_be_read(path, reason));
    EXPECT_TRUE(set_scan_database_aside(path, time(nullptr), error).empty());
    EXPECT_EQ(error, path + ": can be read or is missing; nothing was renamed");
    EXPECT_EQ(file_bytes(path), before);
}

TEST(ScanDatabaseFile, ADatabaseDamagedPastItsFirstPagesIsToldApart) {
    TempDir temp;
    const std::string path = temp / "scans.sqlite";
    std::vector<FixtureDirectory> many;
    // Entry 0 is the root at depth 0 and the other 1999 lie directly below it, enough rows to
    // spread over many pages past the schema.
    for (int i = 0; i < 2000; ++i) {
        many.push_back({i == 0 ? 0 : 1, "directory" + std::to_string(i), i, 4096, 1, 5});
    }
    ASSERT_NE(write_scan(path, 'C', many), 0);
    std::string reason;
    // Checked while the file is still whole, so the opposite answer further down can only come
    // from the damage.
    EXPECT_FALSE(scan_database_cannot_be_read(path, reason)) << reason;
    // Garbage over the second half of the file: the schema reads, the rows do not.
    const auto size = std::filesystem::file_size(path);
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(size / 2));
        // Overwrites from the middle up to the last byte and no further, so the file keeps its
        // length and cannot be told apart by its size.
        for (auto i = size / 2; i < size; ++i) {
            file.put(static_cast<char>((i * 37 + 11) & 0xff));
        }
    }
    EXPECT_TRUE(scan_database_cannot_be_read(path, reason));
    // Either wording is accepted, because the test does not settle which of the broken pages is
    // met first.
    EXPECT_TRUE(reason.starts_with("damaged scan database") ||
                reason == "database disk image is malformed")
        << reason;
}

TEST(ScanDatabaseFile, AWriteTransactionOfAnotherProgramStopsTheScanAndNothingElse) {
    TempDir temp;
    const std::string path = temp / "scans.sqlite";
    const int64_t first = write_scan(path, 'C', fixture_drive());
    ASSERT_NE(first, 0);
    sql::Connection holder(path, sql::OpenMode::read_write, 0);
    // BEGIN IMMEDIATE takes the write lock at once, and the deletion stays uncommitted until the
    // rollback below.
    holder.exec("BEGIN IMMEDIATE; DELETE FROM large_file");
    std::string error;
    auto database = ScanDatabase::open_for_writing(path, error, 0);
    ASSERT_TRUE(database) << error; // reading goes on beside a writer
    ScanWriter writer(*database);
    // Opening needed no write, as the schema is already current. Beginning a scan does need the
    // write lock, so this is the first step to fail.
    EXPECT_FALSE(writer.begin_scan({'C', "/srv", 5, "{}"}));
    EXPECT_EQ(writer.error(), path + ": database is locked");
    std::string reason;
    EXPECT_FALSE(scan_database_cannot_be_read(path, reason));
    holder.exec("ROLLBACK");
    auto reading = ScanDatabase::open_for_reading(path, error);
    ASSERT_TRUE(reading) << error;
    // The refused scan left no trace among the complete ones: the newest is still the one written
    // at the start.
    EXPECT_EQ(newest_complete_scan(*reading, 'C', error)->id, first);
}

TEST(ScanDatabaseFile, AReadOnlyDatabaseGivesItsPathAndReason) {
    TempDir temp;
    const std::string path = temp / "db/scans.sqlite";
    ASSERT_NE(write_scan(path, 'C', fixture_drive()), 0);
    const std::string before = file_bytes(path);
    // Neither the file nor its directory may be written by whoever opens it, who owns both:
    // the user nobody when the test runs as root, who may write anything.
    chmod(temp.path().c_str(), 0755);
    if (geteuid() == 0) {
        // The log files may not exist at this point; the result of lchown is not checked, so that
        // does no harm.
        for (const std::string& own : {temp / "db", path, path + "-wal", path + "-shm"}) {
            lchown(own.c_str(), 65534, 65534);
        }
    }
    // Mode 0500 lets the owner list and enter the directory but create nothing in it, so SQLite
    // cannot add log files beside the read-only database.
    chmod((temp / "db").c_str(), 0500);
    chmod(path.c_str(), 0400);
    // The child reports through its exit code: 1 if the database opened after all, 2 if it was
    // taken for unreadable. The test expects 99 when the function runs to its end, with the error
    // text on stderr.
    const ChildEnd end = run_in_child(
        [&] {
            std::string error;
            if (ScanDatabase::open_for_writing(path, error)) {
                // Ends the child at once, without the exit handlers and buffered output it
                // inherited from the test process.
                _exit(1);
            }
            std::string reason;
            if (scan_database_cannot_be_read(path, reason)) {
                _exit(2); // it would be offered to be set aside
            }
            fputs(error.c_str(), stderr);
        },
        true);
    EXPECT_EQ(end.exit_code, 99);
    EXPECT_EQ(end.error_output,
              path + ": the database is read-only (its permissions or its directory's)");
    EXPECT_EQ(file_bytes(path), before);
}

TEST(ScanDatabaseFile, AMissingDatabaseIsNotMadeByAReader) {
    TempDir temp;
    std::string error;
    EXPECT_FALSE(ScanDatabase::open_for_reading(temp / "scans.sqlite", error));
    // The system's own text for a missing file, after the path. A reader must report this and not
    // create an empty database.
    EXPECT_EQ(error, temp / "scans.sqlite" + ": No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(temp / "scans.sqlite"));
}

// A directory shared by every user of the machine, sticky as /tmp is.
std::string shared_directory(const TempDir& temp) {
    // May be called again after the directory was removed, and then makes it anew at the same
    // path. The modes are set with chmod because the umask would cut them down at creation; the
    // parent is opened to 0755 so that other users can reach the directory at all.
    const std::string shared = temp / "shared";
    std::filesystem::create_directory(shared);
    chmod(temp.path().c_str(), 0755);
    chmod(shared.c_str(), 01777);
    return shared;
}

// The bytes and mode of a file, to tell that nothing of it changed.
std::pair<std::string, mode_t> state_of(const std::string& path) {
    // A missing path gives an empty string and mode 0, so comparing two states also shows a file
    // that has appeared or gone. For a symbolic link the mode is the link's own.
    return {file_bytes(path), mode_of(path)};
}

TEST(TrustedPlace, NothingPlantedInASharedDirectoryIsUsedOrChanged) {
    TempDir temp;
    const std::string shared = shared_directory(temp);
    const std::string path = shared + "/scans.sqlite";
    // The victim's own files, which a planted name would steer the database to.
    temp.make_dirs("victim");
    // Empty and private to its owner: whatever is written to it through a link, or any change of
    // its mode, shows up in state_of.
    const std::string secret = temp / "victim/private";
    std::ofstream(secret) << "";
    chmod(secret.c_str(), 0600);
    // The error is written as if the database were at path; the loop below adapts it to the place
    // each case really uses.
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::string error;
    };
    const Case cases[] = {
        {"a symbolic link to the victim's file",
         [&] { std::filesystem::create_symlink(secret, path); }, path + " is a symbolic link"},
        {"a file others may write",
         [&] {
             close(open(path.c_str(), O_CREAT | O_WRONLY, 0600));
             // The mode given to open is reduced by the umask, so 0666 has to be set separately.
             chmod(path.c_str(), 0666);
         },
         path + " may be read or written by others (mode 0666)"},
        {"a symbolic link one level above the database's directory",
         [&] { std::filesystem::create_directory_symlink(temp / "victim", shared + "/link"); },
         path + ": " + shared +
             "/link is a symbolic link one level above the database's "
             "directory"},
        {"a symbolic link further up in a directory others may write",
         [&] { std::filesystem::create_directory_symlink(temp / "victim", shared + "/link"); },
         path + ": " + shared +
             "/link is a symbolic link that others could have made or "
             "changed"},
        {"a directory others may write, not sticky",
         [&] {
             std::filesystem::create_directory(shared + "/open");
             chmod((shared + "/open").c_str(), 0777);
         },
         path + ": " + shared + "/open may be written by others and is not sticky (mode 0777)"},
    };
    // Matched to the cases by index, so the two lists must keep the same order and length. In the
    // third place the link stands directly above the database's directory; in the fourth it is one
    // level further up, which calls for a different message.
    const std::string places[] = {path, path, shared + "/link/brimview/scans.sqlite",
                                  shared + "/link/a/brimview/scans.sqlite",
                                  shared + "/open/scans.sqlite"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        // Removes a planted link without following it, so the victim's directory survives from one
        // case to the next.
        std::filesystem::remove_all(shared);
        shared_directory(temp);
        cases[i].plant();
        const std::string place = places[i];
        // Replaces the leading path by the place in use. For the last case, the text starting with
        // shared/scans.sqlite becomes one starting with shared/open/scans.sqlite, and the rest is
        // kept.
        const std::string error_text =
            place == path ? cases[i].error : place + cases[i].error.substr(path.size());
        const auto secret_before = state_of(secret);
        const auto planted_before = state_of(place);
        std::string error;
        EXPECT_FALSE(ScanDatabase::open_for_writing(place, error));
        EXPECT_EQ(error, error_text);
        error.clear();
        EXPECT_FALSE(ScanDatabase::open_for_reading(place, error));
        EXPECT_EQ(error, error_text);
        std::string reason;
        EXPECT_FALSE(scan_database_cannot_be_read(place, reason)); // never set aside
        EXPECT_EQ(state_of(secret), secret_before);
        EXPECT_EQ(state_of(place), planted_before);
        EXPECT_FALSE(std::filesystem::exists(place + "-journal"));
        EXPECT_FALSE(std::filesystem::exists(place + "-wal"));
        // Nothing was made where a link led.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp / "victim"),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

TEST(TrustedPlace, TheUsersOwnDatabaseInAStickySharedDirectoryIsUsed) {
    TempDir temp;
    const std::string path = shared_directory(temp) + "/scans.sqlite";
    std::string error;
    {
        // Kept open while the modes are read, since the -wal and -shm files normally go away with
        // the last connection.
        auto database = ScanDatabase::open_for_writing(path, error);
        ASSERT_TRUE(database) << error;
        EXPECT_EQ(mode_of(path), 0600u);
        // Its log's names are taken before SQLite opens them: nobody else's file is used.
        EXPECT_EQ(mode_of(path + "-wal"), 0600u);
        EXPECT_EQ(mode_of(path + "-shm"), 0600u);
    }
    EXPECT_NE(write_scan(path, 'C', fixture_drive()), 0);
    EXPECT_TRUE(ScanDatabase::open_for_reading(path, error)) << error;
}

TEST(TrustedPlace, AnotherUsersFilesInASharedDirectoryAreRefused) {
    OtherUser attacker;
    // Acting as a second user is not possible everywhere, so the test is skipped with the reason
    // where it cannot be done.
    if (!attacker.exists()) {
        GTEST_SKIP() << attacker.skip_reason();
    }
    TempDir temp;
    const std::string shared = shared_directory(temp);
    const std::string path = shared + "/scans.sqlite";
    // Tries the database itself, its write-ahead log and its rollback journal in turn, since
    // SQLite may take up either of the last two along with the database.
    for (const std::string& planted : {path, path + "-wal", path + "-journal"}) {
        SCOPED_TRACE(planted);
        // The owner of a sticky directory may delete other users' files in it, so the file planted
        // in the pass before can be cleared away here.
        std::filesystem::remove_all(shared);
        shared_directory(temp);
        // A planted log or journal only means something beside a real database, so one is written
        // first. When the database itself is planted, the path must stay free.
        if (planted != path) {
            ASSERT_NE(write_scan(path, 'C', fixture_drive()), 0);
        }
        // The attacker's file, open to everyone, waiting for the victim's scan.
        ASSERT_EQ(attacker.run_as([&] {
            // O_EXCL makes sure that the other user creates the file, and fails if one is already
            // there. The fchmod then gives everyone access whatever the umask, so only the owner
            // remains as a ground for refusal.
            const int fd = open(planted.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
            return fd >= 0 && fchmod(fd, 0666) == 0 && write(fd, "bait", 4) == 4 ? 0 : 1;
        }),
                  0);
        const auto planted_before = state_of(planted);
        const auto database_before = state_of(path);
        std::string error;
        EXPECT_FALSE(ScanDatabase::open_for_writing(path, error));
        // A fault in the database itself is reported with its path once; for a file beside it, the
        // database's path comes first and then the name of that file.
        EXPECT_EQ(error, (planted == path ? path : path + ": " + planted) +
                             " belongs to another user (uid " + std::to_string(attacker.uid()) +
                             ")");
        error.clear();
        EXPECT_FALSE(ScanDatabase::open_for_reading(path, error));
        EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;
        EXPECT_EQ(state_of(planted), planted_before);
        EXPECT_EQ(state_of(path), database_before);
    }
}

TEST(TrustedPlace, AReadableLogOfAReachableDatabaseIsRefused) {
    TempDir temp;
    chmod(temp.path().c_str(), 0755); // others may look in, not write
    const std::string path = temp / "scans.sqlite";
    ASSERT_NE(write_scan(path, 'C', fixture_drive()), 0);
    // A connection that keeps the log there, the way a scan that writes has it.
    sql::Connection holder(path, sql::OpenMode::read_write, 1000);
    // Without automatic checkpoints the deletion stays in the log, and as holder remains open the
    // log is not removed. The database itself is private, so the log's mode is the only thing left
    // to object to.
    holder.exec("PRAGMA wal_autocheckpoint = 0; DELETE FROM large_file");
    ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
    chmod((path + "-wal").c_str(), 0644);
    const auto log_before = state_of(path + "-wal");
    const auto database_before = state_of(path);
    std::string error;
    EXPECT_FALSE(ScanDatabase::open_for_writing(path, error));
    EXPECT_EQ(error, path + ": " + path + "-wal may be read or written by others (mode 0644)");
    error.clear();
    EXPECT_FALSE(ScanDatabase::open_for_reading(path, error));
    EXPECT_EQ(error, path + ": " + path + "-wal may be read or written by others (mode 0644)");
    EXPECT_EQ(state_of(path + "-wal"), log_before);
    EXPECT_EQ(state_of(path), database_before);
}

TEST(TrustedPlace, ADeviceIsNeverADatabase) {
    // Only the mode is compared afterwards. The state is recorded, not assumed, because it belongs
    // to the machine and not to the test.
    const auto before = state_of("/dev/null");
    // Recorded in advance, so a file of that name already on the machine does not fail the test;
    // only a change does.
    const bool journal_was_there = std::filesystem::exists("/dev/null-journal");
    std::string error;
    EXPECT_FALSE(ScanDatabase::open_for_writing("/dev/null", error));
    EXPECT_EQ(error, "/dev/null is not a regular file (a character device)");
    error.clear();
    EXPECT_FALSE(ScanDatabase::open_for_reading("/dev/null", error));
    EXPECT_EQ(error, "/dev/null is not a regular file (a character device)");
    EXPECT_EQ(mode_of("/dev/null"), before.second);
    EXPECT_EQ(std::filesystem::exists("/dev/null-journal"), journal_was_there);
}

} // namespace

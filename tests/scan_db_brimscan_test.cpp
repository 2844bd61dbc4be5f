// brimscan scans, files and export, run as a program over a real scan database.
#include "brimscan_run.h"
#include "db/scan_database.h"
#include "db/scan_writer.h"
#include "scan_db_fixture.h"
#include "temp_dir.h"

#include <QByteArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class DatabaseCommands : public ::testing::Test {
  protected:
    // Scan 1 of C (its root alone), scan 2 of C (the fixture drive, two large files), scan 3
    // of D (a name that CSV must quote and JSON escape), scan 4 of C begun and not finished.
    void SetUp() override {
        setenv("BRIMVIEW_DB", path.c_str(), 1);
        // write_scan returns the id of the new scan. The tests name scans by number, so the order
        // of these writes matters.
        ASSERT_EQ(write_scan(path, 'C', {{0, "", 10, 4096, 1, 5}}), 1);
        std::string error;
        auto database = ScanDatabase::open_for_writing(path, error);
        ASSERT_TRUE(database) << error;
        ScanWriter writer(*database);
        // Times are in nanoseconds since 1970: this is 2027-01-15T08:00:00Z, and the scan is
        // finished 60 seconds later.
        ASSERT_TRUE(writer.begin_scan({'C', "/srv/drive", 1'800'000'000'000'000'000, "{}"}));
        // Each directory is given with a depth and no parent, so the order carries the tree: a
        // directory belongs to the nearest one before it that is one level higher.
        for (const FixtureDirectory& d : fixture_drive()) {
            ASSERT_TRUE(writer.add_directory({d.depth, d.name, d.attr, d.own_apparent, d.own_disk,
                                              d.files, d.newest_mtime, d.flags}));
        }
        // The length of 18 counts the byte E9, which is not valid UTF-8 here, and the line break
        // at the end. Both are legal in a file name and would spoil a listing with one file per
        // line.
        writer.add_file_candidate(std::string("/srv/drive/A/caf\xE9\n", 18), 700, 4096, 2);
        // More than 32 bits can hold, so a size cut short on the way would show in the output.
        writer.add_file_candidate("/srv/drive/A/big", 5'000'000'000, 4096, 1);
        ASSERT_TRUE(writer.finish_scan(1'800'000'060'000'000'000));
        ASSERT_EQ(write_scan(path, 'D', {{0, "", 0, 0, 0, 0}, {1, "say \"hi\",\n", 1, 2, 3, 4}}),
                  3);
        // A scan this very process is still writing, as far as the commands can tell.
        database->connection().exec(
            "INSERT INTO scan (id, drive, root, started, options, writer_pid) VALUES (4, 'C', "
            "x'2f', 1, '{}', " +
            std::to_string(getpid()) + ")");
    }
    void TearDown() override { unsetenv("BRIMVIEW_DB"); }

    TempDir temp;
    // Built from temp, which must therefore be declared first.
    const std::string path = temp / "scans.sqlite";
    // Every scan of the fixture is of /srv/drive.
    const std::string drives = "C=/srv/drive;D=/srv/drive";
};

TEST_F(DatabaseCommands, ScansListsTheCompleteScansOfTheDrivesRootNewestFirst) {
    const std::string here = "\t/srv/drive\t" + local_host_name() + "\n";
    const ProgramRun run = brimscan({"scans", "C"}, drives);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "2\t2027-01-15T08:01:00Z\t5\t7\t8589934699\t5368733696" + here +
                           "1\t2023-11-14T22:13:21Z\t1\t1\t10\t4096" + here);
    EXPECT_EQ(run.err, "");

    // A newer scan of another directory under the same letter, another host's, is another
    // drive's; a scan recorded before scans kept their host has none.
    std::string error;
    auto database = ScanDatabase::open_for_writing(path, error);
    ASSERT_TRUE(database) << error;
    {
        ScanWriter writer(*database);
        ASSERT_TRUE(writer.begin_scan({'C', "/srv", 1'900'000'000'000'000'000, "{}", "web01"}));
        ASSERT_TRUE(writer.add_directory({0, "", 0, 1, 1, 1, 1, 0}));
        ASSERT_TRUE(writer.finish_scan(1'900'000'060'000'000'000));
    }
    database->connection().exec("UPDATE scan SET host = '' WHERE id = 1");
    EXPECT_EQ(brimscan({"scans", "C"}, drives).out,
              "2\t2027-01-15T08:01:00Z\t5\t7\t8589934699\t5368733696" + here +
                  "1\t2023-11-14T22:13:21Z\t1\t1\t10\t4096\t/srv/drive\t\n");
    EXPECT_EQ(brimscan({"scans", "--human", "C"}, "C=/srv").out,
              "5\t2030-03-17T17:47:40Z\t1\t1\t1 B\t1 B\t/srv\tweb01\n");
}

TEST_F(DatabaseCommands, FilesListsTheLargestFilesWithSafeNames) {
    const ProgramRun run = brimscan({"files", "C:"}, drives);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The largest file comes first. The byte that is not UTF-8 becomes U+FFFD, and the line break
    // becomes a question mark, so each file keeps to one line.
    EXPECT_EQ(run.out, "5000000000\t4096\t/srv/drive/A/big\n"
                       "700\t4096\t/srv/drive/A/caf\xEF\xBF\xBD?\n");
    // Scan 1 was written with directories and no file candidates, so its list is empty, and that
    // is not an error.
    EXPECT_EQ(brimscan({"files", "--scan", "1", "C"}, drives).out, "");

    // A newer scan of another directory under the same letter is another drive's.
    std::string error;
    auto database = ScanDatabase::open_for_writing(path, error);
    ASSERT_TRUE(database) << error;
    ScanWriter writer(*database);
    // Same letter and a later time, but another root. A choice by letter and time alone would now
    // pick this scan.
    ASSERT_TRUE(writer.begin_scan({'C', "/elsewhere", 1'900'000'000'000'000'000, "{}"}));
    ASSERT_TRUE(writer.add_directory({0, "", 0, 1, 1, 1, 1, 0}));
    writer.add_file_candidate("/elsewhere/other", 9'000'000'000, 4096, 1);
    ASSERT_TRUE(writer.finish_scan(1'900'000'060'000'000'000));
    // With C at /srv/drive the answer is the same as before; with C at /elsewhere the new scan is
    // found. The root has to match as well as the letter.
    EXPECT_EQ(brimscan({"files", "C"}, drives).out, run.out);
    EXPECT_EQ(brimscan({"files", "C"}, "C=/elsewhere").out, "9000000000\t4096\t/elsewhere/other\n");
}

TEST_F(DatabaseCommands, ExportWritesEveryDirectoryAsCsv) {
    const ProgramRun run = brimscan({"export", "C", "--format", "csv"}, drives);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out,
              "index,parent,depth,path,attr,own_apparent,own_disk,files,subdirs,cum_apparent,"
              "cum_disk,cum_dirs,newest_mtime,unreadable,vanished,mount_point,excluded\n"
              "0,-1,0,/srv/drive,0,100,4096,2,2,8589934699,5368733696,5,1700000000,0,0,0,0\n"
              "1,0,1,/srv/drive/A,0,5368709120,5368713216,1,2,8589934592,5368721408,3,1700000000,"
              "0,0,0,0\n"
              "2,1,2,/srv/drive/A/B,0,3221225472,4096,3,0,3221225472,4096,1,1700000000,1,0,0,0\n"
              "3,1,2,/srv/drive/A/caf\xEF\xBF\xBD,16,0,4096,0,0,0,4096,1,1500000000,0,0,0,0\n"
              "4,0,1,/srv/drive/D,17,7,8192,1,0,7,8192,1,1650000000,0,1,1,0\n");
    const ProgramRun quoted = brimscan({"export", "--format=csv", "D"}, drives);
    EXPECT_EQ(quoted.out.substr(quoted.out.find("\n1,")),
              "\n1,0,1,\"/srv/drive/say \"\"hi\"\",\n\",0,1,2,3,0,1,2,1,4,0,0,0,0\n");
}

TEST_F(DatabaseCommands, ExportWritesAChosenScanAsJson) {
    const ProgramRun run = brimscan({"export", "--scan=1", "--format", "json", "C"}, drives);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out,
              R"({"format_version":1,)"
              R"("scan":{"id":1,"drive":"C","root":"/srv/drive","started":"2023-11-14T22:13:20Z",)"
              R"("finished":"2023-11-14T22:13:21Z","options":{"threads":4},"directories":1,)"
              R"("files":1,"apparent_bytes":10,"disk_bytes":4096},)"
              "\n\"directories\":[\n"
              R"({"index":0,"parent":-1,"depth":0,"path":"/srv/drive","attr":0,)"
              R"("own_apparent":10,"own_disk":4096,"files":1,"subdirs":0,"cum_apparent":10,)"
              R"("cum_disk":4096,"cum_dirs":1,"newest_mtime":5,"unreadable":false,)"
              R"("vanished":false,"mount_point":false,"excluded":false})"
              "\n]}\n");
    const ProgramRun escaped = brimscan({"export", "--format", "json", "D"}, drives);
    EXPECT_NE(escaped.out.find(R"("path":"/srv/drive/say \"hi\",\u000a")"), std::string::npos)
        << escaped.out;
    EXPECT_EQ(escaped.out.find("native_path_hex"), std::string::npos) << escaped.out;
    // A name that is not UTF-8: U+FFFD in the path, and its exact bytes beside it.
    const ProgramRun latin1 = brimscan({"export", "--format", "json", "C"}, drives);
    EXPECT_NE(latin1.out.find("\"path\":\"/srv/drive/A/caf\xEF\xBF\xBD\","
                              "\"native_path_hex\":\"2f7372762f64726976652f412f636166e9\","),
              std::string::npos)
        << latin1.out;
}

TEST_F(DatabaseCommands, FailuresSayWhatAndExitWithTheirCodes) {
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string err;
    };
    const Case cases[] = {
        {{"export", "C"},
         2,
         "brimscan export: give --format csv|json|ncdu (see brimscan export --help)\n"},
        {{"export", "C", "--format", "xml"},
         2,
         "brimscan export: --format: 'xml' is not one of csv, json, ncdu\n"},
        {{"export", "C", "--format"},
         2,
         "brimscan export: --format needs a value (csv|json|ncdu)\n"},
        {{"files", "--scan", "x", "C"}, 2, "brimscan files: --scan: 'x' is not a number\n"},
        {{"scans"},
         2,
         "brimscan scans: give one drive letter or directory (see brimscan scans --help)\n"},
        {{"export", "--scan", "3", "--format", "csv", "C"},
         3,
         "brimscan export: drive C: has no complete scan 3 in " + path + "\n"},
        {{"files", "--scan", "4", "C"},
         3,
         "brimscan files: drive C: has no complete scan 4 in " + path + "\n"},
        {{"files", "E"}, 3, "brimscan files: drive E: has no complete scan in " + path + "\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = brimscan(c.args, drives + ";E=" + temp.path());
        EXPECT_EQ(run.exit_code, c.exit_code) << c.args[0];
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
    // A database that cannot be read: its path and the reason, and it stays as it was.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(2048, 'x');
    const ProgramRun damaged = brimscan({"scans", "C"}, drives);
    EXPECT_EQ(damaged.exit_code, 5);
    EXPECT_EQ(damaged.err, "brimscan scans: " + path + ": file is not a database\n");
    EXPECT_EQ(file_bytes(path), std::string(2048, 'x'));
}

} // namespace

// A drive of one file in a directory, scanned by brimscan scan into a database of the test's own.
class ScanCommandRecording : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(drive + "/a");
        std::ofstream(drive + "/a/file") << std::string(1234, 'x');
        if (const char* given = std::getenv("BRIMVIEW_DB")) {
            given_db = given;
        }
        setenv("BRIMVIEW_DB", db.c_str(), 1);
    }
    void TearDown() override {
        given_db ? setenv("BRIMVIEW_DB", given_db->c_str(), 1) : unsetenv("BRIMVIEW_DB");
    }

    TempDir temp;
    const std::string drive = temp / "drive";
    const std::string db = temp / "scans.sqlite";
    std::optional<std::string> given_db;
};

TEST_F(ScanCommandRecording, ScansListsWhatBrimscanScanRecorded) {
    EXPECT_EQ(brimscan({"scan", "--no-database", drive}).exit_code, 0);
    EXPECT_FALSE(std::filesystem::exists(db));
    const ProgramRun scan = brimscan({"scan", drive});
    EXPECT_EQ(scan.exit_code, 0) << scan.err;
    EXPECT_EQ(scan.err, "");
    const ProgramRun scans = brimscan({"scans", "C"}, "C=" + drive);
    EXPECT_EQ(scans.exit_code, 0) << scans.err;
    // One scan: the root, a and BRIM.
    EXPECT_EQ(scans.out.rfind("1\t", 0), 0u) << scans.out;
    EXPECT_EQ(std::count(scans.out.begin(), scans.out.end(), '\n'), 1) << scans.out;
    EXPECT_NE(scans.out.find("Z\t3\t"), std::string::npos) << scans.out;
    // Of this machine by default, as hostname names it; of the host --host names.
    EXPECT_TRUE(scans.out.ends_with("\t" + drive + "\t" + local_host_name() + "\n")) << scans.out;
    const ProgramRun named = brimscan({"scan", "--host", "nas.example", drive});
    EXPECT_EQ(named.exit_code, 0) << named.err;
    const ProgramRun both = brimscan({"scans", "C"}, "C=" + drive);
    EXPECT_EQ(both.out.rfind("2\t", 0), 0u) << both.out;
    const std::string newest = both.out.substr(0, both.out.find('\n') + 1);
    EXPECT_TRUE(newest.ends_with("\t" + drive + "\tnas.example\n")) << both.out;
    for (const char* bad : {"", "two words", "tab\there"}) {
        const ProgramRun refused = brimscan({"scan", "--host", bad, drive});
        EXPECT_EQ(refused.exit_code, 2) << bad;
        EXPECT_EQ(refused.err,
                  "brimscan scan: --host takes a host name (no spaces or control characters)\n");
    }
    EXPECT_EQ(std::count(both.out.begin(), both.out.end(), '\n'), 2) << both.out;

    // A database that cannot be used: the tree file all the same, and one line that names it.
    std::ofstream(db, std::ios::trunc) << std::string(4096, 'g');
    std::filesystem::remove(db + "-wal");
    std::filesystem::remove(db + "-shm");
    const ProgramRun damaged = brimscan({"scan", drive});
    EXPECT_EQ(damaged.exit_code, 0) << damaged.err;
    EXPECT_EQ(damaged.err, "brimscan: the scan is not recorded: " + db +
                               ": file is not a database\n"
                               "brimscan scan: the scan database is left as it is; brimscan scan "
                               "--rename-damaged-database renames it aside and begins a new one\n");
    EXPECT_EQ(file_bytes(db), std::string(4096, 'g'));

    // Asked to, the scan sets it aside, bytes unchanged, and records into a new one.
    const ProgramRun renaming = brimscan({"scan", "--rename-damaged-database", drive});
    EXPECT_EQ(renaming.exit_code, 0) << renaming.err;
    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
        if (entry.path().filename().string().starts_with("scans.sqlite.damaged-")) {
            aside.push_back(entry.path().string());
        }
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(file_bytes(aside[0]), std::string(4096, 'g'));
    EXPECT_EQ(renaming.err, "brimscan scan: " + db +
                                " could not be read (file is not a database); renamed it " +
                                aside[0] + " and began a new database\n");
    const ProgramRun rescanned = brimscan({"scans", "C"}, "C=" + drive);
    EXPECT_EQ(std::count(rescanned.out.begin(), rescanned.out.end(), '\n'), 1) << rescanned.out;
    // A database that can be read is never renamed, flag or not.
    EXPECT_EQ(brimscan({"scan", "--rename-damaged-database", drive}).err, "");
}

// On a small drive every file is among the largest: brimscan files lists the tree file as it is
// on disk after the scan that replaced it, and never the temporary file that scan wrote.
TEST_F(ScanCommandRecording, FilesListsTheNewTreeFileAndNoTemporaryFile) {
    ASSERT_EQ(brimscan({"scan", drive}).exit_code, 0);
    for (int i = 0; i < 30; ++i) {
        std::filesystem::create_directories(drive + "/more/d" + std::to_string(i));
    }
    ASSERT_EQ(brimscan({"scan", drive}).exit_code, 0); // its walk saw the old tree file
    const ProgramRun files = brimscan({"files", "C"}, "C=" + drive);
    EXPECT_EQ(files.exit_code, 0) << files.err;
    // "apparent<TAB>disk<TAB>path", larger first, as stat has each file now.
    const auto line = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        return std::to_string(st.st_size) + "\t" + std::to_string(st.st_blocks * 512) + "\t" +
               path + "\n";
    };
    EXPECT_EQ(files.out, line(drive + "/BRIM/BRV32.TRE") + line(drive + "/a/file"));
}

namespace {

// A real database of 30,000 directories, its middle pages overwritten (200 to 249 of pages of
// 4,096 bytes): its header, schema and first rows read as before, the rest does not.
std::string damaged_in_the_middle(const std::string& path) {
    std::vector<FixtureDirectory> many = {{0, "", 1, 4096, 1, 5}};
    for (int i = 1; i < 30000; ++i) {
        many.push_back({1, "directory number " + std::to_string(i), i, 4096, 1, 5});
    }
    EXPECT_NE(write_scan(path, 'C', many), 0);
    EXPECT_FALSE(std::filesystem::exists(path + "-wal")); // all of it in the file itself
    EXPECT_GT(std::filesystem::file_size(path), 260u * 4096);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(199 * 4096);
    file << std::string(50 * 4096, '\xAB');
    file.close();
    return file_bytes(path);
}

// Runs brimscan scan of a new directory drive (holding a), recording into db.
ProgramRun scan_recording_into(const std::string& db, const std::string& drive) {
    std::filesystem::create_directories(drive + "/a");
    setenv("BRIMVIEW_DB", db.c_str(), 1);
    ProgramRun scan = brimscan({"scan", drive});
    unsetenv("BRIMVIEW_DB");
    return scan;
}

} // namespace

TEST(DamagedDatabase, AScanLeavesItAsItWasAndSaysWhy) {
    TempDir temp;
    const std::string db = temp / "scans.sqlite";
    const std::string before = damaged_in_the_middle(db);
    const std::string drive = temp / "drive";
    const ProgramRun scan = scan_recording_into(db, drive);
    EXPECT_EQ(scan.exit_code, 0) << scan.err;
    EXPECT_TRUE(std::filesystem::exists(drive + "/BRIM/BRV32.TRE"));
    EXPECT_TRUE(scan.err.starts_with("brimscan: the scan is not recorded: " + db +
                                     ": damaged scan database ("))
        << scan.err;
    EXPECT_NE(scan.err.find("brimscan scan --rename-damaged-database renames it aside"),
              std::string::npos)
        << scan.err;
    EXPECT_EQ(file_bytes(db), before);
}

namespace {

// The state line the program keeps beside a database it checked: the file's device, inode,
// size and modification time, then its log's (all 0 when there is none).
std::string state_line_of(const std::string& db) {
    struct stat st {};
    EXPECT_EQ(lstat(db.c_str(), &st), 0);
    struct stat log {};
    const bool has_log = lstat((db + "-wal").c_str(), &log) == 0;
    const auto ns = [](const struct stat& s) {
        return static_cast<long long>(s.st_mtim.tv_sec) * 1'000'000'000 + s.st_mtim.tv_nsec;
    };
    return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " +
           std::to_string(st.st_size) + " " + std::to_string(ns(st)) + " " +
           (has_log ? std::to_string(log.st_dev) + " " + std::to_string(log.st_ino) + " " +
                          std::to_string(log.st_size) + " " + std::to_string(ns(log))
                    : std::string("0 0 0 0")) +
           "\n";
}

} // namespace

TEST(DamagedDatabase, ItsPagesAreLookedAtUnlessTheFileIsAsThisProgramLeftIt) {
    TempDir temp;
    // A healthy database: each scan leaves the state it closed the file in beside it, the
    // user's alone, and the next scan records as before.
    const std::string healthy = temp / "healthy.sqlite";
    for (int scan = 0; scan < 2; ++scan) {
        EXPECT_EQ(scan_recording_into(healthy, temp / "drive").err, "");
        struct stat kept {};
        ASSERT_EQ(lstat((healthy + "-checked").c_str(), &kept), 0);
        EXPECT_EQ(kept.st_mode & 07777, 0600u);
        EXPECT_EQ(file_bytes(healthy + "-checked"), state_line_of(healthy));
    }

    // A state that does not hold counts for nothing: every page of the damaged file is looked
    // at, the scan is not recorded and the file stays as it was.
    const std::string db = temp / "scans.sqlite";
    const std::string elsewhere = temp / "state elsewhere";
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const std::vector<Case> cases = {
        {"the file was written after the state was kept", [] {}},
        {"a state others may write",
         [&] {
             std::ofstream(db + "-checked", std::ios::trunc) << state_line_of(db);
             chmod((db + "-checked").c_str(), 0620);
         }},
        {"a state reached through a link",
         [&] {
             std::filesystem::remove(db + "-checked");
             std::ofstream(elsewhere, std::ios::trunc) << state_line_of(db);
             chmod(elsewhere.c_str(), 0600);
             std::filesystem::create_symlink(elsewhere, db + "-checked");
         }},
        {"no state", [&] { std::filesystem::remove(db + "-checked"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(db);
        std::filesystem::remove(db + "-checked");
        const std::string before = damaged_in_the_middle(db);
        c.plant();
        const ProgramRun scan = scan_recording_into(db, temp / "drive");
        EXPECT_NE(scan.err.find(db + ": damaged scan database ("), std::string::npos) << scan.err;
        EXPECT_EQ(file_bytes(db), before);
    }
}

TEST(DamagedDatabase, AnExportThatMeetsTheDamageNeverEndsAsAWholeDocument) {
    TempDir temp;
    const std::string db = temp / "scans.sqlite";
    const std::string before = damaged_in_the_middle(db);
    setenv("BRIMVIEW_DB", db.c_str(), 1);
    const ProgramRun json = brimscan({"export", "--format", "json", "C"}, "C=/srv/drive");
    const ProgramRun csv = brimscan({"export", "--format", "csv", "C"}, "C=/srv/drive");
    unsetenv("BRIMVIEW_DB");
    for (const ProgramRun* run : {&json, &csv}) {
        EXPECT_EQ(run->exit_code, 5);
        EXPECT_TRUE(run->err.starts_with("brimscan export: " + db + ": ")) << run->err;
        EXPECT_NE(run->err.find("malformed"), std::string::npos) << run->err;
    }
    // Rows were written before the damage was met; the document is never closed.
    EXPECT_NE(json.out.find("\"path\":\"/srv/drive/directory number 1\""), std::string::npos);
    EXPECT_FALSE(json.out.ends_with("]}\n")) << json.out.substr(json.out.size() - 200);
    EXPECT_FALSE(QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).isObject());
    // A CSV reader meets a quoted field that never ends.
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '"') % 2, 1);
    EXPECT_EQ(file_bytes(db), before);
}

TEST(RefusedDatabase, ALinkPlantedInASharedDirectoryNeverStopsTheScan) {
    TempDir temp;
    const std::string shared = temp / "shared";
    std::filesystem::create_directories(shared);
    chmod(temp.path().c_str(), 0755);
    chmod(shared.c_str(), 01777);
    const std::string secret = temp / "private";
    std::ofstream(secret) << "";
    chmod(secret.c_str(), 0600);
    const std::string db = shared + "/scans.sqlite";
    std::filesystem::create_symlink(secret, db);
    const std::string drive = temp / "drive";
    const ProgramRun scan = scan_recording_into(db, drive);
    EXPECT_EQ(scan.exit_code, 0) << scan.err;
    EXPECT_EQ(scan.err, "brimscan: the scan is not recorded: " + db + " is a symbolic link\n");
    EXPECT_GT(std::filesystem::file_size(drive + "/BRIM/BRV32.TRE"), 0u);
    EXPECT_EQ(std::filesystem::file_size(secret), 0u);
    EXPECT_EQ(std::filesystem::status(secret).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A rescan of one directory, and a directory taken out once gone: the tree file comes out byte
// for byte as a full scan of the same disk writes it, and the newest database scan as the full
// scan's rows.
#include "scan/subtree_rescan.h"

#include "db/scan_reader.h"
#include "db/sql_connection.h"
#include "pg_server.h"
#include "platform/drives.h"
#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The scan database a test's scans record into: a file beside the drive, or a fresh database of
// the program's server when the tests run on one.
std::string scan_database_of(const ScanDrive& drive) {
    return testing_on_server() ? shared_pg_server().make_database()
                               : drive.root() + ".scans.sqlite";
}

// Checks incremental updates against a full scan as the reference. In the Rescan fixture,
// make_tree lays out a drive and expect_as_full_scan changes it, updates it through rescan_subtree
// or remove_subtree, keeps the tree file's bytes and the newest database rows, then scans the
// whole drive and compares the two. Row is one directory as read back by newest_rows. BRIMVIEW_DB
// has to name the test's own database before the first scan, so the fixture sets it in SetUp, and
// the plain tests that use a database set it themselves. Those tests cover refused paths, a stale
// or deleted database and a drive root reached through a link.
struct Row {
    int depth;
    std::string name;
    int64_t own_apparent;
    int64_t own_disk;
    int64_t files;
    int64_t subdirs;
    int64_t cum_apparent;
    int64_t cum_disk;
    int64_t cum_dirs;
    int64_t newest_mtime;
    // The comparison takes in each field, so one differing total makes the row vectors unequal.
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this operator beside Row and prints failed comparisons with it; otherwise it
// would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.depth << ' ' << row.name << " own " << row.own_apparent << '/' << row.own_disk
               << " files " << row.files << " subdirs " << row.subdirs << " cum "
               << row.cum_apparent << '/' << row.cum_disk << '/' << row.cum_dirs << " newest "
               << row.newest_mtime;
}

class Rescan : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        if (const char* given = std::getenv("BRIMVIEW_DB")) {
            given_db = given;
        }
        db_path = scan_database_of(drive);
        setenv("BRIMVIEW_DB", db_path.c_str(), 1);
        test_scan_options().walk_threads = GetParam();
    }
    void TearDown() override {
        given_db ? setenv("BRIMVIEW_DB", given_db->c_str(), 1) : unsetenv("BRIMVIEW_DB");
    }

    // The rows of the newest complete scan, with the newest times of the BRIM directory (whose
    // tree file each scan writes anew) and of the root, which holds it, left out; its largest
    // files outside BRIM as "size path" lines; and the number of complete scans.
    struct Newest {
        std::vector<Row> rows;
        std::vector<std::string> files;
        size_t scans = 0;
    };
    Newest newest_rows() {
        std::string error;
        auto database = ScanDatabase::open_for_reading(db_path, error);
        EXPECT_NE(database, nullptr) << error;
        if (database == nullptr) {
            return {};
        }
        const auto scan = newest_complete_scan(*database, 'C', error);
        EXPECT_TRUE(scan.has_value()) << error;
        std::vector<Row> rows;
        ScanRows source(*database, scan->id);
        source.read(0, source.count(), [&](int64_t k, const ScannedDirectory& d) {
            const bool brim = d.depth == 1 && d.native_name == "BRIM";
            rows.push_back(Row{d.depth, std::string(d.native_name), d.own_apparent, d.own_disk,
                               d.files, d.subdirs, d.cum_apparent, d.cum_disk, d.cum_dirs,
                               k == 0 || brim ? 0 : d.newest_mtime});
            return true;
        });
        std::vector<std::string> files;
        for (const LargeFile& file : largest_files(*database, scan->id, error)) {
            if (file.path.find("/BRIM/") == std::string::npos) {
                files.push_back(std::to_string(file.apparent) + " " + file.path);
            }
        }
        return {rows, files, complete_scans(*database, 'C', error).size()};
    }

    // Changes the drive, brings the directory up to date with update, and checks the tree file
    // and the rows against a full scan of the changed drive.
    void expect_as_full_scan(const std::function<void()>& change,
                             const std::function<SubtreeUpdate()>& update_subtree,
                             bool expect_full_scan = false) {
        scan_drive('C', test_scan_options()); // BRIM exists from here on
        // The first scan makes BRIM and this second one counts it, so the starting state already
        // holds that directory. Otherwise BRIM's appearance would itself be a difference between
        // the update and the final full scan.
        scan_drive('C', test_scan_options());
        // Counted afresh and not assumed to be 2, because a test may call this helper twice on the
        // same database.
        const size_t scans_before = newest_rows().scans;
        change();
        const SubtreeUpdate update = update_subtree();
        ASSERT_TRUE(update.done) << update.message;
        EXPECT_EQ(update.full_scan, expect_full_scan);
        // The updated bytes and rows must be read before the full scan below, which writes the
        // tree file anew and adds a newer scan to the database.
        const std::string spliced = drive.tree_bytes();
        const Newest updated = newest_rows();
        EXPECT_EQ(updated.scans, scans_before + 1); // the old scan stays as history

        scan_drive('C', test_scan_options());
        const std::string full = drive.tree_bytes();
        ASSERT_EQ(spliced.size(), full.size());
        // Comparing in slices of 157 bytes lets a failure name the record: record 2, for example,
        // starts at byte 314. The size check before it makes sure both files have the same number
        // of slices.
        for (size_t k = 0; k < full.size() / 157; ++k) {
            EXPECT_EQ(spliced.substr(k * 157, 157), full.substr(k * 157, 157)) << "record " << k;
        }
        const Newest scanned = newest_rows();
        EXPECT_EQ(updated.rows, scanned.rows);
        EXPECT_EQ(updated.files, scanned.files);
    }

    // A file of size real bytes, so that it takes blocks on the disk.
    void write_bytes(const std::string& relative, size_t size) {
        std::ofstream(drive / relative, std::ios::binary | std::ios::trunc)
            << std::string(size, 'b');
    }
    void link(const std::string& from, const std::string& to) {
        std::filesystem::create_hard_link(drive / from, drive / to);
    }

    SubtreeUpdate rescan(const std::string& relative) {
        return rescan_subtree('C', drive / relative, test_scan_options());
    }
    SubtreeUpdate remove(const std::string& relative) {
        return remove_subtree('C', drive / relative, test_scan_options());
    }

    // A drive with siblings before and after the directory that changes, and a path deeper
    // than a record holds below it.
    void make_tree() {
        drive.file("A/a1", 100);
        drive.file("A/AA/a2", 200);
        drive.file("M/m1", 300);
        drive.file("M/X/x1", 400);
        drive.file("M/X/Y/y1", 500);
        drive.file("M/X/Y/Z/z1", 600);
        drive.file("M/W/w1", 700);
        drive.file("Q/q1", 800);
        drive.file(deep + "/d1", 900);
        // Everything a day old, so that a change shows in the newest modification times.
        const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
        // This has to follow the creation of the files, since adding an entry renews the time of
        // its parent directory. The iterator visits files and directories alike, but not the root
        // itself.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(drive.root())) {
            std::filesystem::last_write_time(entry.path(), old);
        }
    }

    // Puts text in the cumulative-size field of the record at dos_path as damage on the disk
    // would, the tree file keeping its modification time.
    void damage_cumulative_size(const std::string& dos_path, const std::string& text) {
        const std::string tree_file = drive / "BRIM/BRV32.TRE";
        const auto written = std::filesystem::last_write_time(tree_file);
        std::vector<TreeRecord> records = drive.records();
        const auto record = std::find_if(records.begin(), records.end(), [&](const TreeRecord& r) {
            return r.path.view() == dos_path;
        });
        ASSERT_NE(record, records.end()) << dos_path;
        record->cum_size_text.set(text);
        std::ofstream(tree_file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(records.data()),
                   static_cast<std::streamsize>(records.size() * sizeof(TreeRecord)));
        std::filesystem::last_write_time(tree_file, written);
    }

    ScanDrive drive;
    std::string db_path;
    // Empty when the variable was not set, which TearDown must tell apart from a variable set to
    // an empty string.
    std::optional<std::string> given_db;
    // The relative path is 75 characters long: 4 for "M/X/", 40, a slash and 30.
    const std::string deep = "M/X/" + std::string(40, 'd') + "/" + std::string(30, 'e');
};

TEST_P(Rescan, AfterAFileGrowsBelowTheDirectory) {
    make_tree();
    // Only M/X is rescanned, but the 49,500 added bytes also belong in the totals of M and the
    // root above it.
    expect_as_full_scan([&] { drive.file("M/X/Y/y1", 50000); }, [&] { return rescan("M/X"); });
}

TEST_P(Rescan, AfterADirectoryIsAddedOrRemovedBelowIt) {
    make_tree();
    expect_as_full_scan(
        [&] {
            // Two directories come and one goes, so the counts of M/X and its ancestors must rise
            // by one. An equal exchange would not show a count left as it was.
            drive.file("M/X/New/n1", 1234);
            drive.file("M/X/New/Sub/n2", 10);
            std::filesystem::remove_all(drive / "M/X/Y/Z");
        },
        [&] { return rescan("M/X"); });
}

TEST_P(Rescan, HardLinksInsideTheSubtreeCountPerNameInTheFileAndOnceInTheScan) {
    make_tree();
    expect_as_full_scan(
        [&] {
            // One file of 65,536 bytes gets three names in three directories, all within M/X. The
            // update must share its size out among them just as the full scan does.
            drive.file("M/X/Y/linked", 65536);
            std::filesystem::create_hard_link(drive / "M/X/Y/linked", drive / "M/X/Y/Z/again");
            std::filesystem::create_hard_link(drive / "M/X/Y/linked", drive / "M/X/third");
        },
        [&] { return rescan("M/X"); });
}

// A file with names inside and outside the subtree counts once, in the directory of its first
// name in the walk's order, whichever side that name is on and whichever name changed.
TEST_P(Rescan, HardLinksAcrossTheSubtreesEdgeCountAsInAFullScan) {
    make_tree();
    write_bytes("A/f", 100000); // A comes before M/X
    link("A/f", "M/X/g");
    write_bytes("M/X/h", 70000); // Q comes after M/X
    link("M/X/h", "Q/h2");
    link("M/X/h", "M/X/Y/h3");
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [] {}},
        {"the first name, outside, grew", [&] { write_bytes("A/f", 150000); }},
        {"the name inside grew", [&] { write_bytes("M/X/g", 120000); }},
        {"the first name, inside, grew", [&] { write_bytes("M/X/h", 90000); }},
        {"a second name inside came", [&] { link("A/f", "M/X/Y/g2"); }},
        {"a name inside went", [&] { std::filesystem::remove(drive / "M/X/g"); }},
        {"the first name, inside, went", [&] { std::filesystem::remove(drive / "M/X/h"); }},
        {"the last name inside went", [&] { std::filesystem::remove(drive / "M/X/Y/h3"); }},
    };
    setenv("BRIMVIEW_KEEP_SCANS", "100", 1); // every scan of the cases stays as history
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_as_full_scan(c.change, [&] { return rescan("M/X"); });
    }
    unsetenv("BRIMVIEW_KEEP_SCANS");
}

// A file of one name that gets a second one in the subtree: the scan noted nothing of it, so
// where it counts only a scan of the whole drive tells (the other name could lie before the
// subtree or after it). Once that name goes again, the directory after the subtree counts it.
TEST_P(Rescan, AFileLinkedIntoTheSubtreeFromOutsideIsCountedByAScanOfTheDrive) {
    make_tree();
    write_bytes("Q/q2", 80000);
    expect_as_full_scan([&] { link("Q/q2", "M/X/q3"); }, [&] { return rescan("M/X"); }, true);
    expect_as_full_scan([&] { std::filesystem::remove(drive / "M/X/q3"); },
                        [&] { return rescan("M/X"); });
}

// A scan recorded before the database noted the names of files with several links cannot tell
// where the names outside the subtree lie: the drive is scanned whole, once.
TEST_P(Rescan, AScanThatNotedNoLinkedNamesIsBroughtUpToDateByAScanOfTheDrive) {
    make_tree();
    write_bytes("A/f", 100000);
    link("A/f", "M/X/g");
    expect_as_full_scan(
        [&] {
            sql::Connection connection(db_path, sql::OpenMode::read_write, 1000);
            connection.exec("UPDATE scan SET linked_names = 0; DELETE FROM linked_name");
        },
        [&] { return rescan("M/X"); }, true);
    expect_as_full_scan([&] { write_bytes("M/X/g", 120000); }, [&] { return rescan("M/X"); });
}

TEST_P(Rescan, ADirectoryTooDeepForARecordIsWalkedWithItsRecordedAncestor) {
    make_tree();
    // The expected full_scan stays false, so falling back to the whole drive would fail the test
    // even with matching results.
    expect_as_full_scan([&] { drive.file(deep + "/d2", 7777); }, [&] { return rescan(deep); });
}

TEST_P(Rescan, ADirectoryMadeSinceTheScanIsWalkedWithItsParent) {
    make_tree();
    // Fresh is in neither the tree file nor the database when its rescan is asked for; only its
    // parent M/W is.
    expect_as_full_scan([&] { drive.file("M/W/Fresh/f1", 4321); },
                        [&] { return rescan("M/W/Fresh"); });
}

TEST_P(Rescan, OwnSizesAboveThirtyTwoBitsOutsideTheSubtreeAreKept) {
    make_tree();
    // Written before the helper's first scans, so these sizes are old data the update must carry
    // over. 5 << 30 is 5,368,709,120, beyond 32 bits; 3 << 30 is 3,221,225,472, which fits only an
    // unsigned 32-bit number.
    drive.file("A/big", int64_t{5} << 30);
    drive.file("A/AA/big", int64_t{3} << 30);
    drive.file("A/AA/Sub/s", 10); // so that the cumulative field of AA shows its total
    expect_as_full_scan([&] { drive.file("M/X/x1", 99); }, [&] { return rescan("M/X"); });
}

// Three gigabytes with nothing below: the cumulative field is blank, the own one full. The
// scan database has the true size, so only the subtree is walked; without the database only a
// scan of the whole drive can tell it.
TEST_P(Rescan, AnOwnSizeTheTreeFileHidesIsTakenFromTheScanDatabase) {
    make_tree();
    drive.file("Q/big", int64_t{3} << 30);
    expect_as_full_scan([&] { drive.file("M/X/x1", 99); }, [&] { return rescan("M/X"); });

    ScanOptions unrecorded = test_scan_options();
    unrecorded.record_in_database = false;
    drive.file("M/X/x1", 77);
    const SubtreeUpdate update = rescan_subtree('C', drive / "M/X", unrecorded);
    ASSERT_TRUE(update.done) << update.message;
    EXPECT_TRUE(update.full_scan);
}

TEST_P(Rescan, ADamagedCumulativeSizeTellsNothingAsInTheTreeMap) {
    make_tree();
    drive.file("A/big", int64_t{5} << 30);
    drive.file("P/big", int64_t{5} << 30);
    drive.file("P/A/AA/big", int64_t{3} << 30); // AA's own field full, its cumulative one blank
    // "      12x" reads as 0 in the tree map, as if blank: it tells nothing of the subtree's
    // bytes. Where a true own size above 32 bits rests on it, the scan database's figures
    // tell it instead: the subtree alone is walked, and the tree file still comes out as a
    // full scan's.
    struct Case {
        std::string damaged;
        bool full_scan;
    };
    int64_t grown = 0;
    for (const Case& c : std::vector<Case>{
             {"C:\\A", false},    // A's own size would be its total less AA's
             {"C:\\P\\A", false}, // P's own size, its total less A's, which AA hides
             {"C:\\M", false},    // M's own and its children's sizes tell its total
         }) {
        SCOPED_TRACE(c.damaged);
        expect_as_full_scan(
            [&] {
                damage_cumulative_size(c.damaged, "      12x");
                drive.file("P/A/AA/big", (int64_t{3} << 30) + ++grown);
            },
            [&] { return rescan("P/A/AA"); }, c.full_scan);
    }
}

TEST_P(Rescan, AGoneDirectoryIsTakenOut) {
    make_tree();
    // The deletion comes first because remove_subtree refuses a directory that still exists, as
    // RescanRefusal checks.
    expect_as_full_scan([&] { std::filesystem::remove_all(drive / "M/X"); },
                        [&] { return remove("M/X"); });
}

TEST_P(Rescan, AGoneLastChildIsTakenOutAndItsSiblingsLinesRedrawn) {
    make_tree();
    expect_as_full_scan([&] { std::filesystem::remove_all(drive / "Q"); },
                        [&] { return remove("Q"); });
    // Here a rescan, not a removal, is asked for a directory that is gone, and must also take it
    // out. The helper scans twice again first, so this round starts from the drive without Q.
    expect_as_full_scan([&] { std::filesystem::remove_all(drive / "M/X/Y"); },
                        [&] { return rescan("M/X/Y"); });
}

TEST_P(Rescan, AGoneDirectoryTooDeepForARecordIsTakenOutByWalkingItsAncestor) {
    make_tree();
    // Only the last part of the path goes; its parent with the 40-letter name stays, now empty.
    expect_as_full_scan([&] { std::filesystem::remove_all(drive / deep); },
                        [&] { return remove(deep); });
}

TEST_P(Rescan, LeavesOutWhatTheScanItUpdatesLeftOut) {
    make_tree();
    drive.file("M/X/skip.o", 5000);
    drive.file("M/node_modules/pkg/n1", 1000);
    drive.file("A/node_modules/n2", 2000);
    test_scan_options().exclude = {"*.o", "node_modules"};
    // The rescan is given no patterns: it takes those of the scan it brings up to date.
    const auto rescan_without_patterns = [&](const std::string& relative) {
        ScanOptions given = test_scan_options();
        given.exclude.clear();
        return rescan_subtree('C', drive / relative, given);
    };
    expect_as_full_scan(
        [&] {
            drive.file("M/X/Y/new.o", 3000);
            drive.file("M/X/Y/node_modules/q", 4000);
            drive.file("M/X/Y/kept", 600);
        },
        [&] { return rescan_without_patterns("M"); });
    std::string error;
    auto database = ScanDatabase::open_for_reading(db_path, error);
    ASSERT_NE(database, nullptr) << error;
    const std::vector<ScanSummary> scans = complete_scans(*database, 'C', error);
    ASSERT_GE(scans.size(), 2u);
    EXPECT_NE(scans[1].options.find(R"("exclude":["*.o","node_modules"])"), std::string::npos)
        << scans[1].options; // the rescan's, before the full scan that checked it
    // An excluded directory itself is brought up to date by a scan of the whole drive, which
    // lists it empty.
    expect_as_full_scan([&] { drive.file("M/node_modules/pkg/n3", 700); },
                        [&] { return rescan_without_patterns("M/node_modules/pkg"); }, true);
}

// Each test above runs once per value, and the update and its reference scan share the same thread
// count.
INSTANTIATE_TEST_SUITE_P(WalkThreads, Rescan, ::testing::Values(0, 4));

TEST(RescanRefusal, PathsOffTheDriveStillThereOrThroughALinkChangeNothing) {
    ScanDrive drive;
    const std::string db = scan_database_of(drive);
    setenv("BRIMVIEW_DB", db.c_str(), 1);
    drive.file("A/a", 10);
    drive.file("A/S/s", 10);
    drive.file("B/b", 10);
    std::filesystem::create_directory_symlink(drive / "A", drive / "L");
    scan_drive('C', test_scan_options());
    const std::string before = drive.tree_bytes();
    drive.file("A/a", 20); // what a rescan through the link would bring in
    drive.file("A/S/s", 20);
    struct Case {
        std::string path;
        bool remove;
        std::string message;
    };
    // A link is never followed, whether the path ends with it or goes on below it.
    const std::string link = "is a symbolic link, which a rescan never follows";
    for (const Case& c : std::vector<Case>{
             {"/", false, "not on drive C:"},
             {drive / "A/../B", false, "\"..\""},
             {"A", false, "not an absolute path"},
             {drive / "A", true, "still there"},
             {drive.root(), true, "the drive's root"},
             {drive / "L", false, drive / "L: " + link},
             {drive / "L/S", false, drive / "L/S: " + drive / "L " + link},
             {drive / "L", true, drive / "L: " + link},
         }) {
        const SubtreeUpdate update = c.remove ? remove_subtree('C', c.path, test_scan_options())
                                              : rescan_subtree('C', c.path, test_scan_options());
        EXPECT_FALSE(update.done) << c.path;
        EXPECT_NE(update.message.find(c.message), std::string::npos) << update.message;
        EXPECT_TRUE(drive.tree_bytes() == before) << c.path;
    }
    std::string error;
    auto database = ScanDatabase::open_for_reading(db, error);
    ASSERT_NE(database, nullptr) << error;
    EXPECT_EQ(complete_scans(*database, 'C', error).size(), 1u);
    unsetenv("BRIMVIEW_DB");
}

} // namespace

namespace {

TEST(RescanWithoutTreeFile, SaysToScanTheDriveFirstAndMakesNothing) {
    ScanDrive drive;
    drive.file("A/a", 10);
    const SubtreeUpdate update = rescan_subtree('C', drive / "A", test_scan_options());
    EXPECT_FALSE(update.done);
    EXPECT_NE(update.message.find("scan the drive first"), std::string::npos) << update.message;
    // The refused rescan must not leave a BRIM directory behind on a drive that was never scanned.
    EXPECT_FALSE(std::filesystem::exists(drive / "BRIM"));
}

TEST(RescanWithAStaleDatabase, LeavesTheDatabaseAsItIsAndSaysWhy) {
    ScanDrive drive;
    const std::string db = scan_database_of(drive);
    setenv("BRIMVIEW_DB", db.c_str(), 1);
    drive.file("A/a", 10);
    scan_drive('C', test_scan_options());
    scan_drive('C', test_scan_options());
    ScanOptions options = test_scan_options();
    options.record_in_database = false;
    drive.file("B/b", 10); // the tree file knows B, the database does not
    scan_drive('C', options);
    drive.file("A/a", 20);
    std::vector<std::string> problems;
    options = test_scan_options();
    options.database_problem = [&](const std::string& line) { problems.push_back(line); };
    EXPECT_TRUE(rescan_subtree('C', drive / "A", options).done);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("older than the tree file"), std::string::npos) << problems[0];
    std::string error;
    auto database = ScanDatabase::open_for_reading(db, error);
    ASSERT_NE(database, nullptr) << error;
    EXPECT_EQ(complete_scans(*database, 'C', error).size(), 2u);
    unsetenv("BRIMVIEW_DB");
}

TEST(RescanWithoutDatabase, TheTreeFileIsStillBroughtUpToDateAndTheProblemTold) {
    if (testing_on_server()) {
        GTEST_SKIP() << "the database here is a file taken away; a server's own going is "
                        "tested with brimscan";
    }
    ScanDrive drive;
    const std::string db = scan_database_of(drive);
    setenv("BRIMVIEW_DB", db.c_str(), 1);
    drive.file("A/B/b", 10);
    drive.file("C/c", 10);
    scan_drive('C', test_scan_options());
    scan_drive('C', test_scan_options());
    std::filesystem::remove(db);
    drive.file("A/B/b", 5000);
    std::vector<std::string> problems;
    ScanOptions options = test_scan_options();
    options.database_problem = [&](const std::string& line) { problems.push_back(line); };
    const SubtreeUpdate update = rescan_subtree('C', drive / "A", options);
    ASSERT_TRUE(update.done) << update.message;
    EXPECT_EQ(update.walked, drive / "A");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(db), std::string::npos) << problems[0];
    EXPECT_FALSE(std::filesystem::exists(db)); // a database is never made just to be missing
    const std::string rescanned = drive.tree_bytes();
    scan_drive('C', test_scan_options());
    EXPECT_EQ(rescanned, drive.tree_bytes());
    unsetenv("BRIMVIEW_DB");
}

} // namespace

namespace {

TEST(RescanThroughALinkedRoot, TakesTheRootsRealPathToo) {
    ScanDrive drive;
    const std::string db = scan_database_of(drive);
    setenv("BRIMVIEW_DB", db.c_str(), 1);
    const std::string linked_root = drive.root() + ".link";
    std::filesystem::create_directory_symlink(drive.root(), linked_root);
    DriveMap map = drive_map();
    map['C'] = linked_root;
    set_drive_map(map);
    drive.file("A/a", 10);
    scan_drive('C', test_scan_options());
    drive.file("A/a", 20);
    for (const std::string& path : {linked_root + "/A", drive / "A"}) {
        const SubtreeUpdate update = rescan_subtree('C', path, test_scan_options());
        EXPECT_TRUE(update.done) << path << ": " << update.message;
        EXPECT_FALSE(update.full_scan) << path;
        EXPECT_EQ(update.walked, linked_root + "/A");
    }
    std::filesystem::remove(linked_root);
    unsetenv("BRIMVIEW_DB");
}

} // namespace

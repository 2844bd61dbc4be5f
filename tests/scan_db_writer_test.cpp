// Scans written into a real database and read back: exact figures, what readers see while a
// scan is unfinished or after its writer was killed, the history, the largest files, names
// that are not UTF-8, and the bytes a directory takes.
#include "db/scan_reader.h"
#include "db/scan_writer.h"
#include "db/shown_name.h"
#include "pg_server.h"
#include "scan_child.h"
#include "scan_db_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

// Fields are filled by position in rows_of and in the expected lists below, and many share one
// type, so reordering them would shift figures between columns without a compile error.
struct Row {
    int64_t index, parent;
    int depth;
    std::string native_name, name;
    int attr;
    int64_t own_apparent, own_disk, files, subdirs, cum_apparent, cum_disk, cum_dirs, newest_mtime,
        flags;
    // The defaulted comparison covers every field, native_name included, so a row matches only if
    // both spellings of its name do.
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Row.
// It leaves out native_name: two rows that differ only there print alike in a failure message.
void PrintTo(const Row& r, std::ostream* out) {
    *out << r.index << " " << r.parent << " " << r.depth << " '" << r.name << "' " << r.attr << " "
         << r.own_apparent << " " << r.own_disk << " " << r.files << " " << r.subdirs << " "
         << r.cum_apparent << " " << r.cum_disk << " " << r.cum_dirs << " " << r.newest_mtime << " "
         << r.flags;
}

// Reads the half-open range [first, end) and keeps copies of the names, so the rows can be
// compared after the read is over. The check on the code is not fatal: on a read error the rows
// handed over before it are still returned.
std::vector<Row> rows_of(ScanRows& source, int64_t first, int64_t end) {
    std::vector<Row> rows;
    const int code = source.read(first, end, [&](int64_t, const ScannedDirectory& d) {
        rows.push_back({d.index, d.parent, d.depth, std::string(d.native_name), std::string(d.name),
                        d.attr, d.own_apparent, d.own_disk, d.files, d.subdirs, d.cum_apparent,
                        d.cum_disk, d.cum_dirs, d.newest_mtime, d.flags});
        // Returning true asks for the next row; false would end the read early, as the long-range
        // test does.
        return true;
    });
    EXPECT_EQ(code, 0) << source.error();
    return rows;
}

std::unique_ptr<ScanDatabase> reader(const std::string& path) {
    std::string error;
    auto database = ScanDatabase::open_for_reading(path, error);
    EXPECT_TRUE(database) << error;
    return database;
}

// Opens a connection of its own on each call, so the answer is what a separate reader sees, not
// what the writer's connection sees. 0 stands for no complete scan, which is why the tests insist
// that a written scan's id is not 0.
int64_t newest_id(const std::string& path, char drive) {
    std::string error;
    auto database = reader(path);
    const std::optional<ScanSummary> scan = newest_complete_scan(*database, drive, error);
    EXPECT_EQ(error, "");
    return scan ? scan->id : 0;
}

// Gives the first column of the first row, or -1 when the query yields no row, a value no count(*)
// can have. Like newest_id it reads through a fresh connection, so rows not yet committed
// elsewhere are not counted.
int64_t count_rows(const std::string& path, const std::string& sql) {
    auto database = reader(path);
    sql::Statement statement(database->connection(), sql);
    return statement.step() ? statement.column_int64(0) : -1;
}

class ScanDatabaseTest : public ::testing::Test {
  protected:
    // Must stay declared before path: members are initialised in declaration order and path is
    // built from it, and they are destroyed in reverse.
    TempDir temp;
    const std::string path = test_scan_database(temp, "brimview/scans.sqlite");
    /// How messages name it.
    const std::string shown = sql::shown_database_name(path);
};

TEST_F(ScanDatabaseTest, AScanReadsBackWithItsExactFigures) {
    const int64_t id = write_scan(path, 'C', fixture_drive());
    ASSERT_NE(id, 0);
    auto database = reader(path);
    std::string error;
    const std::optional<ScanSummary> scan = newest_complete_scan(*database, 'C', error);
    ASSERT_TRUE(scan) << error;
    EXPECT_EQ(scan->id, id);
    EXPECT_EQ(scan->drive, 'C');
    EXPECT_EQ(scan->root, "/srv/drive");
    // Both times are in nanoseconds: the two values differ by 1,000,000,000, one second. The
    // directories' newest_mtime is in whole seconds.
    EXPECT_EQ(scan->started_ns, 1'700'000'000'000'000'000);
    EXPECT_EQ(scan->finished_ns, 1'700'000'001'000'000'000);
    EXPECT_EQ(scan->options, R"({"threads":4})");
    EXPECT_EQ(scan->directories, 5);
    EXPECT_EQ(scan->files, 7);
    EXPECT_EQ(scan->apparent_bytes, 8'589'934'699);
    EXPECT_EQ(scan->disk_bytes, 5'368'733'696);
    EXPECT_TRUE(scan->complete);

    ScanRows source(*database, id);
    EXPECT_EQ(source.count(), 5);
    // Rows come in pre-order, and the root's parent is -1. A cum_ figure includes the directory
    // itself: for A, 5,368,709,120 + 3,221,225,472 + 0 = 8,589,934,592 bytes, and the root adds
    // its own 100 and D's 7. Flags stay where they were set: B has 1 and D has 6, yet A and the
    // root keep 0. The byte E9 survives in native_name, while name holds U+FFFD instead.
    const std::vector<Row> expected = {
        {0, -1, 0, "", "", 0, 100, 4096, 2, 2, 8'589'934'699, 5'368'733'696, 5, 1'700'000'000, 0},
        {1, 0, 1, "A", "A", 0, 5'368'709'120, 5'368'713'216, 1, 2, 8'589'934'592, 5'368'721'408, 3,
         1'700'000'000, 0},
        {2, 1, 2, "B", "B", 0, 3'221'225'472, 4096, 3, 0, 3'221'225'472, 4096, 1, 1'700'000'000, 1},
        {3, 1, 2, "caf\xE9", "caf\xEF\xBF\xBD", 0x10, 0, 4096, 0, 0, 0, 4096, 1, 1'500'000'000, 0},
        {4, 0, 1, "D", "D", 0x11, 7, 8192, 1, 0, 7, 8192, 1, 1'650'000'000, 6},
    };
    EXPECT_EQ(rows_of(source, 0, 5), expected);
    // Any range, and past the end: what is there, then a read error.
    EXPECT_EQ(rows_of(source, 2, 4), std::vector<Row>(expected.begin() + 2, expected.begin() + 4));
    int handed = 0;
    // The callback never asks to stop, so the read ends at index 5, the first missing row: rows 3
    // and 4 are handed over, then 100 is returned.
    EXPECT_EQ(source.read(3, 9, [&](int64_t, const ScannedDirectory&) { return ++handed > 0; }),
              100);
    EXPECT_EQ(handed, 2);
    EXPECT_EQ(source.path_of(0), "/srv/drive");
    // Paths are joined from the shown names, so the ill-formed byte appears here as the
    // replacement character too.
    EXPECT_EQ(source.path_of(3), "/srv/drive/A/caf\xEF\xBF\xBD");
    EXPECT_EQ(source.path_of(4), "/srv/drive/D");
    EXPECT_EQ(source.path_of(5), std::nullopt);
    // A scan that is not there cannot be counted.
    ScanRows missing(*database, id + 1);
    // -1 keeps a scan that does not exist apart from one that has no rows.
    EXPECT_EQ(missing.count(), -1);
}

TEST_F(ScanDatabaseTest, ARefreshedDirectoryMovesTheFiguresAboveIt) {
    std::string error;
    auto database = ScanDatabase::open_for_writing(path, error);
    ASSERT_TRUE(database) << error;
    // The last argument is the number of rows in a batch. With batches of one, B's row is already
    // written when it is refreshed, so the change has to reach stored rows and not just those in
    // memory.
    ScanWriter writer(*database, 20, 1);
    ASSERT_TRUE(writer.begin_scan({'C', "/srv/drive", 1, "{}"}));
    for (const FixtureDirectory& d : fixture_drive()) {
        ASSERT_TRUE(writer.add_directory({d.depth, d.name, d.attr, d.own_apparent, d.own_disk,
                                          d.files, d.newest_mtime, d.flags}));
    }
    // B (below A): 1,000 bytes more, 8,192 on disk more, one file fewer, and newer.
    ASSERT_TRUE(writer.refresh_directory(2, 3'221'226'472, 12'288, 2, 1'800'000'000));
    // The refresh above passes B's new own figures, not differences; finishing the scan must then
    // carry the differences up to A and the root.
    ASSERT_TRUE(writer.finish_scan(2)) << writer.error();

    auto reading = reader(path);
    const std::optional<ScanSummary> scan = newest_complete_scan(*reading, 'C', error);
    ASSERT_TRUE(scan) << error;
    EXPECT_EQ(scan->files, 6);
    EXPECT_EQ(scan->apparent_bytes, 8'589'935'699);
    EXPECT_EQ(scan->disk_bytes, 5'368'741'888);
    ScanRows source(*reading, scan->id);
    const std::vector<Row> rows = rows_of(source, 0, 5);
    ASSERT_EQ(rows.size(), 5u);
    // B's extra 1,000 bytes and 8,192 bytes on disk show up in the cum_ figures of A and the root:
    // A goes from 8,589,934,592 to 8,589,935,592. Their own_ figures stay as they were, and B's
    // newer time replaces theirs because it is the newest in the subtree.
    const std::vector<Row> expected = {
        {0, -1, 0, "", "", 0, 100, 4096, 2, 2, 8'589'935'699, 5'368'741'888, 5, 1'800'000'000, 0},
        {1, 0, 1, "A", "A", 0, 5'368'709'120, 5'368'713'216, 1, 2, 8'589'935'592, 5'368'729'600, 3,
         1'800'000'000, 0},
        {2, 1, 2, "B", "B", 0, 3'221'226'472, 12'288, 2, 0, 3'221'226'472, 12'288, 1, 1'800'000'000,
         1},
    };
    EXPECT_EQ(std::vector<Row>(rows.begin(), rows.begin() + 3), expected);
    EXPECT_EQ(rows[4].cum_apparent, 7) << "a directory beside it keeps its figures";
}

// Longer than a server reads at a time: the parts join up in order, a reading that stops is
// stopped, and a row missing from the middle is a read error after those before it.
TEST_F(ScanDatabaseTest, ALongRangeIsHandedOverWholeInOrder) {
    constexpr int64_t count = 100'000;
    std::vector<FixtureDirectory> drive = {{0, "", 0, 0, 0, 0}};
    // Every third directory, from 1 on, sits below the root and the next two sit below it: depths
    // 1, 2, 2, 1, 2, 2. Starting at depth 1 matters, since in pre-order a directory can be at most
    // one level deeper than the one before. The name and the byte count both carry k, so a
    // misplaced row shows.
    for (int64_t k = 1; k < count; ++k) {
        drive.push_back({k % 3 == 1 ? 1 : 2, "d" + std::to_string(k), k, k, 1, k});
    }
    const int64_t id = write_scan(path, 'C', drive);
    ASSERT_NE(id, 0);
    auto database = reader(path);
    ScanRows source(*database, id);
    int64_t next = 0;
    // Once false it stays false, so a single check after the read covers all 100,000 rows.
    bool in_order = true;
    EXPECT_EQ(source.read(0, count,
                          [&](int64_t k, const ScannedDirectory& d) {
                              in_order = in_order && k == next && d.index == next &&
                                         d.own_apparent == next &&
                                         d.name == (k == 0 ? "" : "d" + std::to_string(k));
                              ++next;
                              return true;
                          }),
              0)
        << source.error();
    EXPECT_TRUE(in_order);
    EXPECT_EQ(next, count);
    // The callback returns false on its 50,000th call. That row still counts as handed over, and
    // stopping on request gives 0, not an error code.
    int64_t handed = 0;
    EXPECT_EQ(
        source.read(10, count, [&](int64_t, const ScannedDirectory&) { return ++handed < 50'000; }),
        0);
    EXPECT_EQ(handed, 50'000);
    // The connection is left as it was: a short read works at once.
    EXPECT_EQ(rows_of(source, 5, 7).size(), 2u);

    {
        // The inner scope closes this writing connection before the read that has to meet the gap.
        std::string error;
        auto writer = ScanDatabase::open_for_writing(path, error);
        ASSERT_TRUE(writer) << error;
        sql::Statement remove(writer->connection(),
                              "DELETE FROM directory WHERE scan = ?1 AND idx = ?2");
        remove.bind(1, id).bind(2, 70'000).run();
    }
    handed = 0;
    EXPECT_EQ(source.read(0, count, [&](int64_t, const ScannedDirectory&) { return ++handed > 0; }),
              100);
    // Indexes 0 to 69,999 lie before the removed row, which makes 70,000 rows handed over before
    // the error.
    EXPECT_EQ(handed, 70'000);
}

TEST_F(ScanDatabaseTest, ARangeIsReadThroughThePrimaryKey) {
    if (testing_on_server()) {
        GTEST_SKIP() << "SQLite's query plan";
    }
    ASSERT_NE(write_scan(path, 'C', fixture_drive()), 0);
    auto database = reader(path);
    sql::Statement plan(database->connection(),
                        "EXPLAIN QUERY PLAN " + std::string(directory_range_sql));
    std::string details;
    // Each row of the plan is one step, with its text in the fourth column. Joining them all means
    // that an extra step, such as a sort for the order, would break the match below.
    while (plan.step()) {
        details += std::string(plan.column_bytes(3)) + ";";
    }
    EXPECT_EQ(details, "SEARCH directory USING PRIMARY KEY (scan=? AND idx>? AND idx<?);");
}

TEST_F(ScanDatabaseTest, AnUnfinishedScanIsNeverSeenAndAbandonedLeavesNothing) {
    const int64_t first = write_scan(path, 'C', fixture_drive());
    std::string error;
    auto database = ScanDatabase::open_for_writing(path, error);
    ASSERT_TRUE(database) << error;
    {
        // Batches of two rows: most of the scan is committed before its end.
        ScanWriter writer(*database, 20, 2);
        ASSERT_TRUE(writer.begin_scan({'C', "/srv/drive", 1'800'000'000'000'000'000, "{}"}));
        for (int i = 0; i < 50; ++i) {
            ASSERT_TRUE(writer.add_directory({i == 0 ? 0 : 1, "x", 0, 1, 1, 1, 1, 0}));
        }
        EXPECT_EQ(newest_id(path, 'C'), first);
        // The root and the newest directory may still gain subdirectories, so their totals are not
        // final and their rows are held back: 50 - 2 = 48 rows, or 24 full batches of two.
        EXPECT_EQ(count_rows(path, "SELECT count(*) FROM directory WHERE scan = " +
                                       std::to_string(writer.scan_id())),
                  48);
        // A directory out of pre-order fails the scan; it never becomes complete.
        EXPECT_FALSE(writer.add_directory({3, "deep", 0, 0, 0, 0, 0, 0}));
        // After a directory at depth 1 the next may be at depth 2 at most. The message gives the
        // index the refused directory would have had, counted from 0.
        EXPECT_EQ(writer.error(), shown + ": directory 50 at depth 3 is out of pre-order");
        // The failure sticks: a scan that refused a directory cannot be finished afterwards.
        EXPECT_FALSE(writer.finish_scan(1));
    }
    // The writer left its scope without finishing, and that removes the 48 committed rows and the
    // scan's own entry. What remains is the first scan with its five directories.
    EXPECT_EQ(newest_id(path, 'C'), first);
    EXPECT_EQ(count_rows(path, "SELECT count(*) FROM scan"), 1);
    EXPECT_EQ(count_rows(path, "SELECT count(*) FROM directory"), 5);
}

TEST_F(ScanDatabaseTest, AWalkEndedIsWrittenButUnseenUntilTheScanFinishes) {
    const int64_t first = write_scan(path, 'C', fixture_drive());
    std::string error;
    auto database = ScanDatabase::open_for_writing(path, error);
    ASSERT_TRUE(database) << error;
    ScanWriter writer(*database);
    ASSERT_TRUE(writer.begin_scan({'C', "/srv/drive", 1'800'000'000'000'000'000, "{}"}));
    ASSERT_TRUE(writer.add_directory({0, "", 0x10, 10, 4096, 1, 5, 0}));
    ASSERT_TRUE(writer.add_directory({1, "BRIM", 0x10, 100, 4096, 1, 6, 0}));
    ASSERT_TRUE(writer.add_file_candidate("/srv/drive/BRIM/f", 100, 4096, 6));
    ASSERT_TRUE(writer.end_walk()) << writer.error();
    // Every row is in, none shown; the row of BRIM may still change.
    EXPECT_EQ(count_rows(path, "SELECT count(*) FROM directory WHERE scan = " +
                                   std::to_string(writer.scan_id())),
              2);
    EXPECT_EQ(newest_id(path, 'C'), first);
    ASSERT_TRUE(writer.refresh_directory(1, 250, 8192, 2, 7));
    ASSERT_TRUE(writer.finish_scan(1'800'000'000'000'000'001)) << writer.error();
    auto reading = reader(path);
    const std::vector<ScanSummary> scans = complete_scans(*reading, 'C', error);
    ASSERT_EQ(scans.size(), 2u) << error;
    EXPECT_EQ(scans[0].id, writer.scan_id());
    // The refresh replaced BRIM's own 100 bytes by 250, and the root adds its 10. The scan's
    // totals must come from the refreshed figures, although the walk had ended before.
    EXPECT_EQ(scans[0].apparent_bytes, 260);
    EXPECT_EQ(scans[0].disk_bytes, 4096 + 8192);
    EXPECT_EQ(largest_files(*reading, writer.scan_id(), error).size(), 1u) << error;
}

TEST_F(ScanDatabaseTest, NothingIsAddedAfterTheWalkEnded) {
    std::string error;
    auto database = ScanDatabase::open_for_writing(path, error);
    ASSERT_TRUE(database) << error;
    ScanWriter writer(*database);
    ASSERT_TRUE(writer.begin_scan({'C', "/", 1, "{}"}));
    ASSERT_TRUE(writer.add_directory({0, "", 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(writer.end_walk());
    EXPECT_FALSE(writer.add_file_candidate("/late", 1, 1, 1));
    EXPECT_EQ(writer.error(), shown + ": a file offered after the end of the walk");
    // The late offer spoils the whole scan, even though end_walk itself had succeeded.
    EXPECT_FALSE(writer.finish_scan(2));
}

TEST_F(ScanDatabaseTest, AKilledWriterLeavesThePreviousScanAndALaterScanTidiesUp) {
    const int64_t first = write_scan(path, 'C', fixture_drive());
    // The child opens its own connection, because an SQLite connection must not be carried across
    // a fork.
    const ChildEnd end = run_in_child([&] {
        std::string error;
        auto database = ScanDatabase::open_for_writing(path, error);
        ScanWriter writer(*database, 20, 10);
        writer.begin_scan({'C', "/srv/drive", 1'800'000'000'000'000'000, "{}"});
        for (int i = 0; i < 35; ++i) {
            writer.add_directory({i == 0 ? 0 : 1, "x", 0, 1, 1, 1, 1, 0});
        }
        // SIGKILL cannot be caught, so no destructor runs and the writer gets no chance to remove
        // its rows as an abandoned one does.
        raise(SIGKILL);
    });
    // -1 shows that the child was ended by the signal and did not exit by itself.
    EXPECT_EQ(end.exit_code, -1);
    EXPECT_EQ(newest_id(path, 'C'), first);
    EXPECT_EQ(count_rows(path, "SELECT count(*) FROM scan WHERE complete = 0"), 1);
    // Of 35 directories the root and the newest are held back. The other 33 fill three batches of
    // ten, and the three left over die with the child.
    EXPECT_EQ(count_rows(path, "SELECT count(*) FROM directory"), 5 + 30);

    // The next scan's end removes the scan nobody writes any more.
    const int64_t second = write_scan(path, 'D', fixture_drive());
    EXPECT_EQ(newest_id(path, 'C'), first);
    EXPECT_EQ(newest_id(path, 'D'), second);
    EXPECT_EQ(count_rows(path, "SELECT count(*) FROM scan WHERE complete = 0"), 0);
    EXPECT_EQ(count_rows(path, "SELECT count(*) FROM directory"), 10);
}

TEST_F(ScanDatabaseTest, TwoScansOfOneDriveAtTheSameTimeBothEndComplete) {
    std::string error;
    auto first_db = ScanDatabase::open_for_writing(path, error, 0);
    auto second_db = ScanDatabase::open_for_writing(path, error, 0);
    ASSERT_TRUE(first_db && second_db) << error;
    // Small batches and no waiting for a lock: each batch is written in one go, so the two
    // never hold the lock while the other writes.
    ScanWriter first(*first_db, 20, 3);
    ScanWriter second(*second_db, 20, 3);
    ASSERT_TRUE(first.begin_scan({'C', "/a", 1, "{}"}));
    ASSERT_TRUE(second.begin_scan({'C', "/b", 2, "{}"}));
    // Adding in turns makes the batches of the two writers alternate, so a lock held by one from
    // batch to batch would fail the other at once.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(first.add_directory({i == 0 ? 0 : 1, "a", 0, 1, 1, 1, 1, 0})) << first.error();
        ASSERT_TRUE(second.add_directory({i == 0 ? 0 : 1, "b", 0, 2, 2, 1, 1, 0}))
            << second.error();
    }
    ASSERT_TRUE(second.finish_scan(3)) << second.error();
    ASSERT_TRUE(first.finish_scan(4)) << first.error();
    auto database = reader(path);
    const std::vector<ScanSummary> scans = complete_scans(*database, 'C', error);
    ASSERT_EQ(scans.size(), 2u) << error;
    // The order is not that of finishing: second finished at 3 and first at 4, yet second, begun
    // later, comes first.
    EXPECT_EQ(scans[0].id, second.scan_id());
    EXPECT_EQ(scans[0].apparent_bytes, 80);
    EXPECT_EQ(scans[1].id, first.scan_id());
    EXPECT_EQ(scans[1].apparent_bytes, 40);
}

TEST_F(ScanDatabaseTest, TheHistoryKeepsTheNewestScansOfEachDrive) {
    const int64_t other_drive = write_scan(path, 'D', fixture_drive(), 3);
    std::vector<int64_t> ids;
    for (int i = 0; i < 5; ++i) {
        ids.push_back(write_scan(path, 'C', fixture_drive(), 3));
    }
    auto database = reader(path);
    std::string error;
    std::vector<int64_t> kept;
    for (const ScanSummary& scan : complete_scans(*database, 'C', error)) {
        kept.push_back(scan.id);
    }
    // Five scans were written with a limit of three, so the newest three remain, newest first.
    EXPECT_EQ(kept, (std::vector<int64_t>{ids[4], ids[3], ids[2]}));
    EXPECT_EQ(complete_scans(*database, 'D', error).front().id, other_drive);
    // The scan retired last waits for the next scan to remove its rows, the earlier ones are
    // gone already.
    EXPECT_EQ(count_rows(path, "SELECT count(*) FROM scan"), 4 + 1);
    // Three scans of C and one of D are complete, with five rows each. The other five rows belong
    // to ids[1], retired by the last scan of C; its large files must be gone already.
    EXPECT_EQ(count_rows(path, "SELECT count(*) FROM directory"), 4 * 5 + 5);
    EXPECT_EQ(
        count_rows(path, "SELECT count(*) FROM large_file WHERE scan = " + std::to_string(ids[1])),
        0);
    write_scan(path, 'D', fixture_drive(), 3);
    // D now has two scans, within its limit of three, so nothing new is retired. The leftover
    // ids[1] is gone, which leaves three scans of C and two of D.
    EXPECT_EQ(count_rows(path, "SELECT count(*) FROM scan"), 5);
    EXPECT_EQ(count_rows(path, "SELECT count(*) FROM directory"), 5 * 5);
    EXPECT_EQ(
        count_rows(path, "SELECT count(*) FROM directory WHERE scan = " + std::to_string(ids[1])),
        0);
}

// A scan of a root and its subdirectories, `directories` in all, killed before its end: the
// rows of its full batches stay behind.
void kill_a_scan(const std::string& path, int directories, int64_t batch_rows) {
    const ChildEnd end = run_in_child([&] {
        std::string error;
        auto database = ScanDatabase::open_for_writing(path, error);
        ScanWriter writer(*database, 20, batch_rows);
        writer.begin_scan({'C', "/srv/drive", 1, "{}"});
        for (int i = 0; i < directories; ++i) {
            writer.add_directory({i == 0 ? 0 : 1, "x", 0, 1, 1, 1, 1, 0});
        }
        raise(SIGKILL);
    });
    // A fatal assertion needs a function that returns void, and it leaves just this helper, not
    // the test that called it.
    ASSERT_EQ(end.exit_code, -1);
}

TEST_F(ScanDatabaseTest, ALargeScanLeftForRemovalGoesBatchByBatch) {
    // A killed scan of 95 rows, then scans of 20 rows in batches of 10: each batch removes as
    // many rows as it writes, its end at least a thousand.
    kill_a_scan(path, 100, 5);
    // 98 of the 100 directories have final totals, which fills 19 batches of five; the last three
    // were never written.
    ASSERT_EQ(count_rows(path, "SELECT count(*) FROM directory"), 95);
    std::string error;
    auto database = ScanDatabase::open_for_writing(path, error);
    ASSERT_TRUE(database) << error;
    ScanWriter writer(*database, 20, 10);
    ASSERT_TRUE(writer.begin_scan({'C', "/srv/drive", 2, "{}"}));
    // 29 of the 31 have final totals, so two batches are written and nine rows wait for the end of
    // the scan.
    for (int i = 0; i < 31; ++i) {
        ASSERT_TRUE(writer.add_directory({i == 0 ? 0 : 1, "y", 0, 1, 1, 1, 1, 0}));
    }
    // Two batches of ten written, about twenty of the killed scan's rows removed with them
    // (its index range from 0, of which the root's never got its row).
    const std::string killed =
        "SELECT count(*) FROM directory WHERE scan != " + std::to_string(writer.scan_id());
    // Removal goes by index, not by rows found: twenty indexes, 0 to 19, hold 19 rows because
    // index 0 has none.
    EXPECT_EQ(count_rows(path, killed), 95 - 19);
    // The 76 rows still left are fewer than the thousand that the end removes at least, so
    // finishing clears them and then the killed scan's own entry.
    ASSERT_TRUE(writer.finish_scan(3)) << writer.error();
    EXPECT_EQ(count_rows(path, "SELECT count(*) FROM directory"), 31);
    EXPECT_EQ(count_rows(path, "SELECT count(*) FROM scan"), 1);
    auto reading = reader(path);
    const std::vector<ScanSummary> scans = complete_scans(*reading, 'C', error);
    ASSERT_EQ(scans.size(), 1u) << error;
    EXPECT_EQ(scans[0].directories, 31);
}

TEST_F(ScanDatabaseTest, IdleTimeRemovesLeftoverRowsAheadOfTheBatchesThatOweThem) {
    kill_a_scan(path, 6002, 1000); // 6,000 rows written, indexes 1 to 6,000
    // The id is fixed at 1 because the killed scan is the first one in a new database.
    const std::string killed = "SELECT count(*) FROM directory WHERE scan = 1";
    ASSERT_EQ(count_rows(path, killed), 6000);
    std::string error;
    auto database = ScanDatabase::open_for_writing(path, error);
    ASSERT_TRUE(database) << error;
    ScanWriter writer(*database, 20, 1000);
    ASSERT_TRUE(writer.begin_scan({'C', "/srv/drive", 2, "{}"}));
    // One stretch of idle time takes the first 5,000 indexes.
    ASSERT_TRUE(writer.use_idle_time()) << writer.error();
    // Indexes 0 to 4,999 hold 4,999 rows, as the root's was never written: 6,000 - 4,999 = 1,001.
    EXPECT_EQ(count_rows(path, killed), 1001);
    // The two batches written next owe 2,000 rows, which are already gone.
    for (int i = 0; i < 2001; ++i) {
        ASSERT_TRUE(writer.add_directory({i == 0 ? 0 : 1, "y", 0, 1, 1, 1, 1, 0}));
    }
    // Unchanged, because removal done in idle time is credited to later batches. Without that
    // credit they would go on to remove rows here.
    EXPECT_EQ(count_rows(path, killed), 1001);
    // The next takes the rest and the scan itself; then there is nothing left to do.
    ASSERT_TRUE(writer.use_idle_time()) << writer.error();
    EXPECT_EQ(count_rows(path, killed), 0);
    // The one scan left is the new one, still unfinished.
    EXPECT_EQ(count_rows(path, "SELECT count(*) FROM scan"), 1);
    // False here means that there was nothing to do; the scan goes on and finishes below.
    EXPECT_FALSE(writer.use_idle_time());
    ASSERT_TRUE(writer.end_walk()) << writer.error();
    EXPECT_FALSE(writer.use_idle_time());
    ASSERT_TRUE(writer.finish_scan(3)) << writer.error();
    EXPECT_EQ(count_rows(path, "SELECT count(*) FROM directory"), 2001);
}

TEST_F(ScanDatabaseTest, TheLogReachesTheDatabaseFileWhileTheConnectionStaysOpen) {
    if (testing_on_server()) {
        GTEST_SKIP() << "SQLite's write-ahead log";
    }
    std::string error;
    // Has to stay open until the size is checked. SQLite copies the log into the database file
    // when the last connection closes, which would hide a log that had not been copied before.
    auto database = ScanDatabase::open_for_writing(path, error);
    ASSERT_TRUE(database) << error;
    // Measures the main database file alone; the write-ahead log is a separate file beside it.
    const auto file_size = [&] { return std::filesystem::file_size(path); };
    const uintmax_t empty = file_size();
    {
        ScanWriter writer(*database, 20, 10000);
        ASSERT_TRUE(writer.begin_scan({'C', "/srv/drive", 1, "{}"}));
        // About 5 MB of rows: past SQLite's own threshold for copying the log.
        const std::string name(40, 'n');
        for (int i = 0; i < 80'000; ++i) {
            ASSERT_TRUE(writer.add_directory({i == 0 ? 0 : 1, name, 0, 1, 1, 1, 1, 0}));
        }
        // Written into the log, and only part of it copied so far.
        ASSERT_TRUE(writer.end_walk()) << writer.error();
        ASSERT_TRUE(writer.finish_scan(2)) << writer.error();
    }
    // Once the writer is gone, everything but its last commit is in the database file, though
    // the connection that wrote it is still open.
    EXPECT_GT(file_size(), empty + 80'000 * 40);
    EXPECT_EQ(count_rows(path, "SELECT count(*) FROM directory"), 80'000);
}

TEST_F(ScanDatabaseTest, TheThousandLargestFilesAreKeptInOrder) {
    std::string error;
    auto database = ScanDatabase::open_for_writing(path, error);
    ASSERT_TRUE(database) << error;
    ScanWriter writer(*database);
    ASSERT_TRUE(writer.begin_scan({'C', "/", 1, "{}"}));
    ASSERT_TRUE(writer.add_directory({0, "", 0, 0, 0, 0, 0, 0}));
    std::vector<LargeFile> offered;
    uint32_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        // Unsigned arithmetic wraps around, so the fixed seed gives the same files in every run.
        seed = seed * 1103515245 + 12345;
        // Few distinct sizes, so that many files tie at the edge of the thousand.
        const int64_t size = static_cast<int64_t>(seed >> 20) % 700 * 1'000'000'007;
        // The size is one of at most 700 multiples, from 0 to 699 * 1,000,000,007, so it also goes
        // beyond 32 bits. Disk follows from size, so files that tie on path and size agree on disk
        // as well.
        LargeFile file{"/f" + std::to_string(seed % 100000), size, size / 2, i};
        if (writer.wants_file(size)) {
            ASSERT_TRUE(writer.add_file_candidate(file.path, file.apparent, file.disk, file.mtime));
        }
        // Every file goes into the list, also one that wants_file turned down, so a file refused
        // wrongly shows up as a mismatch below.
        offered.push_back(file);
    }
    ASSERT_TRUE(writer.finish_scan(2));
    // The expected order is size descending, then path ascending. Files equal in both differ in
    // mtime alone, which the loop below does not compare, so their order among themselves does not
    // matter.
    std::stable_sort(offered.begin(), offered.end(), [](const LargeFile& a, const LargeFile& b) {
        return a.apparent != b.apparent ? a.apparent > b.apparent : a.path < b.path;
    });
    const std::vector<LargeFile> kept = largest_files(*database, writer.scan_id(), error);
    // Fatal, because the loop takes the same indexes from both lists.
    ASSERT_EQ(kept.size(), 1000u) << error;
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].path, offered[i].path) << i;
        EXPECT_EQ(kept[i].apparent, offered[i].apparent) << i;
        EXPECT_EQ(kept[i].disk, offered[i].disk) << i;
    }
}

TEST(ShownName, EachIllFormedPartBecomesOneReplacementCharacter) {
    // A valid but cut-off beginning is one part, so E2 82 gives one character. A byte that cannot
    // continue what came before starts a new part: ED allows 80 to 9F next, so ED A0 80 gives
    // three, and F4 allows 80 to 8F, so F4 90 80 80 gives four. The last pair states its length
    // because a plain literal would end at the null byte.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"caf\xE9", "caf\xEF\xBF\xBD"},
        {"\x80\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xE2\x82", "\xEF\xBF\xBD"},                             // cut at the end
        {"\xE2\x82x", "\xEF\xBF\xBDx"},                           // cut in the middle
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // past U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [bytes, shown] : cases) {
        EXPECT_EQ(shown_name(bytes), shown);
    }
}

// 100,000 directories ten to a parent, with figures of the size real trees have: the file's
// bytes per directory beyond the names' own bytes.
TEST_F(ScanDatabaseTest, ADirectoryTakesAtMost120BytesBesidesItsName) {
    if (testing_on_server()) {
        GTEST_SKIP() << "the bytes of SQLite's file";
    }
    constexpr int directories = 100'000;
    int64_t name_bytes = 0;
    {
        std::string error;
        auto database = ScanDatabase::open_for_writing(path, error);
        ASSERT_TRUE(database) << error;
        ScanWriter writer(*database);
        ASSERT_TRUE(writer.begin_scan({'C', "/home/ann", 1'700'000'000'000'000'000, "{}"}));
        // Depth of each directory of a complete 10-ary tree in pre-order.
        std::vector<int> depth_of = {0};
        // Adds up to ten directories at the given depth, each followed at once by its subtree,
        // which is pre-order. It is a std::function because the lambda calls itself by name.
        const std::function<void(int)> grow = [&](int depth) {
            // A full tree down to depth 5 would have 111,111 directories, so the size check cuts
            // it off at 100,000 on every level of the recursion.
            for (int i = 0; i < 10 && depth_of.size() < directories; ++i) {
                depth_of.push_back(depth);
                if (depth < 5) {
                    grow(depth + 1);
                }
            }
        };
        grow(1);
        uint32_t seed = 1;
        for (int k = 0; k < directories; ++k) {
            seed = seed * 1103515245 + 12345;
            const std::string name = k == 0 ? "" : "dir" + std::to_string(seed % 100000);
            // Names are 3 letters and 1 to 5 digits long, so their bytes are summed as they are
            // made and not estimated.
            name_bytes += static_cast<int64_t>(name.size());
            // SQLite stores small integers in fewer bytes, so the figures have to be large for the
            // bytes per directory to mean anything.
            const int64_t apparent = seed % 50'000'000;
            ASSERT_TRUE(writer.add_directory({depth_of[static_cast<size_t>(k)], name, 0x10,
                                              apparent, apparent + 4096, seed % 40,
                                              1'600'000'000 + seed % 100'000'000, 0}));
        }
        ASSERT_TRUE(writer.finish_scan(1'700'000'100'000'000'000));
    }
    // Taken after the scope above has closed the connection, when the log has been copied into the
    // file; earlier, part of the rows could still be missing from it.
    const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
    // Integer division rounds down, so the limit below admits anything under 121 bytes. The scan's
    // entry and the schema are spread over the directories too.
    const int64_t per_directory = (size - name_bytes) / directories;
    std::printf("scan database: %lld bytes for %d directories, %lld name bytes: %lld bytes per "
                "directory besides its name\n",
                static_cast<long long>(size), directories, static_cast<long long>(name_bytes),
                static_cast<long long>(per_directory));
    EXPECT_LE(per_directory, 120);
}

} // namespace

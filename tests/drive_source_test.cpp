// The source a view of a drive reads: a recorded scan with the same lines and figures as the
// tree file where the tree file can hold them, every directory where it cannot, and the tree
// file's own when it is the newer or the database cannot be read.
#include "scan/drive_source.h"

#include "charts/select_largest.h"
#include "pg_server.h"
#include "platform/drives.h"
#include "platform/io_codes.h"
#include "scan/drive_changes.h"
#include "scan/drive_scan.h"
#include "scan_fixture.h"
#include "treefile/tree_file.h"
#include "treefile/tree_file_source.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Shown {
    std::string line;
    int64_t own;
    int64_t cumulative;
    int64_t files;
    int64_t subtree;
    bool operator==(const Shown&) const = default;
};

std::vector<Shown> shown(DirectorySource& source, int64_t first, int64_t end) {
    std::vector<Shown> rows;
    EXPECT_EQ(source.read(first, end,
                          [&](int64_t, const Directory& d) {
                              rows.push_back(Shown{std::string(d.tree_line), d.own_size,
                                                   d.cumulative_size, d.file_count,
                                                   d.subtree_count});
                              return true;
                          }),
              io::ok);
    return rows;
}

class ViewedDatabase : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* given = std::getenv("BRIMVIEW_DB")) {
            given_db = given;
        }
        database = testing_on_server() ? shared_pg_server().make_database()
                                       : drive.root() + ".scans.sqlite";
        setenv("BRIMVIEW_DB", database.c_str(), 1);
    }
    void TearDown() override {
        given_db ? setenv("BRIMVIEW_DB", given_db->c_str(), 1) : unsetenv("BRIMVIEW_DB");
    }
    std::unique_ptr<DriveSource> open(SourceRequest request = {}) {
        return open_drive_source('C', test_scan_options(), request);
    }
    /// True when the drive shows a recorded scan; problem then holds the fallback's reason.
    bool shows_recorded(std::string& problem, SourceRequest request = {}) {
        const std::unique_ptr<DriveSource> source = open(request);
        problem = source->fallback_reason();
        return source->recorded_scan() != nullptr;
    }

    ScanDrive drive;
    /// The scan database the drive's scans go to: a file beside it, or a server's.
    std::string database;
    std::optional<std::string> given_db;
};

} // namespace

TEST_F(ViewedDatabase, ShowsTheTreeFilesLinesAndFiguresWhereTheFileCanHoldThem) {
    drive.file("A/B/one", 100);
    drive.file("A/B/two", 200);
    drive.file("A/C/D/three", 300);
    drive.file("A/E/four", 400);
    drive.file("F/five", 500);
    drive.dir("G/H");
    drive.file("G/I/six", 600);
    scan_drive('C', test_scan_options()); // BRIM exists from here on
    scan_drive('C', test_scan_options());

    const std::unique_ptr<DriveSource> view = open();
    ASSERT_TRUE(view->recorded_scan()) << view->fallback_reason();
    TreeFile file;
    ASSERT_EQ(file.open('C', true), io::ok);
    TreeFileSource tree(file);
    const int64_t n = tree.count();
    ASSERT_EQ(view->count(), n);
    std::vector<Shown> from_file = shown(tree, 0, n);
    std::vector<Shown> from_database = shown(*view, 0, n);
    // BRIM holds the tree file being written while it is listed; the size pass refreshes its
    // record afterwards.
    for (std::vector<Shown>* rows : {&from_file, &from_database}) {
        std::erase_if(*rows, [](const Shown& row) { return row.line.ends_with("BRIM"); });
    }
    EXPECT_EQ(from_database, from_file);

    // A range read from the middle draws the same lines as the whole read.
    for (int64_t first = 1; first < n; ++first) {
        const std::vector<Shown> whole = shown(*view, 0, n);
        const std::vector<Shown> tail = shown(*view, first, n);
        EXPECT_EQ(tail, std::vector<Shown>(whole.begin() + first, whole.end())) << first;
    }
    EXPECT_EQ(view->chart_name(0), "(ROOT)");
    std::vector<std::string> names;
    for (int64_t k = 1; k < n; ++k) {
        names.push_back(view->chart_name(k));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A", "A/B", "A/C", "A/C/D", "A/E", "BRIM", "F", "G",
                                               "G/H", "G/I"}));
}

TEST_F(ViewedDatabase, EveryDirectoryOfADeepTreeHasItsRowAndItsWholeName) {
    std::string deep = "a directory with a long name";
    for (int i = 0; i < 6; ++i) {
        deep += "/level " + std::to_string(i) + " of a chain \xC3\xA9";
    }
    drive.file(deep + "/bottom", 7000);
    drive.file("last/x", 1);
    scan_drive('C', test_scan_options());

    const std::unique_ptr<DriveSource> view = open();
    ASSERT_TRUE(view->recorded_scan()) << view->fallback_reason();
    const std::vector<Shown> rows = shown(*view, 0, view->count());
    ASSERT_EQ(rows.size(), 10u); // the root, the chain of 7, BRIM, "last"
    // The top-level directory has later siblings, so its vertical line runs down the whole
    // chain; the levels below it have none. Each name follows the glyphs whole.
    EXPECT_EQ(rows[7].line, "\xB3           \xC0\xC4level 5 of a chain \xC3\xA9");
    EXPECT_EQ(rows[7].own, 7000);
    EXPECT_EQ(rows[1].cumulative, 7000);
    EXPECT_EQ(rows[9].line, "\xC0\xC4last");
}

TEST_F(ViewedDatabase, ATreeFileNewerThanTheScanOrAnotherRootUnderTheLetterIsNotShown) {
    drive.file("A/one", 100);
    scan_drive('C', test_scan_options());
    std::string problem;
    EXPECT_TRUE(shows_recorded(problem)) << problem;

    ScanOptions unrecorded = test_scan_options();
    unrecorded.record_in_database = false;
    scan_drive('C', unrecorded);
    EXPECT_FALSE(shows_recorded(problem));
    EXPECT_EQ(problem, "");

    scan_drive('C', test_scan_options());
    EXPECT_TRUE(shows_recorded(problem));
    set_drive_map(DriveMap{{'C', drive.root() + "/A"}});
    EXPECT_FALSE(shows_recorded(problem, {.without_tree_file = WithoutTreeFile::show_recorded}));
    EXPECT_EQ(problem, "");
}

TEST_F(ViewedDatabase, PiesOfTheDatabaseWeighSizesBeyond2GiBInFull) {
    drive.file("THREE/sparse", 3'000'000'000);
    drive.file("FIVE/sparse", 5'000'000'000);
    scan_drive('C', test_scan_options());
    const std::unique_ptr<DriveSource> view = open();
    ASSERT_TRUE(view->recorded_scan()) << view->fallback_reason();
    DriveSource& source = *view;
    for (Weighing weighing : {Weighing::own_size, Weighing::cumulative}) {
        SizeTable table;
        const PieSelection pie =
            select_largest(source, weighing, Measure::apparent, table,
                           [&](int32_t record) { return source.chart_name(record); });
        EXPECT_EQ(pie.names[0], "FIVE");
        EXPECT_EQ(pie.names[1], "THREE");
        EXPECT_NEAR(pie.percentages[0], 62.5, 0.005);
        EXPECT_NEAR(pie.percentages[1], 37.5, 0.005);
        EXPECT_EQ(pie.byte_counts[0], 5'000'000'000);
    }
    // On the disk the sparse files take next to nothing, and the BRIM directory's tree file
    // outweighs them.
    SizeTable table;
    const PieSelection on_disk =
        select_largest(source, Weighing::own_size, Measure::disk, table,
                       [&](int32_t record) { return source.chart_name(record); });
    EXPECT_LT(on_disk.byte_counts[0], 1'000'000);
}

TEST_F(ViewedDatabase, TheSourceIsChosenOnceAndSaysWhyItFellBack) {
    drive.file("A/one", 100);
    scan_drive('C', test_scan_options());
    std::string problem;
    // Asked for the tree file, or for no more directories than the scan holds: no reason given.
    EXPECT_FALSE(shows_recorded(problem, {.tree_file_only = true}));
    EXPECT_EQ(problem, "");
    EXPECT_FALSE(shows_recorded(problem, {.most_directories = 2}));
    EXPECT_EQ(problem, "");

    // A database that cannot be read leaves the tree file, and the reason names its path.
    if (testing_on_server()) {
        return; // a server's database is not damaged by writing bytes into a file
    }
    std::filesystem::remove(database + "-wal");
    std::filesystem::remove(database + "-shm");
    {
        std::ofstream damaged(database, std::ios::binary | std::ios::trunc);
        damaged << std::string(4096, 'x');
    }
    std::string told;
    ScanOptions options = test_scan_options();
    options.database_problem = [&](const std::string& line) { told = line; };
    for (bool tells : {false, true}) {
        told.clear();
        const std::unique_ptr<DriveSource> source =
            open_drive_source('C', options, {.tells_database_problem = tells});
        EXPECT_EQ(source->recorded_scan(), nullptr);
        EXPECT_FALSE(source->exact());
        EXPECT_NE(source->fallback_reason().find(database), std::string::npos)
            << source->fallback_reason();
        EXPECT_EQ(told, tells ? source->fallback_reason() : "");
        EXPECT_EQ(source->count(), 3); // the root, A and BRIM
    }
}

TEST_F(ViewedDatabase, ACopyReadsTheSameDirectoriesOnAnotherThread) {
    drive.file("A/B/one", 100);
    drive.file("C/two", 200);
    scan_drive('C', test_scan_options());
    for (bool recorded : {true, false}) {
        SCOPED_TRACE(recorded ? "recorded scan" : "tree file");
        const std::unique_ptr<DriveSource> source = open({.tree_file_only = !recorded});
        ASSERT_EQ(source->recorded_scan() != nullptr, recorded);
        const std::vector<Shown> here = shown(*source, 0, source->count());
        std::shared_ptr<DriveSource> copy = source->open_copy();
        ASSERT_TRUE(copy);
        std::vector<Shown> there;
        std::thread([&] { there = shown(*copy, 0, copy->count()); }).join();
        EXPECT_EQ(there, here);
        EXPECT_EQ(copy->shown_path(2), source->shown_path(2));
    }
}

TEST_F(ViewedDatabase, ListenersLearnOfEveryChangeUntilTheyAreRemoved) {
    drive.file("A/one", 100);
    scan_drive('C', test_scan_options());
    const std::unique_ptr<DriveSource> source = open();
    std::vector<std::string> heard;
    const int first = source->add_change_listener([&] { heard.push_back("first"); });
    int second = -1;
    second = source->add_change_listener([&] {
        heard.push_back("second");
        source->remove_change_listener(second); // once only
    });
    source->tell_changed();
    source->tell_changed();
    source->remove_change_listener(first);
    source->tell_changed();
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second", "first"}));
    EXPECT_EQ(source->revision(), 3u);
}

TEST_F(ViewedDatabase, AChangeOfTheDriveReachesEverySourceOfItOnTheThreadThatTellsIt) {
    drive.file("A/one", 100);
    scan_drive('C', test_scan_options());
    const std::unique_ptr<DriveSource> first = open();
    std::unique_ptr<DriveSource> second = open(SourceRequest{.tree_file_only = true});
    std::vector<std::thread::id> heard;
    first->add_change_listener([&] { heard.push_back(std::this_thread::get_id()); });
    second->add_change_listener([&] { heard.push_back(std::this_thread::get_id()); });
    int other_drive = 0;
    const int other = drive_changes::listen('D', [&] { ++other_drive; });

    std::thread::id teller;
    std::thread([&] {
        teller = std::this_thread::get_id();
        drive_changes::tell('C');
    }).join();
    EXPECT_EQ(heard, (std::vector<std::thread::id>{teller, teller}));
    EXPECT_EQ(first->revision(), 1u);
    EXPECT_EQ(second->revision(), 1u);
    EXPECT_EQ(other_drive, 0);

    // A scan tells it at its end; a source that has gone hears nothing.
    second.reset();
    heard.clear();
    scan_drive('C', test_scan_options());
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(first->revision(), 2u);
    EXPECT_EQ(open()->revision(), 0u);
    drive_changes::stop(other);
}

TEST_F(ViewedDatabase, ATreeFileSourceReadsNothingOfAFileRenamedOverItsOwn) {
    drive.file("A/one", 100);
    drive.file("B/two", 200);
    scan_drive('C', test_scan_options());
    const std::unique_ptr<DriveSource> source = open(SourceRequest{.tree_file_only = true});
    ASSERT_EQ(source->count(), 4); // root, A, B, BRIM
    int told = 0;
    source->add_change_listener([&] { ++told; });
    const std::vector<Shown> before = shown(*source, 0, 4);
    EXPECT_EQ(source->chart_name(1), "A");

    // Another program puts a file of two records in its place.
    const std::string file = drive / "BRIM/BRV32.TRE";
    std::filesystem::copy_file(file, file + ".new");
    std::filesystem::resize_file(file + ".new", 2 * sizeof(TreeRecord));
    std::filesystem::rename(file + ".new", file);

    EXPECT_EQ(shown(*source, 0, 4), std::vector<Shown>{});
    EXPECT_EQ(told, 1);
    EXPECT_EQ(source->revision(), 1u);
    EXPECT_EQ(source->chart_name(1), "");
    EXPECT_EQ(source->hold_open(), io::ok);
    EXPECT_EQ(shown(*source, 0, 4), std::vector<Shown>{});
    EXPECT_EQ(source->release(), io::ok);
    EXPECT_EQ(source->open_copy(), nullptr);
    EXPECT_EQ(told, 1) << "told once";
    // The drive opened again reads the new file with its own count.
    const std::unique_ptr<DriveSource> again = open(SourceRequest{.tree_file_only = true});
    EXPECT_EQ(again->count(), 2);
    EXPECT_EQ(shown(*again, 0, 2), (std::vector<Shown>{before[0], before[1]}));
}

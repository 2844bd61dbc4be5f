// brimscan tree and pie over a real scan database (BRIMVIEW_DB in a temporary directory): the
// database scan when it is as new as the tree file, the tree file when asked for, when it is
// the newer and when the database cannot be read.
#include "brimscan_run.h"
#include "fixture_texts.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>

namespace {

// Makes a file of the given apparent size without writing data, so that gigabytes cost next to no
// disk space where the file system supports holes. Missing parent directories are created, because
// the stream would not open without them.
void sparse_file(const std::string& path, uintmax_t size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).close();
    std::filesystem::resize_file(path, size);
}

// Each test's own scan database, given to the brimscan it runs.
class ViewFromDatabase : public ::testing::Test {
  protected:
    // Points BRIMVIEW_DB at this test's own database, keeping the value found in the environment.
    // The variable is set in the test process itself, and the programs it starts inherit it.
    void SetUp() override {
        if (const char* given = std::getenv("BRIMVIEW_DB")) {
            given_db = given;
        }
        setenv("BRIMVIEW_DB", db.c_str(), 1);
    }
    void TearDown() override {
        // An empty optional means that the variable was not set at all, which differs from being
        // set to an empty string, so it is unset again and not blanked.
        given_db ? setenv("BRIMVIEW_DB", given_db->c_str(), 1) : unsetenv("BRIMVIEW_DB");
    }
    ProgramRun run(std::vector<std::string> args) {
        // The drive's root goes last, after the command and its options; args is a copy, so the
        // caller's list stays as it was.
        args.push_back(root);
        return brimscan(args);
    }
    // Overwrites the database with 4096 bytes that lack the SQLite header. The write-ahead log and
    // its index go too, since SQLite could otherwise take intact pages from the log. Removing a
    // file that does not exist is no error here.
    void damage_database() {
        std::ofstream(db, std::ios::binary | std::ios::trunc) << std::string(4096, 'g');
        std::filesystem::remove(db + "-wal");
        std::filesystem::remove(db + "-shm");
    }

    // Must stay ahead of root and db: members are initialised in the order of declaration, and
    // both paths are built from it.
    TempDir temp;
    const std::string root = temp / "drive";
    const std::string db = temp / "scans.sqlite";
    std::optional<std::string> given_db;
};

// A chain of directories whose DOS paths pass 66 characters from its sixth on, and names
// beyond code page 437.
class DeepTree : public ViewFromDatabase {
  protected:
    void SetUp() override {
        // Comes first, so that the scan at the end writes to the test's own database and not to
        // the one from the environment.
        ViewFromDatabase::SetUp();
        std::string chain = "D0123456789";
        // Makes eight levels. Each adds 12 characters to the DOS path with its backslash, so five
        // levels come to 60 and the sixth to 72, past the 66.
        for (int level = 1; level < 8; ++level) {
            chain += "/D0123456789";
        }
        sparse_file(root + "/" + chain + "/bottom", 7000);
        // 2,500,000,000 bytes are more than a signed 32-bit number holds (2,147,483,647), which is
        // where the two listings differ in size.
        sparse_file(root + "/na\xC3\xAFve \xE6\x97\xA5\xE6\x9C\xAC/f", 2'500'000'000);
        std::filesystem::create_directories(root + "/z\xCE\xBB");
        // A failed assertion in SetUp keeps the test body from running, so no test looks at a
        // drive that was not scanned.
        ASSERT_EQ(brimscan({"scan", root}).exit_code, 0);
    }
};

TEST_F(DeepTree, TreeListsEveryDirectoryWithItsWholeNameFromTheDatabase) {
    const ProgramRun listing = run({"tree"});
    EXPECT_EQ(listing.exit_code, 0) << listing.err;
    EXPECT_EQ(listing.err, "");
    // Subdirs counts the directory itself: the root's 12 are itself, the chain of 8, and three
    // others. A directory without subdirectories shows its file count and leaves Cum. Size and
    // Subdirs blank. The root's sum is 2,500,000,000 + 7,000 + 1,413.
    EXPECT_EQ(listing.out,
              "Directory                          Size           Cum. Size     Files  Subdirs\n"
              "\\ (ROOT)                                 0     2,500,008,413         0      12\n"
              "├─BRIM                               1,413                           1\n"
              "├─D0123456789                            0             7,000         0       8\n"
              "│ └─D0123456789                          0             7,000         0       7\n"
              "│   └─D0123456789                        0             7,000         0       6\n"
              "│     └─D0123456789                      0             7,000         0       5\n"
              "│       └─D0123456789                    0             7,000         0       4\n"
              "│         └─D0123456789                  0             7,000         0       3\n"
              "│           └─D0123456789                0             7,000         0       2\n"
              "│             └─D0123456789          7,000                           1\n"
              "├─naïve 日本                 2,500,000,000                           1\n"
              "└─zλ                                     0                           0\n");
}

TEST_F(DeepTree, TreeFileGivesTheOldListing) {
    const ProgramRun listing = run({"tree", "--tree-file"});
    EXPECT_EQ(listing.exit_code, 0) << listing.err;
    EXPECT_EQ(listing.err, "");
    // The chain ends at its fifth level, which takes over the 7,000 bytes from below, so the root
    // counts 9 directories and not 12. The large directory's own size stops at 2,147,483,647, yet
    // the root's sum keeps the full amount. Characters outside code page 437 become question
    // marks, while ï, which is in it, stays.
    EXPECT_EQ(listing.out,
              "Directory                    Size           Cum. Size     Files  Subdirs\n"
              "\\ (ROOT)                           0     2,500,008,413         0       9\n"
              "├─BRIM                         1,413                           1\n"
              "├─D0123456789                      0             7,000         0       5\n"
              "│ └─D0123456789                    0             7,000         0       4\n"
              "│   └─D0123456789                  0             7,000         0       3\n"
              "│     └─D0123456789                0             7,000         0       2\n"
              "│       └─D0123456789          7,000                           1\n"
              "├─naïve ??             2,147,483,647                           1\n"
              "└─z?                               0                           0\n");
}

TEST_F(DeepTree, ATreeFileNewerThanTheDatabaseScanIsShown) {
    // Scans again without touching the database, which leaves the tree file as the newer of the
    // two.
    ASSERT_EQ(brimscan({"scan", "--no-database", root}).exit_code, 0);
    const ProgramRun listing = run({"tree"});
    EXPECT_EQ(listing.out, run({"tree", "--tree-file"}).out);
    EXPECT_EQ(listing.err, "");
}

TEST_F(DeepTree, ADamagedDatabaseIsNamedAndTheTreeFileShown) {
    damage_database();
    for (const char* command : {"tree", "pie"}) {
        const ProgramRun shown = run({command});
        EXPECT_EQ(shown.exit_code, 0) << shown.err;
        // The message names the command, the database path and SQLite's own reason; the exit code
        // stays 0, because a listing was still shown.
        EXPECT_EQ(shown.err, std::string("brimscan ") + command +
                                 ": the scan database cannot be read, showing the tree file: " +
                                 db + ": file is not a database\n");
        EXPECT_EQ(shown.out, run({command, "--tree-file"}).out);
    }
    EXPECT_EQ(std::filesystem::file_size(db), 4096u); // left as it was
}

TEST_F(ViewFromDatabase, PieWeighsLargeDirectoriesIn64BitsAndNamesThemWhole) {
    sparse_file(root + "/three/f", 3'000'000'000);
    sparse_file(root + "/five/f", 5'000'000'000);
    const std::string long_name = "a directory name of forty-five characters ok";
    sparse_file(root + "/three/" + long_name + "/f", 1000);
    ASSERT_EQ(brimscan({"scan", root}).exit_code, 0);
    const ProgramRun pie = run({"pie"});
    EXPECT_EQ(pie.exit_code, 0) << pie.err;
    const std::vector<std::string> rows = lines_of(pie.out);
    ASSERT_EQ(rows.size(), 16u);
    // 5,000,000,000 of about 8,000,000,000 bytes is 62.50 percent; the remaining small directories
    // are too light to change the second decimal.
    EXPECT_EQ(rows[0], "62.50\tfive\t5000000000");
    EXPECT_EQ(rows[1], "37.50\tthree\t3000000000");
    // Compares from the first tab on, leaving out the percentage of this tiny share.
    EXPECT_EQ(rows.at(2).substr(rows[2].find('\t')), "\tthree/" + long_name + "\t1000");
    // The tree file caps a directory's own size at 2^31 - 1.
    const std::vector<std::string> old = lines_of(run({"pie", "--tree-file"}).out);
    // Both sizes are cut to the same number, so the two directories come out at half each. at()
    // throws when a row is missing, which fails the test instead of reading past the end.
    EXPECT_EQ(old.at(0), "50.00\tfive\t2147483647");
    EXPECT_EQ(old.at(1), "50.00\tthree\t2147483647");
    // and keeps a slot's name to the legend's 30 characters.
    EXPECT_EQ(old.at(2).substr(old[2].find('\t')),
              "\tthree\\" + long_name.substr(0, 24) + "\t1000");
}

TEST_F(ViewFromDatabase, DiskUsageWeighsTheBlocksOnTheDisk) {
    sparse_file(root + "/sparse/f", 5'000'000'000);
    std::filesystem::create_directories(root + "/dense");
    std::ofstream(root + "/dense/f", std::ios::binary) << std::string(40000, 'x');
    ASSERT_EQ(brimscan({"scan", root}).exit_code, 0);
    struct stat st {};
    ASSERT_EQ(stat((root + "/dense/f").c_str(), &st), 0);
    struct stat dir {};
    ASSERT_EQ(stat((root + "/dense").c_str(), &dir), 0);
    // st_blocks counts units of 512 bytes, and the directory's own blocks belong to the sum. With
    // 80 blocks for the file and 8 for the directory it would be 88 × 512 = 45,056. Asking the
    // file system keeps the test independent of its block size.
    const int64_t dense_disk = (st.st_blocks + dir.st_blocks) * 512;

    const std::vector<std::string> apparent = lines_of(run({"pie"}).out);
    EXPECT_EQ(apparent.at(0).substr(apparent.at(0).find('\t')), "\tsparse\t5000000000");
    const ProgramRun disk = run({"pie", "--disk-usage"});
    EXPECT_EQ(disk.err, "");
    const std::vector<std::string> rows = lines_of(disk.out);
    // By blocks the order turns round: the sparse file is the largest by apparent size but takes
    // up hardly any space.
    EXPECT_EQ(rows.at(0).substr(rows.at(0).find('\t')), "\tdense\t" + std::to_string(dense_disk));
    const ProgramRun listing = run({"tree", "--disk-usage"});
    const std::string dense_row = listing.out.substr(listing.out.find("├─dense"));
    std::string shown = std::to_string(dense_disk);
    // Puts in the thousands separators from the right, so that the positions still to come do not
    // shift: 45056 becomes 45,056 with one comma at position 2.
    for (int at = static_cast<int>(shown.size()) - 3; at > 0; at -= 3) {
        shown.insert(static_cast<size_t>(at), ",");
    }
    // Takes the row from its size to the end of the line, so the blank Cum. Size and the file
    // count of 1 are checked with it.
    EXPECT_EQ(dense_row.substr(0, dense_row.find('\n')).substr(dense_row.find(shown)),
              shown + "                           1");
    EXPECT_EQ(listing.out.find("5,000,000,000"), std::string::npos) << listing.out;

    // The tree file holds no disk usage: it says so and shows the bytes the files hold.
    for (const char* command : {"tree", "pie"}) {
        const ProgramRun old = run({command, "--tree-file", "--disk-usage"});
        EXPECT_EQ(old.exit_code, 0);
        EXPECT_EQ(old.err, std::string("brimscan ") + command +
                               ": the tree file holds apparent sizes only; showing apparent "
                               "sizes\n");
        EXPECT_EQ(old.out, run({command, "--tree-file"}).out);
    }
}

TEST_F(ViewFromDatabase, ControlCharactersOfUtf8NamesPrintAsQuestionMarks) {
    // U+009B opens a control sequence on some terminals, as ESC [ does.
    std::filesystem::create_directories(root + "/c1\xC2\x9B"
                                               "2J and \x1B[2J");
    ASSERT_EQ(brimscan({"scan", root}).exit_code, 0);
    for (const char* command : {"tree", "pie"}) {
        const std::string out = run({command}).out;
        // The two bytes of U+009B give a single question mark, as does the ESC byte; the printable
        // rest of each sequence stays.
        EXPECT_NE(out.find("c1?2J and ?[2J"), std::string::npos) << command << out;
        EXPECT_EQ(out.find("\xC2\x9B"), std::string::npos) << command;
    }
}

} // namespace

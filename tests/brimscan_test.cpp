// brimscan, run as a program: what it writes to its output and its error output, its exit
// status, and the tree files it leaves.
#include "brimscan_run.h"
#include "fixture_texts.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes any parent directories, then an empty file stretched to the size wanted. Its content reads
// as zeros and may take no blocks, so tests can rely on its apparent size but not on its disk use.
void sized_file(const std::string& path, off_t size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).close();
    std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
}

// The example drive, with a read-only directory and a name beyond ASCII.
class ExampleDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        sized_file(root + "/AUTOEXEC.BAT", 112);
        sized_file(root + "/CONFIG.SYS", 48);
        sized_file(root + "/DOS/COMMAND.COM", 54645);
        sized_file(root + "/WINDOWS/WIN.INI", 1234);
        sized_file(root + "/WINDOWS/SYSTEM/USER.EXE", 264016);
        sized_file(root + "/WINDOWS/SYSTEM/GDI.EXE", 220800);
        std::filesystem::create_directories(root + "/WINDOWS/TEMP");
        std::filesystem::create_directories(root + "/café");
        // Taking away the write permission is what gives DOS its "(R)" in the listing.
        chmod((root + "/DOS").c_str(), 0555);
    }
    // Declared before root, which is initialised from it; members are initialised in the order of
    // their declaration.
    TempDir temp;
    const std::string root = temp / "work";
};

// What tree prints for this fixture after a scan. BRIM's 1,099 bytes are the tree file itself: 7
// records of 157 bytes. The cumulative sizes include it: 160 + 1,099 + 54,645 + 486,050 = 541,954
// for the root. Subdirs counts the directory itself too, so WINDOWS with two below it shows 3.
const std::string example_listing =
    "Directory              Size           Cum. Size     Files  Subdirs\n"
    "\\ (ROOT)                   160           541,954         2       7\n"
    "├─BRIM                   1,099                           1\n"
    "├─café                       0                           0\n"
    "├─DOS (R)               54,645                           1\n"
    "└─WINDOWS                1,234           486,050         1       3\n"
    "  ├─SYSTEM             484,816                           2\n"
    "  └─TEMP                     0                           0\n";

// Error output is a pipe here, so no progress is expected. The file has a record for each of the
// seven directories: the root, BRIM, which the scan itself makes, café, DOS, WINDOWS, SYSTEM and
// TEMP.
TEST_F(ExampleDirectory, ScanOnAPipeWritesTheTreeFileAndNothingElse) {
    const ProgramRun run = brimscan({"scan", root});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(std::filesystem::file_size(root + "/BRIM/BRV32.TRE"), 7u * 157);
}

// The fixture has no BRIM directory, so the listing can come only from a scan made by the tree
// command, which stays silent about it on a pipe.
TEST_F(ExampleDirectory, TreeScansFirstWhenThereIsNoTreeFileThenPrintsTheListing) {
    const ProgramRun run = brimscan({"tree", root});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, example_listing);
    EXPECT_EQ(run.err, "");
}

TEST_F(ExampleDirectory, TreeWritesSizesInUnitsWithHumanAndSi) {
    // Units of 1024: 541,954 / 1024 = 529.25, shown as 529.3 KB. Sizes below one unit stay in
    // bytes, as the root's 160 B.
    const std::string human =
        "Directory              Size           Cum. Size     Files  Subdirs\n"
        "\\ (ROOT)                 160 B          529.3 KB         2       7\n"
        "├─BRIM                  1.1 KB                           1\n"
        "├─café                     0 B                           0\n"
        "├─DOS (R)              53.4 KB                           1\n"
        "└─WINDOWS               1.2 KB          474.7 KB         1       3\n"
        "  ├─SYSTEM            473.5 KB                           2\n"
        "  └─TEMP                   0 B                           0\n";
    // Units of 1000, with a small k: 541,954 becomes 542.0 kB and 54,645 becomes 54.6 kB.
    const std::string si = "Directory              Size           Cum. Size     Files  Subdirs\n"
                           "\\ (ROOT)                 160 B          542.0 kB         2       7\n"
                           "├─BRIM                  1.1 kB                           1\n"
                           "├─café                     0 B                           0\n"
                           "├─DOS (R)              54.6 kB                           1\n"
                           "└─WINDOWS               1.2 kB          486.1 kB         1       3\n"
                           "  ├─SYSTEM            484.8 kB                           2\n"
                           "  └─TEMP                   0 B                           0\n";
    // The listing is held by reference, so the strings it names must outlive the cases; all of
    // them are declared outside the loop.
    struct Case {
        std::vector<std::string> args;
        const std::string& listing;
    };
    // The last of the two options given wins.
    for (const Case& c :
         {Case{{"tree", root, "--human"}, human}, Case{{"tree", "--si", root}, si},
          Case{{"tree", "--si", root, "--human"}, human}, Case{{"tree", root}, example_listing}}) {
        const ProgramRun run = brimscan(c.args);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.out, c.listing) << c.args.back();
        EXPECT_EQ(run.err, "");
    }
}

// The pie's first column is the percentage of the whole drive: SYSTEM's own 484,816 of 541,954
// bytes is 89.46, DOS's 54,645 is 10.08. The columns are separated by tabs, and the largest share
// comes first.
TEST_F(ExampleDirectory, PieAndFilesWriteTheirSizesInUnitsWithHumanAndSi) {
    const ProgramRun pie = brimscan({"pie", "--human", root});
    EXPECT_EQ(pie.exit_code, 0) << pie.err;
    EXPECT_TRUE(pie.out.starts_with("89.46\tWINDOWS/SYSTEM\t473.5 KB\n10.08\tDOS\t53.4 KB\n"))
        << pie.out;
    const ProgramRun files = brimscan({"files", root, "--si"});
    EXPECT_EQ(files.exit_code, 0) << files.err;
    // The apparent size; the blocks of a sparse file depend on the file system.
    EXPECT_TRUE(files.out.starts_with("264.0 kB\t")) << files.out;
    // The path comes last on its line, after a tab, and is the full path, unlike the pie's, which
    // is relative to the directory given.
    EXPECT_NE(files.out.find("\t" + root + "/WINDOWS/SYSTEM/USER.EXE\n"), std::string::npos)
        << files.out;
}

// The new file is added after the scan, so an unchanged listing proves that tree did not scan
// again. The letter is accepted in either case, with or without a colon, and is looked up in the
// drive map; C's directory does not exist, which must not matter when E is asked for.
TEST_F(ExampleDirectory, TreeOfADriveLetterUsesTheExistingFileAsItIs) {
    ASSERT_EQ(brimscan({"scan", root}).exit_code, 0);
    sized_file(root + "/WINDOWS/NEW.EXE", 5000); // not in the tree file until the next scan
    for (const char* letter : {"E", "e:"}) {
        const ProgramRun run = brimscan({"tree", letter}, "C=/nowhere;E=" + root);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.out, example_listing) << letter;
    }
}

TEST_F(ExampleDirectory, TreeShowsADamagedCumulativeSizeBlank) {
    ASSERT_EQ(brimscan({"scan", root}).exit_code, 0);
    // WINDOWS is record 4; its cum_size_text (offset 135) becomes "      12x", the damaged
    // field that the tree map's row test draws blank too.
    const std::string damaged = "\x09      12x";
    // Opened for reading as well as writing, because writing alone would empty the file.
    std::fstream file(root + "/BRIM/BRV32.TRE", std::ios::in | std::ios::out | std::ios::binary);
    // Records are 157 bytes and counted from 0, so the field of record 4 begins at byte 763.
    file.seekp(4 * 157 + 135);
    file.write(damaged.data(), static_cast<std::streamsize>(damaged.size()));
    // Closing flushes the change to the file before the program reads it.
    file.close();
    std::string want = example_listing;
    // Only the cumulative size of this row goes blank, replaced by spaces of the same width. The
    // root's total stays as it was, since each record carries its own.
    const std::string shown = "└─WINDOWS                1,234           486,050         1       3";
    want.replace(want.find(shown), shown.size(),
                 "└─WINDOWS                1,234                           1       3");
    const ProgramRun run = brimscan({"tree", "--tree-file", root});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, want);
}

// Every write to /dev/full fails with "No space left on device". The cases cover a scan with a
// listing, a pie, the gauges and the help text, so each way of writing to standard output has to
// notice the failure. The message names the first argument as it was given, even when that is
// --help.
TEST_F(ExampleDirectory, OutputThatCannotBeWrittenEndsWithTheStatusOfAnIOError) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"tree", root}, {"pie", root}, {"gauges"}, {"--help"}}) {
        const ProgramRun run = brimscan(args, "C=" + root, false, "/dev/full");
        EXPECT_EQ(run.exit_code, 5) << args[0];
        EXPECT_EQ(run.err, "brimscan " + args[0] +
                               ": cannot write standard output: No space left on device\n");
    }
}

TEST_F(ExampleDirectory, DirectoriesThatCannotBeReadAreReportedAfterTheScan) {
    // Their owner may not read them either; root reads anything, so the scan runs as nobody.
    chmod(temp.path().c_str(), 0755);
    // Only root can give files away. Without the change of owner, nobody could not create BRIM in
    // the directory and the scan would fail for another reason. The case where the test is run by
    // an ordinary user needs none of this, as that user owns the files.
    if (geteuid() == 0) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            lchown(entry.path().c_str(), 65534, 65534);
        }
        // The iterator yields what is below root but not root itself.
        lchown(root.c_str(), 65534, 65534);
    }
    // Done after the walk above and after the owner has changed, so that mode 0 shuts out the very
    // user who runs the scan.
    chmod((root + "/WINDOWS/TEMP").c_str(), 0);
    chmod((root + "/café").c_str(), 0);
    // Nobody may not write the tests' scan database either; that is another test's concern.
    const ProgramRun run = brimscan({"scan", "--no-database", root}, "", false, nullptr, true);
    // Put back before the checks, so that whatever reads or removes the tree afterwards can enter
    // these directories.
    chmod((root + "/WINDOWS/TEMP").c_str(), 0755);
    chmod((root + "/café").c_str(), 0755);
    // Done, with problems.
    EXPECT_EQ(run.exit_code, 1) << run.err;
    // The count comes first, then one indented path a line.
    EXPECT_EQ(run.err, "brimscan: 2 directories could not be read (counted as empty):\n  " + root +
                           "/café\n  " + root + "/WINDOWS/TEMP\n");
    // A directory that cannot be read still gets its record, so the file has all seven.
    EXPECT_EQ(std::filesystem::file_size(root + "/BRIM/BRV32.TRE"), 7u * 157);
}

// Here error output is a terminal, the one difference from the silent scan on a pipe. The time is
// matched only as far as "0:0", leaving its last digit free to vary.
TEST_F(ExampleDirectory, ProgressIsShownOnATerminal) {
    const ProgramRun run = brimscan({"scan", root}, "", true);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.err.find("Scanned 7 directories in 0:0"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Calculating Sizes... 7 directories"), std::string::npos) << run.err;
}

// Scans with 0 and with 5 threads must agree byte for byte, so the order of records may not depend
// on which thread finishes first. The two runs also cover both spellings of the option, "--threads
// 0" and "--threads=5".
TEST_F(ExampleDirectory, ThreadsGiveTheSameFile) {
    // Reads the file afresh at each call; the first content has to be copied, because the second
    // scan writes to the same path.
    auto bytes = [&] {
        std::ifstream in(root + "/BRIM/BRV32.TRE", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    ASSERT_EQ(brimscan({"scan", "--threads", "0", root}).exit_code, 0);
    const std::string alone = bytes();
    ASSERT_EQ(brimscan({"scan", "--threads=5", root}).exit_code, 0);
    EXPECT_EQ(bytes(), alone);
}

TEST(Brimscan, FailuresExplainThemselvesOnStandardErrorWithANonZeroStatus) {
    TempDir temp;
    const std::string file = temp / "file";
    sized_file(file, 3);
    std::filesystem::create_directories(temp / "taken");
    sized_file(temp / "taken/BRIM", 1); // BRIM cannot be a directory
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string err;
    };
    // Status 2 is a wrong command line, 3 a place that does not exist, is not a directory or is
    // not mapped, and 4 a tree file that cannot be created. Some texts give just the beginning of
    // the message, so the loop compares prefixes.
    const std::vector<Case> cases = {
        {{}, 2, "Usage: brimscan COMMAND"},
        {{"frobnicate"}, 2, "brimscan: unknown command \"frobnicate\" (see brimscan --help)\n"},
        {{"scan"}, 2, "brimscan scan: give one drive letter or directory"},
        {{"tree", "a", "b"}, 2, "brimscan tree: unexpected argument 'b'\n"},
        {{"scan", temp / "missing"},
         3,
         "brimscan scan: " + (temp / "missing") + ": no such directory\n"},
        {{"tree", file}, 3, "brimscan tree: " + file + ": not a directory\n"},
        {{"scan", "Q"}, 3, "brimscan scan: drive Q: is not mapped"},
        {{"scan", "--threads", "many", temp.path()},
         2,
         "brimscan scan: --threads: 'many' is not a number\n"},
        // The tree file's error code 5, access denied.
        {{"scan", temp / "taken"},
         4,
         tree_file_creation_error(5) + "cannot create " + (temp / "taken/BRIM/BRV32.TRE") +
             ": Not a directory\n"},
        {{"gauges", "extra"}, 2, "brimscan gauges: unexpected argument 'extra'\n"},
    };
    for (const Case& c : cases) {
        // Only C is mapped, which is what makes drive Q fail. Standard output must stay empty in
        // every case, so that a failure cannot be taken for a listing.
        const ProgramRun run = brimscan(c.args, "C=" + temp.path());
        EXPECT_EQ(run.exit_code, c.exit_code) << (c.args.empty() ? "" : c.args[0]) << run.err;
        EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(Brimscan, ScanOfADriveTheUserMayNotWriteSaysWhereTheTreeFileWent) {
    TempDir temp;
    const std::string drive = temp / "drive";
    sized_file(drive + "/A/f", 10);
    if (geteuid() == 0) {
        chown(drive.c_str(), 65534, 65534); // root owns nothing of it: root gets its own BRIM
    } else {
        chmod(drive.c_str(), 0555);
    }
    // Set in the test's own environment, which the child inherits, and removed again once the run
    // is over.
    setenv("XDG_CACHE_HOME", (temp / "cache").c_str(), 1);
    const ProgramRun run = brimscan({"scan", drive});
    unsetenv("XDG_CACHE_HOME");
    chmod(drive.c_str(), 0755);
    std::string escaped;
    // The drive's whole path becomes one directory name, so its slashes are written as %2F: /tmp/x
    // gives %2Ftmp%2Fx. Two drives with the same last name thus keep separate tree files.
    for (char c : drive) {
        escaped += c == '/' ? std::string("%2F") : std::string(1, c);
    }
    const std::string tree_file = temp / "cache/brimview/drives/" + escaped + "/BRIM/BRV32.TRE";
    // Using the other place is a success: the message on error output is a notice, and the status
    // stays 0.
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "brimscan scan: the tree file is " + tree_file +
                           " (the drive's own BRIM may not be written)\n");
    EXPECT_TRUE(std::filesystem::exists(tree_file));
    EXPECT_EQ(std::filesystem::file_size(tree_file), 2u * 157); // the root and A, no BRIM
    EXPECT_FALSE(std::filesystem::exists(drive + "/BRIM"));
}

// The directory mapped to C is not there, so BRIM has no parent to be made in. The status follows
// the system's reason: 3 here, against 4 when a plain file is in BRIM's place.
TEST(Brimscan, BrimDirectoryThatCannotBeMadeExitsWithTheStatusOfItsReason) {
    TempDir temp;
    const ProgramRun run = brimscan({"scan", "C"}, "C=" + (temp / "gone"));
    EXPECT_EQ(run.exit_code, 3); // not found
    // The message, then the place and the system's reason.
    EXPECT_EQ(run.err, brim_directory_error + "cannot create " + (temp / "gone/BRIM") +
                           ": No such file or directory\n");
}

} // namespace

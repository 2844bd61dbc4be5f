// How the views reach the tree file (open_or_scan, get_dir_name, is_top_level, check_io,
// subtree_total), the path texts they rely on, and what a running scan reports.
#include "fixture_texts.h"
#include "platform/drives.h"
#include "platform/run_time.h"
#include "platform/text_output.h"
#include "platform/window_services.h"
#include "scan/drive_scan.h"
#include "scan/size_pass.h"
#include "scan/tree_access.h"
#include "scan_child.h"
#include "scan_fixture.h"
#include "treefile/shared_tree_file.h"
#include "treefile/tree_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

TEST(TreePaths, DepthLastComponentAndCharacterCount) {
    struct Case {
        const char* path;
        int depth;
        const char* last;
    };
    for (const Case& c :
         {Case{"C:\\", 1, ""}, Case{"C:\\DOS", 1, "DOS"}, Case{"C:\\WINDOWS\\SYSTEM", 2, "SYSTEM"},
          Case{"C:", 0, "C:"}, Case{"D:\\A\\B\\C", 3, "C"}}) {
        EXPECT_EQ(path_depth(c.path), c.depth) << c.path;
        EXPECT_EQ(count_char('\\', c.path), c.depth) << c.path;
        EXPECT_EQ(last_component(c.path), c.last) << c.path;
    }
    EXPECT_EQ(count_char('O', "C:\\DOS\\OOPS"), 3);
}

// A matching prefix is not enough: the path must end there or go on with a backslash, so C:\DOSX
// is outside C:\DOS. A directory is inside its own subtree, and a root prefix already ends with
// its backslash, so everything on that drive matches.
TEST(TreePaths, InSubtree) {
    struct Case {
        const char* prefix;
        const char* path;
        bool inside;
    };
    for (const Case& c :
         {Case{"C:\\DOS", "C:\\DOS", true}, Case{"C:\\DOS", "C:\\DOS\\SUB", true},
          Case{"C:\\DOS", "C:\\DOSX", false}, Case{"C:\\DOS", "C:\\DO", false},
          Case{"C:\\DOS", "C:\\WINDOWS", false}, Case{"C:\\", "C:\\ANY\\THING", true},
          Case{"D:\\", "D:\\X", true}, Case{"C:\\DOS\\SUB", "C:\\DOS", false}}) {
        EXPECT_EQ(in_subtree(c.prefix, c.path), c.inside) << c.prefix << " / " << c.path;
    }
}

// A drive with DOS, DOSX (a name that begins with its sibling's) and WINDOWS\SYSTEM.
class ScannedDrive : public ::testing::Test {
  protected:
    // The scan has to finish before the open. The file then stays open in shared_tree_file(),
    // which is how the functions under test can work from a record number alone.
    void SetUp() override {
        drive.file("DOS/a", 100);
        drive.file("DOS/SUB/b", 20);
        drive.file("DOSX/c", 3);
        drive.file("WINDOWS/SYSTEM/d", 4000);
        scan_drive('C', test_scan_options());
        ASSERT_EQ(shared_tree_file().open('C'), 0);
    }
    ScanDrive drive; // records: root, BRIM, DOS, DOS\SUB, DOSX, WINDOWS, WINDOWS\SYSTEM
};

TEST_F(ScannedDrive, GetDirNameAndIsTopLevel) {
    struct Case {
        int64_t k;
        const char* name;
        bool top_level;
    };
    // Names come back without the drive and its backslash, but keep the parent: record 3 is
    // DOS\SUB, not SUB. The root has no such name, so it gets (ROOT), and it counts as top level.
    for (const Case& c :
         {Case{0, "(ROOT)", true}, Case{1, "BRIM", true}, Case{2, "DOS", true},
          Case{3, "DOS\\SUB", false}, Case{4, "DOSX", true}, Case{6, "WINDOWS\\SYSTEM", false}}) {
        EXPECT_EQ(get_dir_name(c.k), c.name) << c.k;
        EXPECT_EQ(is_top_level(c.k), c.top_level) << c.k;
    }
}

TEST_F(ScannedDrive, SubtreeTotalStopsAtASiblingWhoseNameBeginsTheSame) {
    struct Case {
        int64_t k;
        int64_t total;
        int64_t count;
        const char* text;
    };
    // The tree file itself lies in BRIM and is part of the drive's total: 7 records of 157 bytes
    // are 1,099 bytes. For the root that gives 100 + 20 + 3 + 4,000 + 1,099 = 5,222.
    const int64_t brim = 7 * 157;
    // The count includes the directory itself: DOS and DOS\SUB give 2 and 100 + 20 = 120 bytes,
    // without the 3 bytes of DOSX, which follows them. The text is right-aligned in 12 characters,
    // and blank where the count is 1, as there is nothing below to add up.
    for (const Case& c :
         {Case{2, 120, 2, "         120"}, Case{4, 3, 1, "            "},
          Case{5, 4000, 2, "       4,000"}, Case{0, 4123 + brim, 7, "       5,222"}}) {
        const SubtreeTotal subtree = subtree_total(c.k);
        EXPECT_EQ(subtree.total, c.total) << c.k;
        EXPECT_EQ(subtree.count, c.count) << c.k;
        EXPECT_EQ(subtree.text, c.text) << c.k;
    }
}

// Collects the text output window's lines and how the program ended, on standard error.
struct RecordingWindow final : TextOutputSink {
    // Goes to standard error because that is the stream run_in_child collects. The length is
    // passed along since a string_view need not end in a null character.
    void write_line(std::string_view line) override {
        std::fprintf(stderr, "line: %.*s\n", static_cast<int>(line.size()), line.data());
    }
    // Returns at once, as if the user had pressed Enter; the printed line shows where in the order
    // the wait happened.
    std::string read_line() override {
        std::fprintf(stderr, "waits for Enter\n");
        return {};
    }
    [[noreturn]] void end(int exit_code) override {
        std::fprintf(stderr, "ends\n");
        end_program(exit_code);
    }
};

TEST_F(ScannedDrive, CheckIoHaltsOnAFailedSeekAfterTheUserPressesEnter) {
    // The halt ends the process, so it runs in a child, and the sink set there does not reach the
    // test program. The window is static so that the pointer handed over stays valid until the
    // child ends.
    const ChildEnd end = run_in_child([] {
        static RecordingWindow window;
        set_text_output_sink(&window);
        // The drive has seven records, 0 to 6, so record 12 lies past the end and the seek fails.
        get_dir_name(12);
    });
    EXPECT_EQ(end.error_output,
              "line: halting on seekof rec 12 err = 100\nwaits for Enter\nends\n");
    EXPECT_EQ(end.exit_code, 0);
}

TEST(CheckIo, DoesNothingForCodesOfZeroOrLess) {
    // These two run in the test program itself: a halt here would end the whole test run, so
    // getting past them is the check.
    check_io(0, 3, "read in get_dir_name");
    check_io(-1, 3, "read in get_dir_name");
    const ChildEnd end = run_in_child([] {
        static RecordingWindow window;
        set_text_output_sink(&window);
        // A halt exits with 0 in the test above, where this is not set; with it set to 1, the same
        // kind of halt exits with 1.
        set_expected_failure_exit_code(1);
        check_io(100, 7, "read in get_dir_name");
    });
    EXPECT_EQ(end.error_output,
              "line: halting on read in get_dir_nameof rec 7 err = 100\nwaits for Enter\nends\n");
    EXPECT_EQ(end.exit_code, 1);
}

TEST(OpenOrScan, FirstUseMakesBrimShowsTheWaitDialogAndScans) {
    // BRIM may be missing or may be there without a tree file; both count as first use and must
    // lead to one scan.
    for (bool brim_exists : {false, true}) {
        ScanDrive drive;
        drive.file("DATA/x", 10);
        if (brim_exists) {
            drive.dir("BRIM");
        }
        int dialogs = 0;
        // test_scan_options() gives access to one shared set of options, so the hook set here is
        // the one the later call passes on. It refers to the local counter and is set anew in each
        // round.
        test_scan_options().before_scan = [&] { ++dialogs; };
        TreeFile file;
        open_or_scan(file, 'C', test_scan_options());
        EXPECT_EQ(dialogs, 1);
        ASSERT_TRUE(file.is_open());
        // The file is handed over at its first record, so the first read_next gives the root. The
        // three records are the root, BRIM and DATA; BRIM is counted in both rounds because it is
        // made before the directories are walked.
        EXPECT_EQ(file.records().position(), 0);
        EXPECT_EQ(file.count(), 3);
        TreeRecord root;
        EXPECT_EQ(file.read_next(root), 0);
        EXPECT_EQ(root.path.str(), "C:\\");
    }
}

TEST(OpenOrScan, AnExistingFileIsUsedAsItIsEvenWhenIncomplete) {
    ScanDrive drive;
    drive.file("DATA/x", 10);
    // One whole record followed by five stray bytes. The count takes in whole records alone, so it
    // is 1, and the stray bytes must still be there at the end.
    const std::string partial = record_bytes("\\ (ROOT)", "C:\\", 0, "", ' ', 0, 0) + "short";
    drive.dir("BRIM");
    std::ofstream(drive / "BRIM/BRV32.TRE", std::ios::binary) << partial;
    int dialogs = 0;
    test_scan_options().before_scan = [&] { ++dialogs; };
    TreeFile file;
    open_or_scan(file, 'C', test_scan_options());
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(file.count(), 1);
    file.close();
    EXPECT_EQ(drive.tree_bytes(), partial);
}

TEST(OpenOrScan, BrimThatCannotBeMadeEndsWithTheMessageBox) {
    ScanDrive drive;
    // The drive letter now leads to a directory that does not exist, so BRIM cannot be made inside
    // it. The map is set before the fork, and the child gets a copy of it.
    set_drive_map(DriveMap{{'C', drive / "gone"}});
    const ChildEnd end = run_in_child([] {
        TreeFile file;
        open_or_scan(file, 'C', test_scan_options());
    });
    EXPECT_EQ(end.error_output, brim_directory_error);
    EXPECT_EQ(end.exit_code, 0);
}

TEST(WalkTree, AppendsTheDirectoriesBelowAPatternInPreOrderWithProvisionalLines) {
    ScanDrive drive;
    drive.file("DOS/A/x", 5);
    drive.dir("DOS/A/B");
    drive.dir("DOS/C");
    drive.dir("OTHER");
    drive.dir("BRIM");
    // walk_tree takes no file: it appends to the shared tree file, which must therefore be created
    // first, and closed before its bytes are compared.
    TreeFile& file = shared_tree_file();
    ASSERT_EQ(file.create('C'), 0);
    ScanResult scan;
    walk_tree("C:\\DOS\\*.*", scan, test_scan_options());
    file.close();
    // C:\DOS gets no record, as the walk starts below it. The lines are provisional: C is the last
    // child of DOS and still has the same |- branch as A. The 1 on A stands for its one
    // subdirectory, B.
    EXPECT_EQ(drive.tree_bytes(),
              record_bytes(line("| |-A"), "C:\\DOS\\A", 5, "", 0x10, 1, 0) +
                  record_bytes(line("| | |-B"), "C:\\DOS\\A\\B", 0, "", 0x10, 0, 0) +
                  record_bytes(line("| |-C"), "C:\\DOS\\C", 0, "", 0x10, 0, 0));

    // Creating the file again starts it empty, so the paths below come from the second walk alone.
    // The root is missing from them for the same reason as DOS above.
    ASSERT_EQ(file.create('C'), 0);
    walk_tree("C:\\*.*", scan, test_scan_options());
    file.close();
    std::vector<std::string> paths;
    for (const TreeRecord& record : drive.records()) {
        paths.push_back(record.path.str());
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"C:\\BRIM", "C:\\DOS", "C:\\DOS\\A", "C:\\DOS\\A\\B",
                                               "C:\\DOS\\C", "C:\\OTHER"}));
}

// Holds its own copy of the text, because the reports are examined after the scan, when the
// listener's argument is gone.
struct Report {
    ScanStage stage;
    std::string text;
    int64_t directories;
};

class Recorder final : public ScanListener {
  public:
    void scan_progress(const ScanProgress& progress) override {
        reports.push_back({progress.stage, std::string(progress.text), progress.directories});
    }
    std::vector<Report> reports;
};

TEST(ScanProgressReports, MarksGrowTo30AndStartAgainThenTheStagesFollow) {
    ScanDrive drive;
    for (int i = 0; i < 33; ++i) {
        drive.dir("D" + std::to_string(10 + i));
    }
    Recorder recorder;
    test_scan_options().listener = &recorder;
    scan_drive('C', test_scan_options());
    const auto& reports = recorder.reports;
    ASSERT_EQ(reports.size(), 35u + 3u); // root, BRIM, 33 directories, then the stages
    // The progress line, as a wait dialog that opened empty grows it with each report.
    std::string line;
    for (size_t i = 0; i < 35; ++i) {
        EXPECT_EQ(reports[i].stage, ScanStage::walking);
        EXPECT_EQ(reports[i].text, "");
        EXPECT_EQ(reports[i].directories, static_cast<int64_t>(i + 1));
        advance_progress_line(line);
        // The line has i + 1 marks up to 30 at i = 29. The next report empties it (30 - 30 = 0),
        // and it grows again from there, to 4 marks at i = 34.
        EXPECT_EQ(line, std::string(i < 30 ? i + 1 : i - 30, '\x9D')) << i;
    }
    EXPECT_EQ(reports[35].stage, ScanStage::formatting);
    EXPECT_EQ(reports[35].text, "Formatting Tree...");
    EXPECT_EQ(reports[36].stage, ScanStage::sizing);
    EXPECT_EQ(reports[36].text, "Calculating Sizes...");
    EXPECT_EQ(reports[37].stage, ScanStage::finished);
    EXPECT_EQ(reports[37].directories, 35);
}

TEST(ScanPump, RunsAtMostOnceEvery10Milliseconds) {
    ScanDrive drive(true);
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 50; ++j) {
            drive.file("D" + std::to_string(i) + "/E" + std::to_string(j) + "/f", 1);
        }
    }
    int pumps = 0;
    set_message_pump([&] { ++pumps; });
    // Lets the interval since any earlier pump run out, so that this scan can pump at its first
    // chance and the count is at least 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(11));
    const auto started = std::chrono::steady_clock::now();
    scan_drive('C', test_scan_options());
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // The pump refers to the local counter, so it must be taken out before the test returns.
    set_message_pump({});
    EXPECT_GE(pumps, 1);
    // One pump at the start and one for each full 10 milliseconds after it: a scan of 35
    // milliseconds may pump 1 + 3 = 4 times.
    EXPECT_LE(pumps,
              1 + std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 10);
}

TEST(ScanPump, QuittingInThePumpEndsTheProgramAndLeavesTheOldFile) {
    ScanDrive drive;
    drive.file("DATA/x", 10);
    scan_drive('C', test_scan_options());
    const std::string old_file = drive.tree_bytes();
    // Added after the first scan, so that a second scan which ran to its end would write different
    // bytes and be noticed. They also give the walk enough directories to reach the fourth pump.
    for (int i = 0; i < 40; ++i) {
        drive.dir("D" + std::to_string(100 + i));
    }
    const ChildEnd end = run_in_child([] {
        static int pumps = 0;
        set_message_pump([] {
            // The main window is closed at the fourth pump; each pump takes long enough
            // that the next directory pumps again.
            if (++pumps == 4) {
                end_program(7);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(11));
        });
        test_scan_options().walk_threads = 0; // one directory per pump, in order
        std::this_thread::sleep_for(std::chrono::milliseconds(11));
        scan_drive('C', test_scan_options());
    });
    // 7 comes from the pump; a scan that ran to its end would give 99 from run_in_child.
    EXPECT_EQ(end.exit_code, 7);
    // The earlier tree file is as it was, and the new one's temporary file is gone.
    EXPECT_EQ(drive.tree_bytes(), old_file);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(drive / "BRIM")) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"BRV32.TRE"});
}

} // namespace

// brimscan rescan and brimscan files --top, run as a program.
#include "brimscan_run.h"
#include "pg_server.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Grows an empty file to size without writing data, so where the file system keeps holes it takes
// no disk blocks. The file listing below relies on this for its disk column of 0.
void sized_file(const std::string& path, off_t size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).close();
    std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
}

std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RescanCommand : public ::testing::Test {
  protected:
    // The variable is set before the first run so that the scans are recorded in the test's own
    // database. The scan at the end is the base that the rescans update.
    void SetUp() override {
        setenv("BRIMVIEW_DB", test_scan_database(temp).c_str(), 1);
        sized_file(root + "/src/a.c", 1000);
        sized_file(root + "/src/lib/b.c", 3000);
        sized_file(root + "/src/lib/c.c", 2000);
        sized_file(root + "/docs/d.txt", 500);
        ASSERT_EQ(brimscan({"scan", root}).exit_code, 0);
    }
    void TearDown() override { unsetenv("BRIMVIEW_DB"); }

    // Declared before root, whose initializer uses it: members are initialized in the order of
    // their declaration.
    TempDir temp;
    const std::string root = temp / "work";
};

TEST_F(RescanCommand, WritesTheTreeFileAFullScanWritesAndANewScan) {
    // Made after the base scan, in a directory that scan never met, so the rescan has to bring it
    // in.
    sized_file(root + "/src/lib/new/e.c", 9000);
    const ProgramRun rescan = brimscan({"rescan", root, root + "/src"});
    EXPECT_EQ(rescan.exit_code, 0) << rescan.err;
    EXPECT_EQ(rescan.err, "");
    // Read now, since the scans below write the same file again.
    const std::string rescanned = bytes_of(root + "/BRIM/BRV32.TRE");
    const ProgramRun files = brimscan({"files", "--top", "2", root});
    EXPECT_EQ(files.out,
              "9000\t0\t" + root + "/src/lib/new/e.c\n3000\t0\t" + root + "/src/lib/b.c\n");
    std::istringstream scans(brimscan({"scans", root}).out);
    int lines = 0;
    for (std::string line; std::getline(scans, line);) {
        ++lines;
    }
    EXPECT_GE(lines, 2); // the scan before the rescan stays in the history

    // An update describes the host its base scan describes. (On a server a drive's scans are
    // this machine's alone: another host's scan is never an update's base there.)
    if (!testing_on_server()) {
        ASSERT_EQ(brimscan({"scan", "--host", "nas.example", root}).exit_code, 0);
        ASSERT_EQ(brimscan({"rescan", root, root + "/src"}).exit_code, 0);
        const std::string listed = brimscan({"scans", root}).out;
        // The newest scan is listed first. With no newline in the list, npos + 1 wraps to 0 and
        // newest is empty, so the check below fails.
        const std::string newest = listed.substr(0, listed.find('\n') + 1);
        EXPECT_TRUE(newest.ends_with("\t" + root + "\tnas.example\n")) << listed;
    }

    ASSERT_EQ(brimscan({"scan", root}).exit_code, 0);
    EXPECT_EQ(rescanned, bytes_of(root + "/BRIM/BRV32.TRE"));
}

TEST_F(RescanCommand, WrongArgumentsSayWhy) {
    // The path root/link/lib does exist through this link, so its refusal is about the link and
    // not about a missing directory.
    std::filesystem::create_directory_symlink(root + "/src", root + "/link");
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string message;
    };
    // Exit code 2 goes with a malformed command line, 5 with a directory that the rescan refuses.
    for (const Case& c : std::vector<Case>{
             {{"rescan", root}, 2, "give a drive and a directory"},
             {{"rescan", root, "/"}, 5, "not on drive C:"},
             {{"rescan", root, root + "/link/lib"},
              5,
              root + "/link/lib: " + root + "/link is a symbolic link"},
             {{"files", "--top", "0", root}, 2, "--top: '0' is not from 1 up"},
             {{"files", "--top", "x", root}, 2, "--top: 'x' is not a number"},
         }) {
        const ProgramRun run = brimscan(c.args);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.args.back();
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    const std::string before = bytes_of(root + "/BRIM/BRV32.TRE");
    EXPECT_EQ(brimscan({"rescan", root, "/"}).exit_code, 5);
    // Here the link is the last component of the path; in the table above it stands in the middle.
    EXPECT_EQ(brimscan({"rescan", root, root + "/link"}).exit_code, 5);
    EXPECT_EQ(bytes_of(root + "/BRIM/BRV32.TRE"), before);
}

} // namespace

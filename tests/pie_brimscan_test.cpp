// brimscan pie run as a program: its command line, its exit status, and the rows it writes
// for a directory scanned on the spot.
#include "brimscan_run.h"
#include "fixture_texts.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(BrimscanPie, ScansADirectoryAndWritesItsLegend) {
    TempDir tree;
    tree.make_file("caf\xC3\xA9/a.bin", 6000);
    tree.make_file("caf\xC3\xA9/sub/b.bin", 3000);
    tree.make_file("notes/c.bin", 1000);
    const std::string dir = tree.path();

    const ProgramRun plain = brimscan({"pie", dir});
    ASSERT_EQ(plain.exit_code, 0);
    const std::vector<std::string> rows = lines_of(plain.out);
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[0].substr(rows[0].find('\t')),
              "\tcaf\xC3\xA9\t6000"); // code page 437 back in UTF-8
    EXPECT_EQ(rows[1].substr(rows[1].find('\t')), "\tcaf\xC3\xA9/sub\t3000"); // the database's
    // The tree file's names are its DOS paths.
    const std::string old = lines_of(brimscan({"pie", "--tree-file", dir}).out).at(1);
    EXPECT_EQ(old.substr(old.find('\t')), "\tcaf\xC3\xA9\\sub\t3000");
    EXPECT_EQ(rows[15], "0.00\t \t0");

    // The option may come before or after the drive.
    const std::vector<std::vector<std::string>> cumulative_runs = {{"pie", "--cumulative", dir},
                                                                   {"pie", dir, "--cumulative"}};
    for (const std::vector<std::string>& args : cumulative_runs) {
        const ProgramRun cumulative = brimscan(args);
        ASSERT_EQ(cumulative.exit_code, 0) << ::testing::PrintToString(args);
        const std::string first = lines_of(cumulative.out).at(0);
        EXPECT_EQ(first.substr(first.find('\t')), "\tcaf\xC3\xA9\t9000")
            << ::testing::PrintToString(args);
    }
}

TEST(BrimscanPie, RefusesCommandLinesItCannotUse) {
    TempDir tree;
    const std::string dir = tree.path();
    struct Case {
        std::vector<std::string> args;
        int exit_code;
    };
    for (const Case& c : std::vector<Case>{{{"pie"}, 2},
                                           {{"pie", dir, "--bogus"}, 2},
                                           {{"pie", dir, dir}, 2},
                                           {{"pie", dir + "/none"}, 3}}) {
        const ProgramRun run = brimscan(c.args);
        EXPECT_EQ(run.exit_code, c.exit_code) << ::testing::PrintToString(c.args);
        EXPECT_EQ(run.out, "") << ::testing::PrintToString(c.args);
    }
    const ProgramRun help = brimscan({"pie", "--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out.rfind("Usage: brimscan pie [--quiet] [--cumulative] [--tree-file]", 0), 0u)
        << help.out;
}

} // namespace

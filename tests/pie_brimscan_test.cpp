// brimscan pie run as a program: its command line, its exit status, and the rows it writes
// for a directory scanned on the spot.
#include "fixture_texts.h"
#include "temp_dir.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct ProgramResult {
    std::string out;
    int exit_code = -1;
};

ProgramResult brimscan(const std::string& args) {
    const std::string command = std::string(BRIMSCAN_PATH) + " " + args + " 2>/dev/null";
    ProgramResult result;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buf{};
    while (pipe && fgets(buf.data(), buf.size(), pipe)) {
        result.out += buf.data();
    }
    const int status = pipe ? pclose(pipe) : -1;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(BrimscanPie, ScansADirectoryAndWritesItsLegend) {
    TempDir tree;
    tree.make_file("caf\xC3\xA9/a.bin", 6000);
    tree.make_file("caf\xC3\xA9/sub/b.bin", 3000);
    tree.make_file("notes/c.bin", 1000);
    const std::string dir = "'" + tree.path() + "'";

    const ProgramResult plain = brimscan("pie " + dir);
    ASSERT_EQ(plain.exit_code, 0);
    const std::vector<std::string> rows = lines_of(plain.out);
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[0].substr(rows[0].find('\t')),
              "\tcaf\xC3\xA9\t6000"); // code page 437 back in UTF-8
    EXPECT_EQ(rows[1].substr(rows[1].find('\t')), "\tcaf\xC3\xA9\\sub\t3000");
    EXPECT_EQ(rows[15], "0.00\t \t0");

    // The option may come before or after the drive.
    for (const std::string& args : {"pie --cumulative " + dir, "pie " + dir + " --cumulative"}) {
        const ProgramResult cumulative = brimscan(args);
        ASSERT_EQ(cumulative.exit_code, 0) << args;
        const std::string first = lines_of(cumulative.out).at(0);
        EXPECT_EQ(first.substr(first.find('\t')), "\tcaf\xC3\xA9\t9000") << args;
    }
}

TEST(BrimscanPie, RefusesCommandLinesItCannotUse) {
    TempDir tree;
    const std::string dir = "'" + tree.path() + "'";
    for (const std::string& args : {std::string("pie"), "pie " + dir + " --bogus",
                                    "pie " + dir + " " + dir, "pie '" + tree.path() + "/none'"}) {
        const ProgramResult run = brimscan(args);
        EXPECT_EQ(run.exit_code, 2) << args;
        EXPECT_EQ(run.out, "") << args;
    }
    const ProgramResult help = brimscan("pie --help");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out.rfind("Usage: brimscan pie DRIVE|DIRECTORY [--cumulative]", 0), 0u);
}

} // namespace

// brimscan tree on a deep drive (a real directory tree scanned into a scan database of the
// test's own) fitted to its line: a terminal's width (a pseudo-terminal that says how wide it
// is, or COLUMNS), --width N, the names of a tree file's length when the output is not a
// terminal, and --width 0 for whole names anywhere.
#include "brimscan_run.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

/// Terminal columns of a line of ASCII and box-drawing characters: one a character.
size_t columns_of(const std::string& line) {
    size_t columns = 0;
    for (const char c : line) {
        columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return columns;
}

/// The deepest directory's row: the last but one (top's comes last).
std::string deepest_of(const std::vector<std::string>& lines) {
    return lines.size() >= 2 ? lines[lines.size() - 2] : std::string();
}

const std::string long_name = "a directory name that is far too long for any line";

class DeepListing : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* given = std::getenv("BRIMVIEW_DB")) {
            given_db = given;
        }
        setenv("BRIMVIEW_DB", db.c_str(), 1);
        // 30 levels below the root, then one with a long name: 62 columns of tree lines.
        std::string chain = root;
        for (int level = 1; level <= 30; ++level) {
            chain += "/d" + std::to_string(level);
        }
        std::filesystem::create_directories(chain + "/" + long_name);
        std::ofstream(chain + "/" + long_name + "/f") << "1234567";
        std::filesystem::create_directories(root + "/top");
        ASSERT_EQ(brimscan({"scan", root}).exit_code, 0);
    }
    void TearDown() override {
        given_db ? setenv("BRIMVIEW_DB", given_db->c_str(), 1) : unsetenv("BRIMVIEW_DB");
    }

    TempDir temp;
    const std::string root = temp / "drive";
    const std::string db = temp / "scans.sqlite";
    std::optional<std::string> given_db;
};

/// The deepest row fitted to a name column of `name` columns: the tree lines that leave its
/// name ten columns, the name cut with "..." (the gap after it), then its figures.
std::string deepest_row(size_t name) {
    const size_t lines = std::min<size_t>(62, (name - 1 - 10) / 2 * 2);
    // "│ " for the top level (top comes after d1), spaces below it, then "└─".
    std::string row = "│";
    for (size_t c = 1; c < lines; ++c) {
        row += c < 60 ? " " : c == 60 ? "└" : "─";
    }
    const size_t room = name - 1 - lines;
    row += long_name.substr(0, room - 3) + "...";
    row += std::string(1 + 12 - 1, ' ') + "7" + std::string(3 + 15 + 6 + 4 - 1, ' ') + "1";
    return row;
}

TEST_F(DeepListing, OnATerminalTheRowsFitItsWidth) {
    struct Case {
        unsigned short columns; // what the terminal says (0: nothing)
        const char* variable;   // COLUMNS
        size_t fits;
    };
    for (const Case c :
         {Case{80, nullptr, 80}, Case{120, "60", 120}, Case{0, "100", 100}, Case{0, nullptr, 80}}) {
        SCOPED_TRACE(c.fits);
        const ProgramRun run = brimscan_on_terminal({"tree", root}, c.columns, c.variable);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const std::vector<std::string> lines = lines_of(run.out);
        // The caption, the root, (BRIM), the chain, the long one, top.
        ASSERT_GE(lines.size(), 1u + 33u);
        size_t widest = 0;
        for (const std::string& line : lines) {
            EXPECT_LE(columns_of(line), c.fits) << line;
            widest = std::max(widest, columns_of(line));
        }
        EXPECT_EQ(widest, c.fits); // the root's count of subdirectories ends the line
        // The name column is what the numbers leave: 12 + 3 + 15 + 6 + 4 + 4 + 4 of them.
        EXPECT_EQ(deepest_of(lines), deepest_row(c.fits - 48)) << run.out;
        EXPECT_EQ(lines[0].substr(0, 9), "Directory");
    }
}

TEST_F(DeepListing, WidthNFitsAnyOutputAndZeroLeavesNamesWhole) {
    const ProgramRun fitted = brimscan({"tree", "--width", "90", root});
    ASSERT_EQ(fitted.exit_code, 0) << fitted.err;
    EXPECT_EQ(deepest_of(lines_of(fitted.out)), deepest_row(90 - 48));
    EXPECT_EQ(fitted.out, brimscan_on_terminal({"tree", "--width=90", root}, 200).out);

    const ProgramRun whole = brimscan({"tree", "--width", "0", root});
    ASSERT_EQ(whole.exit_code, 0) << whole.err;
    const std::string deepest = deepest_of(lines_of(whole.out));
    EXPECT_NE(deepest.find(long_name + " "), std::string::npos) << deepest;
    EXPECT_EQ(deepest.find("..."), std::string::npos);
    EXPECT_EQ(whole.out, brimscan_on_terminal({"tree", "--width", "0", root}, 80).out);

    // Below the number columns' need a name still gets its 18 columns.
    const ProgramRun narrow = brimscan({"tree", "--width", "30", root});
    EXPECT_EQ(deepest_of(lines_of(narrow.out)), deepest_row(18));

    const ProgramRun wrong = brimscan({"tree", "--width", "wide", root});
    EXPECT_EQ(wrong.exit_code, 2);
    EXPECT_EQ(wrong.err, "brimscan tree: --width: 'wide' is not a number\n");
    EXPECT_EQ(brimscan({"tree", "--width", "-1", root}).exit_code, 2);
}

TEST_F(DeepListing, WithoutATerminalNamesGetTheLengthOfATreeFilesPath) {
    const ProgramRun run = brimscan({"tree", root});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    EXPECT_EQ(deepest_of(lines), deepest_row(67));
    // COLUMNS speaks for a terminal only.
    setenv("COLUMNS", "70", 1);
    const ProgramRun with_columns = brimscan({"tree", root});
    unsetenv("COLUMNS");
    EXPECT_EQ(with_columns.out, run.out);
    // The short rows are as they always were: top's row is the width of the name column.
    EXPECT_EQ(lines.back(), "└─top" + std::string(67 - 5 + 11, ' ') + "0" +
                                std::string(3 + 15 + 6 + 3, ' ') + "0");
}

} // namespace

// brimscan on directory names that hold control characters: an escape sequence must not reach
// the terminal and a newline must not split a row, so every control character prints as '?';
// so does every mark that steers the direction of the text (a right-to-left override would show
// "exe.gpj" as "jpg.exe").
#include "brimscan_run.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::string run(const std::string& command, const std::string& dir) {
    const ProgramRun run = brimscan({command, dir});
    EXPECT_EQ(run.exit_code, 0) << command;
    return run.out;
}

TEST(BrimscanNames, ControlCharactersInNamesPrintAsQuestionMarks) {
    TempDir dir;
    dir.make_dirs("a\x1b[2Jb"); // clears the screen if printed as it is
    dir.make_dirs("line\nbreak");
    dir.make_dirs("bell\x07tab\tdel\x7f");
    struct Case {
        const char* command;
        size_t lines;
        std::string allowed; // control characters that belong to the layout
    };
    for (const Case& c : {Case{"tree", 1 + 5, "\n"}, Case{"pie", 16, "\t\n"}}) {
        const std::string text = run(c.command, dir.path());
        EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), c.lines)
            << c.command << ":\n"
            << text;
        for (char ch : text) {
            const auto u = static_cast<unsigned char>(ch);
            if ((u < 0x20 || u == 0x7f) && c.allowed.find(ch) == std::string::npos) {
                ADD_FAILURE() << c.command << " printed control character " << int(u);
            }
        }
        EXPECT_NE(text.find("a?[2Jb"), std::string::npos) << c.command;
        EXPECT_NE(text.find("line?break"), std::string::npos) << c.command;
        EXPECT_NE(text.find("bell?tab?del?"), std::string::npos) << c.command;
    }
}

// The direction marks: U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069, and the line
// and paragraph separators U+2028 and U+2029.
const std::vector<std::string>& direction_marks() {
    static const std::vector<std::string> marks = {"\u061C", "\u200E", "\u200F", "\u2028", "\u2029",
                                                   "\u202A", "\u202B", "\u202C", "\u202D", "\u202E",
                                                   "\u2066", "\u2067", "\u2068", "\u2069"};
    return marks;
}

TEST(BrimscanNames, DirectionMarksAndControlsInADatabaseScanPrintAsQuestionMarks) {
    TempDir dir;
    setenv("BRIMVIEW_DB", (dir / "scans.sqlite").c_str(), 1);
    const std::string root = dir / "drive";
    // One directory of every mark, each holding a file whose name has it too.
    for (size_t k = 0; k < direction_marks().size(); ++k) {
        const std::string name = "m" + std::to_string(k) + direction_marks()[k] + "x";
        std::filesystem::create_directories(root + "/" + name);
        std::ofstream(root + "/" + name + "/f" + direction_marks()[k] + "\x1b[2J", std::ios::binary)
            << std::string(1000 + k, 'x');
    }
    ASSERT_EQ(brimscan({"scan", root}).exit_code, 0);
    for (const char* command : {"tree", "pie", "files"}) {
        const std::string text = run(command, root);
        for (size_t k = 0; k < direction_marks().size(); ++k) {
            EXPECT_EQ(text.find(direction_marks()[k]), std::string::npos)
                << command << " printed mark " << k << " raw:\n"
                << text;
        }
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << command;
        // A name of the pie is cut to its column; the tree and the files show it whole.
        EXPECT_NE(text.find("m9?x"), std::string::npos) << command << ":\n" << text;
        if (std::string(command) == "files") {
            EXPECT_NE(text.find("/m9?x/f??[2J\n"), std::string::npos) << text;
        }
    }
    unsetenv("BRIMVIEW_DB");
}

} // namespace

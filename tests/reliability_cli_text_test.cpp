// brimscan on directory names that hold control characters: an escape sequence must not reach
// the terminal and a newline must not split a row, so every control character prints as '?'.
#include "brimscan_run.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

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

} // namespace

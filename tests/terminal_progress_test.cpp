// The walk's progress line on a terminal, with and without an earlier scan of the drive.
#include "cli/terminal_progress.h"

#include "brimscan_run.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

TEST(TerminalProgress, MeasuresTheWalkAgainstTheLastScanAndNeverSaysDoneEarly) {
    struct Case {
        int64_t walked;
        int64_t expected;
        milliseconds elapsed;
        std::string line;
    };
    // With 4,500 of 10,000 walked in 3 s the rate is 1,500/s; the 5,500 left need about 3.7 s,
    // shown as 0:04 left, and 45 % fills 9 of the 20 cells. At 100 ms no rate is shown yet, and an
    // expected count of zero gives a plain count without a bar.
    const std::vector<Case> cases = {
        {1, 0, milliseconds(100), "Scanning 1 directory  0:00"},
        {4500, 0, milliseconds(3000), "Scanning 4,500 directories  1,500/s  0:03"},
        {0, 10000, milliseconds(100),
         "[                    ]   0 %  0 of 10,000 directories  0:00"},
        {4500, 10000, milliseconds(3000),
         "[#########           ]  45 %  4,500 of 10,000 directories  1,500/s  0:04 left"},
        // All the last scan held, or more: the walk goes on at 99 %, with the time so far.
        {10000, 10000, milliseconds(4000),
         "[################### ]  99 %  10,000 of 10,000 directories  2,500/s  0:04"},
        {12500, 10000, milliseconds(125000),
         "[################### ]  99 %  12,500 of 10,000 directories  100/s  2:05"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(walking_progress_text(c.walked, c.expected, c.elapsed), c.line)
            << c.walked << " of " << c.expected;
    }
}

TEST(TerminalProgress, ScanOnATerminalShowsABarOnceTheDriveHasAScan) {
    TempDir temp;
    TempDir drive;
    for (const char* dir : {"a/b", "a/c", "d"}) {
        drive.make_dirs(dir);
    }
    // The database lies outside the scanned directory, and both scans share it: the second can
    // only show a bar because the first left its count there.
    setenv("BRIMVIEW_DB", (temp / "scans.sqlite").c_str(), 1);
    ProgramRun first = brimscan({"scan", drive.path()}, "", true);
    EXPECT_EQ(first.exit_code, 0) << first.err;
    // The carriage return and the escape sequence go back to the line's start and erase it, so
    // each progress text replaces the one before.
    EXPECT_NE(first.err.find("\r\033[KScanning 1 directory  0:00"), std::string::npos) << first.err;
    EXPECT_EQ(first.err.find('%'), std::string::npos) << first.err;
    // The root, a, a/b, a/c, d and BRIM.
    ProgramRun second = brimscan({"scan", drive.path()}, "", true);
    EXPECT_EQ(second.exit_code, 0) << second.err;
    // 1 of 6 is 16.7 %, cut to 16, and 3.3 of the 20 cells, cut to 3.
    EXPECT_NE(second.err.find("\r\033[K[###                 ]  16 %  1 of 6 directories  0:00"),
              std::string::npos)
        << second.err;
    EXPECT_NE(second.err.find("Scanned 6 directories in 0:00"), std::string::npos) << second.err;
    unsetenv("BRIMVIEW_DB");
}

} // namespace

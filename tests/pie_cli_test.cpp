// brimscan pie: the 16 legend rows as tab-separated lines, from the same
// selection as the window.
#include "cli/pie_command.h"
#include "pie_tree_fixture.h"
#include "platform/window_services.h"

#include <gtest/gtest.h>

#include <sstream>
#include <unistd.h>

namespace {

TEST(PieCommand, WritesSixteenRowsInLegendOrder) {
    FixtureDrive drive;
    drive.write({{"C:\\", 3}, {"C:\\A", 5000}, {"C:\\A\\B", 300}, {"C:\\\x82T\xC9", 100}});
    std::ostringstream plain;
    EXPECT_EQ(pie_command(plain, 'C', false), 0);
    std::string want = "92.54\tA\t5000\n"
                       "5.55\tA\\B\t300\n"
                       "1.85\t\xC3\xA9T\xE2\x95\x94\t100\n" // code page 437 shown as UTF-8
                       "0.06\t(ROOT)\t3\n";
    for (int i = 0; i < 12; ++i) {
        want += "0.00\t \t0\n";
    }
    EXPECT_EQ(plain.str(), want);

    std::ostringstream cumulative;
    EXPECT_EQ(pie_command(cumulative, 'C', true), 0);
    EXPECT_EQ(cumulative.str().substr(0, 14), "98.09\tA\t5300\n1");
    // The cumulative run leaves nothing behind: the next plain run weighs by own size again.
    std::ostringstream again;
    EXPECT_EQ(pie_command(again, 'C', false), 0);
    EXPECT_EQ(again.str(), want);

    // Without a database scan of the drive there is no disk usage to weigh: it says so once
    // and weighs the bytes the files hold.
    std::ostringstream disk;
    std::ostringstream said;
    EXPECT_EQ(pie_command(disk, 'C', false, ScanOptions{}, ViewChoice{false, Measure::disk}, said),
              0);
    EXPECT_EQ(disk.str(), want);
    EXPECT_EQ(said.str(), "brimscan pie: the tree file holds apparent sizes only; showing "
                          "apparent sizes\n");
}

TEST(PieCommand, EnormousSparseTreeFileIsChartedFromItsFirstRecordsWithANotice) {
    FixtureDrive drive;
    drive.write({{"C:\\", 3}, {"C:\\A", 5000}});
    // A sparse file claiming 2^31 - 1 records (337 GB): the chart must neither allocate for
    // them nor read them all.
    const std::string native = drive.dir() / "BRIM/BRV32.TRE";
    ASSERT_EQ(truncate(native.c_str(), static_cast<off_t>(157) * 2147483647), 0);
    std::string notice;
    set_message_box([&](std::string_view text, std::string_view caption) {
        notice = std::string(caption) + ": " + std::string(text);
    });
    std::ostringstream out;
    EXPECT_EQ(pie_command(out, 'C', false), 0);
    set_message_box({});
    EXPECT_EQ(notice, "INFO: This tree file holds 2,147,483,647 directories; the chart shows the "
                      "first 16,777,216.");
    EXPECT_EQ(out.str().substr(0, 13), "99.94\tA\t5000\n");
}

} // namespace

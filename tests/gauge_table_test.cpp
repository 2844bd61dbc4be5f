// The gauge table: which drives get a gauge, their free percentages, and the figures written
// beside each dial.
#include "charts/gauge_table.h"

#include "charts/gauge_texts.h"
#include "gauge_drives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Joins the letters in table order, so a single string comparison checks the count, the choice of
// drives and their order. Entries from gauge_count on are not read.
std::string letters_of(const GaugeTable& table) {
    std::string letters;
    for (int k = 0; k < table.gauge_count; ++k) {
        letters += table.entries[static_cast<size_t>(k)].drive_letter;
    }
    return letters;
}
} // namespace

TEST(GaugeTable, TakesDrivesCToZThatReportASizeInOrder) {
    GaugeDrives drives;
    drives.set('A', 500, 1000); // floppies are never examined
    drives.set('B', 500, 1000);
    // Z and F are set before C, so the expected "CFZ" can't come from the order of setting.
    drives.set('Z', 1000, 1000);
    drives.set('F', 250, 1000);
    drives.set('C', 500, 1000);
    drives.set('D', 500, 1000);
    drives.remove('D');    // mapped but unreadable: −1
    drives.set('E', 0, 0); // reports no size
    fill_gauge_table();

    const GaugeTable& table = gauge_table();
    // Stops the test on a mismatch, as the lines below index entries by position.
    ASSERT_EQ(letters_of(table), "CFZ");
    // Exact comparison works here because 50, 25 and 100 have exact binary forms; a third, further
    // down, needs EXPECT_DOUBLE_EQ.
    EXPECT_EQ(table.entries[0].free_percentage, 50.0);
    EXPECT_EQ(table.entries[1].free_percentage, 25.0);
    EXPECT_EQ(table.entries[2].free_percentage, 100.0);
}

TEST(GaugeTable, HoldsAllTwentyFourDrivesAndIsRefilledByEachFill) {
    GaugeDrives drives;
    drives.set_first(24, 1000, 10);
    fill_gauge_table();
    EXPECT_EQ(letters_of(gauge_table()), "CDEFGHIJKLMNOPQRSTUVWXYZ");

    // The first set of 24 is still in scope, yet Q alone must remain: a fill replaces the table
    // rather than adding to it.
    GaugeDrives fewer;
    fewer.set('Q', 1, 3);
    fill_gauge_table();
    ASSERT_EQ(letters_of(gauge_table()), "Q");
    EXPECT_DOUBLE_EQ(gauge_table().entries[0].free_percentage, 100.0 / 3.0);

    GaugeDrives none;
    fill_gauge_table();
    EXPECT_EQ(gauge_table().gauge_count, 0);
}

TEST(GaugeTable, PercentagesComeFromTheFullSixtyFourBitFigures) {
    GaugeDrives drives;
    drives.set('C', 7'000'000'000'000, 20'000'000'000'000); // far beyond 32 bits
    fill_gauge_table();
    ASSERT_EQ(gauge_table().gauge_count, 1);
    // Cut to their low 32 bits, the figures would be 3,498,274,816 and 2,632,269,824, giving about
    // 133 instead of 35.
    EXPECT_DOUBLE_EQ(gauge_table().entries[0].free_percentage, 35.0);
}

TEST(GaugeTexts, PercentageHasOneDecimalAndAPercentSign) {
    // 12.25 is an exact tie in binary and must go up to 12.3; printf's usual round-half-to-even
    // would give 12.2.
    const std::vector<std::pair<double, std::string>> cases = {
        {45.3, "45.3%"}, {5.0, "5.0%"},     {100.0, "100.0%"},    {0.0, "0.0%"},
        {0.04, "0.0%"},  {99.96, "100.0%"}, {33.333333, "33.3%"}, {12.25, "12.3%"},
    };
    for (const auto& [percentage, text] : cases) {
        EXPECT_EQ(free_percentage_text(percentage), text) << percentage;
    }
}

TEST(GaugeTexts, MegabytesAreDecimalTruncatedAndZeroForAGoneDrive) {
    // One M is 1,000,000 bytes and the remainder is dropped, so 999,999 gives 0M. The digits are
    // not grouped.
    const std::vector<std::tuple<int64_t, std::string, std::string>> cases = {
        {-1, "(0M free)", "0M"},
        {0, "(0M free)", "0M"},
        {999'999, "(0M free)", "0M"},
        {1'000'000, "(1M free)", "1M"},
        {1'234'567'890, "(1234M free)", "1234M"},
        {20'000'000'000'000, "(20000000M free)", "20000000M"},
    };
    for (const auto& [bytes, free_text, size_text] : cases) {
        EXPECT_EQ(free_space_text(bytes), free_text) << bytes;
        EXPECT_EQ(drive_size_text(bytes), size_text) << bytes;
    }
}

TEST(GaugeTexts, InUnitsTheSizesAreSizeTexts) {
    // Units step by 1024 and the decimal is rounded, not truncated: 999,999 / 1024 = 976.56,
    // written 976.6 KB.
    const std::vector<std::tuple<int64_t, std::string, std::string>> cases = {
        {-1, "(0 B free)", "0 B"},
        {999'999, "(976.6 KB free)", "976.6 KB"},
        {1'234'567'890, "(1.1 GB free)", "1.1 GB"},
        {20'000'000'000'000, "(18.2 TB free)", "18.2 TB"},
    };
    for (const auto& [bytes, free_text, size_text] : cases) {
        EXPECT_EQ(free_space_text(bytes, SizeUnits::binary), free_text) << bytes;
        EXPECT_EQ(drive_size_text(bytes, SizeUnits::binary), size_text) << bytes;
    }
}

// `brimscan gauges`: one tab-separated line per gauge, in the gauge table's order.
#include "cli/gauges_command.h"
#include "gauge_drives.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(GaugesCommand, WritesLetterPercentageFreeAndTotalMegabytesPerGauge) {
    GaugeDrives drives;
    drives.set('F', 1'000'000, 3'000'000);
    drives.set('C', 10'000'000'000, 20'000'000'000);
    drives.set('A', 1, 2); // never examined
    drives.set('E', 0, 0); // reports no size
    drives.set('Z', 7'000'000'000'000, 7'000'000'000'000);
    std::ostringstream out;
    EXPECT_EQ(gauges_command(out), 0);
    EXPECT_EQ(out.str(), "C\t50.0\t10000\t20000\n"
                         "F\t33.3\t1\t3\n"
                         "Z\t100.0\t7000000\t7000000\n");
}

TEST(GaugesCommand, WritesNothingWithoutDrives) {
    GaugeDrives drives;
    std::ostringstream out;
    EXPECT_EQ(gauges_command(out), 0);
    EXPECT_EQ(out.str(), "");
}

// The comparison of two scans in the scan database, its growth rate and its signed figures.
#include "db/scan_growth.h"

#include "pg_server.h"
#include "scan_db_fixture.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// One day in nanoseconds, 24 × 3,600 × 10^9, the unit of the scans' start and finish times; day n
// of a test is n * day_ns.
constexpr int64_t day_ns = 86'400'000'000'000;

// Writes a complete scan of directories with these options and root; returns its id.
int64_t write_scan_with(ScanDatabase& database, char drive, const std::string& root,
                        const std::string& options, const std::vector<FixtureDirectory>& dirs,
                        int64_t started_ns) {
    ScanWriter writer(database);
    // Once a step fails, the && chain skips the later ones, so the error reported below is that of
    // the failed step. The expectation does not stop the test, and the id is returned either way.
    bool ok = writer.begin_scan({drive, root, started_ns, options});
    for (const FixtureDirectory& d : dirs) {
        // The rows must come in pre-order: a row has no parent field, and its parent is the
        // nearest earlier row whose depth is one less.
        ok = ok && writer.add_directory({d.depth, d.name, d.attr, d.own_apparent, d.own_disk,
                                         d.files, d.newest_mtime, d.flags});
    }
    // A scan lasts one nanosecond here, so one started on a later day begins after the earlier one
    // has ended, as a comparison requires.
    ok = ok && writer.finish_scan(started_ns + 1);
    EXPECT_TRUE(ok) << writer.error();
    return writer.scan_id();
}

// Gives each test an empty scan database of its own in a temporary directory, and one error string
// that the calls fill in.
class Comparison : public ::testing::Test {
  protected:
    void SetUp() override {
        database = ScanDatabase::open_for_writing(test_scan_database(temp), error);
        ASSERT_TRUE(database) << error;
    }

    // Declared before database so that it is destroyed after it: the database is closed while its
    // directory still exists.
    TempDir temp;
    std::string error;
    std::unique_ptr<ScanDatabase> database;
};

TEST_F(Comparison, NamesAreMatchedByTheirExactBytesBelowTheirParents) {
    // "a/x" stays; "b/x" moves to "c/x"; a name differing in case or in one byte that is not
    // UTF-8 is another directory.
    const int64_t older = write_scan_with(*database, 'C', "/srv", R"({"threads":4})",
                                          {{0, "", 0, 0, 0, 0},
                                           {1, "a", 1, 0, 1, 0},
                                           {2, "x", 10, 0, 1, 0},
                                           {1, "b", 0, 0, 0, 0},
                                           {2, "x", 20, 0, 1, 0},
                                           {1, std::string("\xE9t\xE9", 3), 5, 0, 1, 0}},
                                          1 * day_ns);
    // Against the older scan this one adds "A" beside "a", has "c" in place of "b", and changes
    // the last byte of the three-byte name from E9 to E8. The files still hold 1 + 10 + 20 + 5 =
    // 36 bytes, so the root's size does not change.
    const int64_t newer = write_scan_with(*database, 'C', "/srv", R"({"threads":8})",
                                          {{0, "", 0, 0, 0, 0},
                                           {1, "A", 0, 0, 0, 0},
                                           {1, "a", 1, 0, 1, 0},
                                           {2, "x", 10, 0, 1, 0},
                                           {1, "c", 0, 0, 0, 0},
                                           {2, "x", 20, 0, 1, 0},
                                           {1, std::string("\xE9t\xE8", 3), 5, 0, 1, 0}},
                                          2 * day_ns);
    std::optional<ScanComparison> comparison =
        compare_scans(*database, older, newer, Measure::apparent, error);
    ASSERT_TRUE(comparison) << error;
    // A different number of listing threads records the same.
    EXPECT_EQ(comparison->options_note(), "");
    std::vector<std::string> listed;
    // Each change becomes one line of path, bytes, files, directories and kind, so that a single
    // comparison checks the figures and the order together.
    for (const DirectoryChange& change : comparison->changes()) {
        const GrowthFigures f = comparison->change_of(change);
        listed.push_back(comparison->path_of(change) + " " +
                         signed_figure(comparison->cumulative_change(change)) + " " +
                         signed_figure(f.cum_files) + " " + signed_figure(f.cum_dirs) + " " +
                         (change.kind() == GrowthKind::added     ? "new"
                          : change.kind() == GrowthKind::removed ? "removed"
                                                                 : "changed"));
    }
    // The largest change comes first whatever its sign: 20, then 5, then 0. A directory counts
    // itself, so "c" with its "x" is +2 directories. Bytes that are not UTF-8 are shown as U+FFFD
    // (EF BF BD), which makes the two three-byte names look alike although they are matched as
    // different. "a" and "a/x" did not change and are not listed.
    EXPECT_EQ(listed, (std::vector<std::string>{
                          "/srv/c +20 +1 +2 new",
                          "/srv/c/x +20 +1 +1 new",
                          "/srv/b -20 -1 -2 removed",
                          "/srv/b/x -20 -1 -1 removed",
                          "/srv/\xEF\xBF\xBDt\xEF\xBF\xBD +5 +1 +1 new",
                          "/srv/\xEF\xBF\xBDt\xEF\xBF\xBD -5 -1 -1 removed",
                          "/srv 0 0 +1 changed",
                          "/srv/A 0 0 +1 new",
                      }));
    // Seven rows against six.
    EXPECT_EQ(comparison->total_change().cum_dirs, 1);
}

TEST_F(Comparison, DifferentDrivesAndWrongOrderAreRefusedAndOptionsAreNamed) {
    // All four scans hold this same single row, 7 bytes apparent and 4,096 on disk, so only drive,
    // root, time and options can tell them apart.
    const std::vector<FixtureDirectory> root = {{0, "", 7, 4096, 1, 0}};
    const int64_t c1 = write_scan_with(*database, 'C', "/srv", "{}", root, 1 * day_ns);
    const int64_t d2 = write_scan_with(*database, 'D', "/srv", "{}", root, 2 * day_ns);
    const int64_t c3 = write_scan_with(*database, 'C', "/home", "{}", root, 3 * day_ns);
    const int64_t c4 = write_scan_with(*database, 'C', "/srv", R"({"threads":2,"measure":"disk"})",
                                       root, 4 * day_ns);
    // d2 differs from c1 in its drive letter, c3 only in its root; either is enough to make it
    // another drive. Both are later than c1, so the order of time cannot be the reason for the
    // refusal.
    for (const int64_t other : {d2, c3}) {
        EXPECT_FALSE(compare_scans(*database, c1, other, Measure::apparent, error));
        EXPECT_NE(error.find("scans of different drives are never compared"), std::string::npos)
            << error;
    }
    // The same two scans are accepted further down in the right order.
    EXPECT_FALSE(compare_scans(*database, c4, c1, Measure::apparent, error));
    EXPECT_NE(error.find("did not end before"), std::string::npos) << error;
    // No scan has the id 99, since only four were written.
    EXPECT_FALSE(compare_scans(*database, c1, 99, Measure::apparent, error));
    EXPECT_NE(error.find("no complete scan 99"), std::string::npos) << error;

    std::optional<ScanComparison> comparison =
        compare_scans(*database, c1, c4, Measure::disk, error);
    ASSERT_TRUE(comparison) << error;
    // Different options are noted, not refused. The measure that c1 does not name is given as
    // "none", and the number of threads, which only c4 names, is left out.
    EXPECT_EQ(comparison->options_note(),
              "The scans were made with different options (measure none then disk); they are "
              "compared on what both hold.");
    // Both scans hold 4,096 bytes on disk, and a directory without a change gets no entry.
    EXPECT_TRUE(comparison->changes().empty());
}

TEST_F(Comparison, ScansThatExcludedDifferentDirectoriesSaySo) {
    // The directories are the same in all four scans, so the notes can come from the options
    // alone.
    const std::vector<FixtureDirectory> root = {{0, "", 7, 4096, 1, 0}};
    const auto scan = [&](const std::string& options, int64_t day) {
        return write_scan_with(*database, 'C', "/srv", options, root, day * day_ns);
    };
    const int64_t none = scan(R"({"threads":2})", 1);
    const int64_t two = scan(R"({"threads":8,"exclude":["*.o","node_modules"]})", 2);
    const int64_t same = scan(R"({"threads":1,"exclude":["*.o","node_modules"]})", 3);
    const int64_t one = scan(R"({"threads":8,"exclude":["a,\"b\"]"],"measure":"disk"})", 4);
    // A failed comparison is reported and gives an empty note, so the remaining pairs are still
    // checked.
    const auto note = [&](int64_t older, int64_t newer) {
        std::optional<ScanComparison> comparison =
            compare_scans(*database, older, newer, Measure::apparent, error);
        EXPECT_TRUE(comparison) << error;
        return comparison ? comparison->options_note() : "";
    };
    EXPECT_EQ(note(none, two), "The two scans excluded different directories: none, then \"*.o\" "
                               "and \"node_modules\"; what only one left out shows as a change.");
    // The patterns are equal and only the threads differ, 8 then 1, so there is nothing to say.
    EXPECT_EQ(note(two, same), "");
    // A pattern holding a comma, a quote and a bracket, and another option differing too.
    EXPECT_EQ(note(same, one),
              "The scans were made with different options (measure none then disk); they are "
              "compared on what both hold. The two scans excluded different directories: "
              "\"*.o\" and \"node_modules\", then \"a,\"b\"]\"; what only one left out shows as "
              "a change.");
}

TEST(GrowthRate, IsTheSlopeOverTheKeptScansWithTheDateTheDriveIsFull) {
    const auto scan = [](int64_t day, int64_t apparent, int64_t disk) {
        ScanSummary s;
        s.finished_ns = day * day_ns;
        s.apparent_bytes = apparent;
        s.disk_bytes = disk;
        return s;
    };
    // 1,000 bytes on disk a day; 5,000 free at day 10 → full at day 15.
    std::optional<GrowthRate> rate = growth_rate(
        {scan(2, 500, 3000), scan(0, 100, 1000), scan(1, 300, 2000)}, 5000, 10 * day_ns);
    // The scans were passed as days 2, 0 and 1, so the period checked below has to come from their
    // times and not from their places in the list.
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->scans, 3);
    EXPECT_EQ(rate->since_ns, 0);
    EXPECT_EQ(rate->until_ns, 2 * day_ns);
    // From day 0 to day 2 the apparent size grows from 100 to 500, 400 / 2 = 200 a day, and the
    // disk size from 1,000 to 3,000, 2,000 / 2 = 1,000 a day.
    EXPECT_DOUBLE_EQ(rate->apparent_per_day, 200.0);
    EXPECT_DOUBLE_EQ(rate->disk_per_day, 1000.0);
    ASSERT_TRUE(rate->full_ns);
    // The 5,000 / 1,000 = 5 days count from the current time passed in, day 10, and not from the
    // last scan on day 2.
    EXPECT_EQ(*rate->full_ns, 15 * day_ns);

    // Shrinking, or free bytes unknown: no date.
    rate = growth_rate({scan(0, 0, 3000), scan(1, 0, 2000), scan(2, 0, 1000)}, 5000, 0);
    ASSERT_TRUE(rate);
    EXPECT_DOUBLE_EQ(rate->disk_per_day, -1000.0);
    EXPECT_FALSE(rate->full_ns);
    // Free bytes of -1 mean unknown; the rate itself is still given.
    EXPECT_FALSE(growth_rate({scan(0, 0, 1), scan(1, 0, 2), scan(2, 0, 3)}, -1, 0)->full_ns);
    // Scans that span less than a day give a rate, but no date: five minutes of them once
    // said "full about" a week on.
    const auto at = [](int64_t ns, int64_t disk) {
        ScanSummary s;
        s.finished_ns = ns;
        s.disk_bytes = disk;
        return s;
    };
    constexpr int64_t minute_ns = day_ns / (24 * 60);
    rate = growth_rate({at(0, 1000), at(2 * minute_ns, 2000), at(5 * minute_ns, 3000)},
                       int64_t{1} << 40, 5 * minute_ns);
    ASSERT_TRUE(rate);
    // The rate is positive and the free space known, so the short span alone withholds the date.
    EXPECT_GT(rate->disk_per_day, 0);
    EXPECT_FALSE(rate->full_ns);
    rate = growth_rate({at(0, 1000), at(day_ns / 2, 2000), at(day_ns, 3000)}, 4000, day_ns);
    ASSERT_TRUE(rate);
    ASSERT_TRUE(rate->full_ns);
    // A span of exactly one day is enough. The disk grows by 2,000 a day, so 4,000 free bytes last
    // two days from day 1.
    EXPECT_EQ(*rate->full_ns, 3 * day_ns);
    // A live scan, updated to the minute, weighs nothing: the snapshots and scans give the rate.
    ScanSummary live = scan(3, 0, 1'000'000);
    live.live = ScanLife::live;
    ScanSummary snapshot = scan(2, 500, 3000);
    snapshot.live = ScanLife::snapshot;
    rate = growth_rate({live, snapshot, scan(0, 100, 1000), scan(1, 300, 2000)}, 5000, 10 * day_ns);
    ASSERT_TRUE(rate);
    // Had the live scan counted, there would be four scans, the period would end on day 3 and its
    // 1,000,000 bytes would drive the rate far above 1,000.
    EXPECT_EQ(rate->scans, 3);
    EXPECT_EQ(rate->until_ns, 2 * day_ns);
    EXPECT_DOUBLE_EQ(rate->disk_per_day, 1000.0);
    // The live scan does not help to reach the minimum of three either: without it two are left.
    EXPECT_FALSE(growth_rate({live, scan(0, 0, 1), scan(1, 0, 2)}, 10, 0));
    // Two scans, or three at one time: no rate.
    EXPECT_FALSE(growth_rate({scan(0, 0, 1), scan(1, 0, 2)}, 10, 0));
    // Three scans at one time span no time over which a slope could be taken.
    EXPECT_FALSE(growth_rate({scan(1, 0, 1), scan(1, 0, 2), scan(1, 0, 3)}, 10, 0));
}

TEST(SignedFigure, GroupsDigitsBehindTheSign) {
    // Zero carries no sign. INT64_MIN is the edge case: its magnitude does not fit in int64_t, so
    // its digits cannot be had by negating the value.
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {0, "0"},
        {7, "+7"},
        {-89'000, "-89,000"},
        {1'234'567, "+1,234,567"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(signed_figure(value), text) << value;
    }
}

} // namespace

// The selection read from a real tree file: the weights of both modes, the
// single-pass cumulative sums against subtree_total, names from the records.
#include "charts/select_largest.h"
#include "charts/size_table_fill.h"
#include "pie_tree_fixture.h"
#include "scan/size_pass.h"
#include "scan/tree_access.h"
#include "treefile/shared_tree_file.h"
#include "treefile/tree_file_source.h"
#include "treefile/tree_paths.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace {

// Runs the whole path from drive C's tree file to a finished selection, so a FixtureDrive must
// have been written first. The selection is returned by value and stays usable after the file is
// closed and the table is gone.
PieSelection select(bool cumulative) {
    SizeTable table;
    TreeFile file;
    open_or_scan(file, 'C');
    PieSelection sel =
        select_largest(file, cumulative ? Weighing::cumulative : Weighing::own_size, table);
    file.close();
    return sel;
}

// The int64_t start value makes accumulate add in 64 bits; a plain 0 would narrow each partial sum
// to int.
int64_t byte_sum(const PieSelection& sel) {
    return std::accumulate(sel.byte_counts.begin(), sel.byte_counts.end(), int64_t{0});
}

// A drive with 20 directories of which only the root and three top-level
// directories carry weight in cumulative mode.
std::vector<FixtureDir> few_weighted() {
    // A's subtree holds 10 + 1000 + 5 = 1015 bytes. AB shares A's first letter without lying below
    // it, so a bare prefix comparison would wrongly add its 7 bytes.
    std::vector<FixtureDir> dirs = {
        {"C:\\", 100},      {"C:\\A", 10}, {"C:\\A\\B", 1000},
        {"C:\\A\\B\\C", 5}, {"C:\\AB", 7}, {"C:\\D", 0},
    };
    // Sizes 3 to 16 below D, which holds nothing itself: its cumulative weight of 133 comes
    // entirely from these children.
    for (int i = 0; i < 14; ++i) {
        dirs.push_back({"C:\\D\\S" + std::to_string(i), 3 + i});
    }
    return dirs;
}

TEST(SelectLargest, CumulativeModeWeighsTopLevelDirectoriesByTheirSubtrees) {
    FixtureDrive drive;
    drive.write(few_weighted());
    const PieSelection sel = select(true);

    const int64_t d_total = 14 * 3 + 91; // 3 + 4 + ... + 16
    const int64_t total = 100 + 1015 + 7 + d_total;
    EXPECT_EQ(sel.names[0], "A");
    EXPECT_DOUBLE_EQ(sel.percentages[0], 1015.0 / total * 100.0);
    EXPECT_EQ(sel.names[1], "D");
    EXPECT_DOUBLE_EQ(sel.percentages[1], double(d_total) / total * 100.0);
    EXPECT_EQ(sel.names[2], "(ROOT)");
    EXPECT_EQ(sel.names[3], "AB"); // C:\AB is not below C:\A
    EXPECT_EQ(sel.byte_counts[0], 1015);
    EXPECT_EQ(sel.byte_counts[1], d_total);
    // Every other directory weighs 0, yet ALL OTHER counts all 20 - 15 of
    // them; with 0 percent it is not drawn.
    bool found_other = false;
    // Searched for by name because its 0 percent ties with the other zero rows, so its position is
    // not part of what is checked.
    for (size_t k = 0; k < 16; ++k) {
        if (sel.names[k] == "ALL OTHER (5)") {
            found_other = true;
            EXPECT_EQ(sel.percentages[k], 0.0);
        }
    }
    EXPECT_TRUE(found_other);
}

TEST(SelectLargest, BothModesAccountForTheSameBytes) {
    FixtureDrive drive;
    drive.write(few_weighted());
    const PieSelection plain = select(false);
    const PieSelection cumulative = select(true);
    // 1255 bytes in both modes: a nested directory's bytes move to its top-level ancestor and its
    // own entry drops to 0, so nothing is counted twice.
    EXPECT_EQ(byte_sum(plain), 100 + 1015 + 7 + 14 * 3 + 91);
    EXPECT_EQ(byte_sum(cumulative), byte_sum(plain));
    EXPECT_EQ(plain.names[0], "A\\B");
    EXPECT_EQ(plain.byte_counts[0], 1000);
}

TEST(SelectLargest, NamesComeFromThePathsAndKeep30Characters) {
    FixtureDrive drive;
    const std::string long_dir = "C:\\ABCDEFGHIJKL\\MNOPQRSTUVWX\\YZ0123456789";
    drive.write({{"C:\\", 1},
                 {"C:\\ABCDEFGHIJKL", 2},
                 {"C:\\ABCDEFGHIJKL\\MNOPQRSTUVWX", 3},
                 {long_dir, 50}});
    const PieSelection sel = select(false);
    // Skips the drive prefix "C:\" and keeps 30 of the remaining 38 characters, ending in "\YZ01".
    EXPECT_EQ(sel.names[0], long_dir.substr(3, 30));
    EXPECT_EQ(sel.names[3], "(ROOT)");
}

TEST(SelectLargest, DrivesBeyondTheOldTableSizeAreSelectedInFull) {
    FixtureDrive drive;
    std::vector<FixtureDir> dirs = {{"C:\\", 0}};
    // The one large directory is the last record, so a table that stopped short would lose the
    // first slice.
    for (int i = 1; i < 40000; ++i) {
        dirs.push_back({"C:\\D" + std::to_string(i), i == 39999 ? 1000000 : 1});
    }
    drive.write(dirs);
    const PieSelection sel = select(false);
    EXPECT_EQ(sel.names[0], "D39999");
    EXPECT_EQ(sel.byte_counts[0], 1000000);
    EXPECT_EQ(byte_sum(sel), 1000000 + 39998);
    // 40000 records less 15 named ones. Together the rest weigh 39984 bytes, which puts them ahead
    // of the named directories of 1 byte.
    EXPECT_EQ(sel.names[1], "ALL OTHER (39985)");
}

// Random files, well-formed and damaged (duplicate paths, root paths in the
// middle, paths without a drive), whose cumulative weights must be exactly
// what subtree_total gives each top-level directory.
TEST(FillSizeTable, CumulativeWeightsMatchSubtreeTotal) {
    FixtureDrive drive;
    // The fixed seed repeats the same files on each run, so a reported round and record can be
    // reproduced.
    std::mt19937 rng(7);
    const std::vector<std::string> odd = {"C:\\",  "D:\\",     "ABC",    "\\",     "\\\\x", "C:\\A",
                                          "C:\\A", "C:\\A\\B", "C:\\AB", "ABC\\D", "",      "C:"};
    for (int round = 0; round < 200; ++round) {
        std::vector<FixtureDir> dirs = {{"C:\\", int64_t(rng() % 100)}};
        std::vector<std::string> stack;
        const int n = 1 + static_cast<int>(rng() % 60);
        for (int r = 1; r < n; ++r) {
            std::string path;
            // One round in three is damaged, with about a quarter of its records drawn from the
            // odd paths.
            if (round % 3 == 2 && rng() % 4 == 0) {
                path = odd[rng() % odd.size()];
            } else {
                // Cutting the stack to a random depth before adding a name makes the next
                // directory a child or sibling of the previous one, or a branch higher up.
                // Repeated paths can arise here too.
                stack.resize(rng() % (stack.size() + 1));
                stack.push_back(rng() % 2 ? "A" : "AB");
                path = "C:";
                for (const std::string& s : stack) {
                    path += "\\" + s;
                }
            }
            dirs.push_back({path, int64_t(rng() % 1000)});
        }
        drive.write(dirs);

        TreeFile file;
        ASSERT_EQ(file.open('C', true), 0);
        SizeTable table;
        TreeFileSource source(file);
        fill_size_table(source, Weighing::cumulative, table);
        ASSERT_EQ(table.size(), dirs.size());
        for (size_t k = 0; k < dirs.size(); ++k) {
            const std::string& p = dirs[k].path;
            // The length test also admits "ABC", which has no backslash, and "\\x", which has two.
            // The empty path and "C:" meet neither test and must weigh 0.
            const bool top = p.size() == 3 || count_char('\\', p) == 1;
            // Record 0 is expected to keep its own size alone, since the top-level directories
            // carry the rest. A root path met later is compared with its subtree total.
            const int64_t want = k == 0 ? dirs[0].own_size
                                 : top  ? subtree_total(file, int64_t(k)).total
                                        : 0;
            ASSERT_EQ(table[k].size, want) << "round " << round << " record " << k << " " << p;
            ASSERT_EQ(table[k].record, int32_t(k));
        }
        file.close();
    }
}

TEST(FillSizeTable, TotalsNeverWrap) {
    FixtureDrive drive;
    // Even two of these sizes exceed a signed 32-bit integer, and all three add up to
    // 6,442,450,941.
    drive.write({{"C:\\", 2147483647}, {"C:\\A", 2147483647}, {"C:\\A\\B", 2147483647}});
    TreeFile file;
    ASSERT_EQ(file.open('C', true), 0);
    SizeTable table;
    TreeFileSource source(file);
    EXPECT_EQ(fill_size_table(source, Weighing::own_size, table), 3 * int64_t{2147483647});
    EXPECT_EQ(fill_size_table(source, Weighing::cumulative, table), 3 * int64_t{2147483647});
    // Holds after the cumulative fill, which replaced the own sizes in the same table: A now
    // includes A\B.
    EXPECT_EQ(table[1].size, 2 * int64_t{2147483647});
}

} // namespace

// The size-table sort against a line-by-line transcription of the recursive
// partition-exchange procedure, on random tables full of equal sizes: the
// order left among equal sizes decides pie ties and bar order, so only an
// identical permutation of record numbers is acceptable.
#include "charts/size_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Sizes and record numbers as separate arrays, exchanged one after the other,
// exactly as the procedure is written.
struct Transcribed {
    std::vector<int64_t> size;
    std::vector<int32_t> record;

    void sort(int64_t l, int64_t r) {
        int64_t i = l;
        int64_t j = r;
        const int64_t pivot = size[static_cast<size_t>((l + r) / 2)];
        do {
            while (size[static_cast<size_t>(i)] > pivot) {
                i = i + 1;
            }
            while (size[static_cast<size_t>(j)] < pivot) {
                j = j - 1;
            }
            if (i <= j) {
                std::swap(size[static_cast<size_t>(i)], size[static_cast<size_t>(j)]);
                std::swap(record[static_cast<size_t>(i)], record[static_cast<size_t>(j)]);
                i = i + 1;
                j = j - 1;
            }
        } while (!(i > j));
        if (l < j) {
            sort(l, j);
        }
        if (i < r) {
            sort(i, r);
        }
    }
};

struct Shape {
    const char* name;
    int length;
    int distinct; // sizes drawn from 0..distinct-1 (few values: many ties)
};

class SortShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(SortShapes, LeavesTheSameOrderAsTheProcedure) {
    const Shape shape = GetParam();
    std::mt19937 rng(12345u + static_cast<unsigned>(shape.length) * 31u +
                     static_cast<unsigned>(shape.distinct));
    for (int round = 0; round < 300; ++round) {
        std::uniform_int_distribution<int> len(1, shape.length);
        const int n = len(rng);
        std::uniform_int_distribution<int64_t> value(0, shape.distinct - 1);
        SizeTable table(static_cast<size_t>(n));
        Transcribed expected;
        for (int r = 0; r < n; ++r) {
            int64_t v = value(rng);
            if (shape.distinct > 1000) {
                v -= shape.distinct / 2; // signed sizes compare as signed
            }
            table[static_cast<size_t>(r)] = {r, v};
            expected.size.push_back(v);
            expected.record.push_back(r);
        }
        expected.sort(0, n - 1);
        sort_size_table(table, 0, n - 1);
        for (int k = 0; k < n; ++k) {
            ASSERT_EQ(table[static_cast<size_t>(k)].record, expected.record[static_cast<size_t>(k)])
                << shape.name << " round " << round << " position " << k;
            ASSERT_EQ(table[static_cast<size_t>(k)].size, expected.size[static_cast<size_t>(k)]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RandomTables, SortShapes,
                         ::testing::Values(Shape{"all_equal", 40, 1}, Shape{"two_values", 60, 2},
                                           Shape{"few_values", 200, 4}, Shape{"some_ties", 500, 40},
                                           Shape{"signed_wide", 300, 1 << 20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SortSizeTable, SortsOnlyTheGivenRange) {
    SizeTable table = {{0, 1}, {1, 5}, {2, 3}, {3, 9}, {4, 0}};
    sort_size_table(table, 1, 3);
    const std::vector<int32_t> records = {table[0].record, table[1].record, table[2].record,
                                          table[3].record, table[4].record};
    EXPECT_EQ(records, (std::vector<int32_t>{0, 3, 1, 2, 4}));
}

TEST(SortSizeTable, EmptyTableIsLeftAlone) {
    SizeTable table;
    sort_size_table(table, 0, -1);
    EXPECT_TRUE(table.empty());
}

// Organ-pipe and sorted inputs drive a middle-pivot sort towards its worst
// case; the result must still match and the stack must not overflow.
TEST(SortSizeTable, LargeAdversarialTablesMatch) {
    const int n = 200000;
    for (int pattern = 0; pattern < 3; ++pattern) {
        SizeTable table(n);
        Transcribed expected;
        for (int r = 0; r < n; ++r) {
            int64_t v = pattern == 0 ? r : pattern == 1 ? (r < n / 2 ? r : n - r) : r % 3;
            table[static_cast<size_t>(r)] = {r, v};
            expected.size.push_back(v);
            expected.record.push_back(r);
        }
        expected.sort(0, n - 1);
        sort_size_table(table, 0, n - 1);
        for (int k = 0; k < n; ++k) {
            ASSERT_EQ(table[static_cast<size_t>(k)].record, expected.record[static_cast<size_t>(k)])
                << "pattern " << pattern << " position " << k;
        }
    }
}

} // namespace

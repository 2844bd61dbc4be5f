// Sizes at the top of 64 bits: two sparse files of 2^63 − 1 bytes each. The charts' sums hold
// at INT64_MAX instead of wrapping (UBSan stops at a wrap), and the pie's shares stay 50/50.
// The charts take any DirectorySource, so a small one over fixed directories stands for a
// drive that no file system here can hold.
#include "charts/pie_selection.h"
#include "charts/select_largest.h"
#include "charts/size_table_fill.h"
#include "charts/subtree_selection.h"
#include "platform/io_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int64_t most = INT64_MAX;

struct FixedDirectory {
    std::string path; // the tree file's form; unused when exact
    int level = 0;
    int64_t own = 0;
    int64_t subtree = 0; // when exact
};

// Directories handed over as a tree file (paths, own sizes) or the database (levels, exact
// subtree sizes) hands them.
class FixedSource : public DirectorySource {
  public:
    FixedSource(std::vector<FixedDirectory> directories, bool exact)
        : directories_(std::move(directories)), exact_(exact) {}
    int64_t count() override { return static_cast<int64_t>(directories_.size()); }
    int read(int64_t first, int64_t end, const Visit& visit) override {
        for (int64_t k = first; k < end; ++k) {
            if (k >= count()) {
                return io::read_error;
            }
            const FixedDirectory& f = directories_[static_cast<size_t>(k)];
            Directory d;
            d.tree_line = f.path;
            d.path = exact_ ? std::string_view() : std::string_view(f.path);
            d.own_size = f.own;
            d.subtree_size = exact_ ? f.subtree : 0;
            d.level = f.level;
            d.exact = exact_;
            if (!visit(k, d)) {
                break;
            }
        }
        return io::ok;
    }

  private:
    std::vector<FixedDirectory> directories_;
    bool exact_;
};

// The root holding two directories of 2^63 − 1 own bytes each (and, in the tree file's form,
// a directory below the first, of as many bytes again).
FixedSource two_largest(bool exact) {
    if (exact) {
        return FixedSource(
            {{"C:\\", 0, 0, most}, {"C:\\A", 1, most, most}, {"C:\\B", 1, most, most}}, true);
    }
    return FixedSource(
        {{"C:\\", 0, 0}, {"C:\\A", 1, most}, {"C:\\A\\DEEP", 2, most}, {"C:\\B", 1, most}}, false);
}

std::string name_of(int32_t record) {
    return std::to_string(record);
}

// Two slices of half each, both INT64_MAX bytes; the other rows empty.
void expect_halves(const PieSelection& pie, const char* what) {
    EXPECT_DOUBLE_EQ(pie.percentages[0], 50.0) << what;
    EXPECT_DOUBLE_EQ(pie.percentages[1], 50.0) << what;
    EXPECT_EQ(pie.byte_counts[0], most) << what;
    EXPECT_EQ(pie.byte_counts[1], most) << what;
    for (size_t s = 0; s < PieSelection::slot_count; ++s) {
        EXPECT_GE(pie.percentages[s], 0.0) << what << " row " << s;
        EXPECT_LE(pie.percentages[s], 100.0) << what << " row " << s;
    }
}

TEST(PieSaturation, SumsOfTheLargestSizesHoldAndTheSharesAreHalves) {
    for (bool exact : {false, true}) {
        const char* what = exact ? "database" : "tree file";
        SizeTable table;
        FixedSource source = two_largest(exact);
        EXPECT_EQ(fill_size_table(source, Weighing::cumulative, table), most) << what;
        EXPECT_EQ(fill_size_table(source, Weighing::own_size, table), most) << what;

        expect_halves(
            select_largest(source, Weighing::cumulative, Measure::apparent, table, name_of), what);
        expect_halves(select_largest_below(source, 0, Measure::apparent, table, name_of), what);
    }
    // The tree file's own sizes: three directories of the largest size, a third each.
    FixedSource tree = two_largest(false);
    SizeTable table;
    const PieSelection own =
        select_largest(tree, Weighing::own_size, Measure::apparent, table, name_of);
    for (size_t s = 0; s < 3; ++s) {
        EXPECT_NEAR(own.percentages[s], 100.0 / 3, 1e-9) << s;
        EXPECT_EQ(own.byte_counts[s], most) << s;
    }
}

TEST(PieSaturation, ASubtreePieHoldsItsSums) {
    // Directory A's pie: its own bytes and two children of the largest size each.
    FixedSource tree({{"C:\\", 0, 0},
                      {"C:\\A", 1, 0},
                      {"C:\\A\\X", 2, most},
                      {"C:\\A\\X\\DEEP", 3, most},
                      {"C:\\A\\Y", 2, most}},
                     false);
    SizeTable table;
    expect_halves(select_largest_below(tree, 1, Measure::apparent, table, name_of), "tree file");
    FixedSource database(
        {{"", 0, 0, most}, {"", 1, 0, most}, {"", 2, most, most}, {"", 2, most, most}}, true);
    expect_halves(select_largest_below(database, 1, Measure::apparent, table, name_of), "database");
}

TEST(PieSaturation, TheGatheringSlotHoldsItsBytes) {
    // Seventeen slices of the largest size: fifteen kept, two gathered in the last slot.
    SizeTable table(17, SizeEntry{0, most});
    for (size_t k = 0; k < table.size(); ++k) {
        table[k].record = static_cast<int32_t>(k);
    }
    const PieSelection pie = select_slices(table, most, name_of);
    for (size_t s = 0; s < PieSelection::slot_count; ++s) {
        EXPECT_EQ(pie.byte_counts[s], most) << s;
        EXPECT_GE(pie.percentages[s], 0.0) << s;
        EXPECT_LE(pie.percentages[s], 100.0) << s;
    }
    // The gathered pair is the largest share and comes first.
    EXPECT_NEAR(pie.percentages[0], 200.0 / 17, 1e-9);
    EXPECT_NEAR(pie.percentages[15], 100.0 / 17, 1e-9);
}

} // namespace

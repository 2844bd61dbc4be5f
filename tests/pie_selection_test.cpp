// The slice selection on size tables: which directories get a slot, the
// ALL OTHER slot, the tie rule and the two separate orderings.
#include "charts/pie_selection.h"

#include "charts/name_cut.h"
#include "charts/size_table.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

std::string name_of(int32_t record) {
    return record == 0 ? "(ROOT)" : "DIR" + std::to_string(record);
}

struct Row {
    std::string name; // "@k": the name of the entry at sorted position k
    double share;     // expected percentage as bytes of the total, or percent if total is 0
};

struct SelectionCase {
    const char* label;
    std::vector<int64_t> sizes; // record r weighs sizes[r]
    std::vector<Row> rows;      // rows from 0; the rest must be empty
    std::vector<int64_t> bytes; // byte counts from row 0; the rest must be 0

    friend void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.label; }
};

std::vector<int64_t> iota_sizes(int n, int64_t from, int64_t step) {
    std::vector<int64_t> v;
    for (int i = 0; i < n; ++i) {
        v.push_back(from + step * i);
    }
    return v;
}

std::vector<int64_t> concat(std::vector<int64_t> a, const std::vector<int64_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class SelectionCases : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionCases, FillsTheSlots) {
    const SelectionCase& c = GetParam();
    SizeTable table;
    int64_t total = 0;
    for (size_t r = 0; r < c.sizes.size(); ++r) {
        table.push_back({static_cast<int32_t>(r), c.sizes[r]});
        total += c.sizes[r];
    }
    sort_size_table(table, 0, static_cast<int64_t>(table.size()) - 1);
    const PieSelection sel = select_slices(table, total, name_of);

    for (size_t k = 0; k < 16; ++k) {
        SCOPED_TRACE(std::string(c.label) + " row " + std::to_string(k));
        if (k < c.rows.size()) {
            std::string want = c.rows[k].name;
            if (want[0] == '@') {
                want = name_of(table[std::stoul(want.substr(1))].record);
            }
            EXPECT_EQ(sel.names[k], want);
            const double pct =
                total != 0 ? c.rows[k].share / static_cast<double>(total) * 100.0 : c.rows[k].share;
            EXPECT_NEAR(sel.percentages[k], pct, 1e-9);
        } else {
            EXPECT_EQ(sel.names[k], " ");
            EXPECT_EQ(sel.percentages[k], 0.0);
        }
        EXPECT_EQ(sel.byte_counts[k], k < c.bytes.size() ? c.bytes[k] : 0);
    }
}

std::vector<Row> rows_16() {
    std::vector<Row> rows;
    for (int r = 15; r >= 1; --r) {
        rows.push_back({"DIR" + std::to_string(r), double(r + 1)});
    }
    rows.push_back({"(ROOT)", 1});
    return rows;
}

std::vector<Row> rows_17() {
    std::vector<Row> rows = {{"(ROOT)", 1000}};
    for (int r = 1; r <= 14; ++r) {
        rows.push_back({"DIR" + std::to_string(r), double(200 - r)});
    }
    rows.push_back({"ALL OTHER (2)", 3});
    return rows;
}

std::vector<Row> rows_all_zero() {
    // Every further directory ties with slot 1, which ends up naming the last
    // of them in sorted order; ALL OTHER holds (20 - 15) * 100 / 20 percent
    // and is ordered first.
    std::vector<Row> rows = {{"ALL OTHER (5)", 25.0}, {"@19", 5.0}};
    for (int k = 1; k <= 14; ++k) {
        rows.push_back({"@" + std::to_string(k), 5.0});
    }
    return rows;
}

std::vector<Row> rows_ties() {
    // 13 distinct large directories, then five of 10 bytes: slots 14 and 15
    // take the first two; each later one replaces slot 14, the lowest-numbered
    // slot holding the smallest share, and pushes its share to ALL OTHER.
    std::vector<Row> rows;
    for (int k = 0; k < 13; ++k) {
        rows.push_back({"@" + std::to_string(k), double(100 - k)});
    }
    rows.push_back({"ALL OTHER (3)", 30});
    rows.push_back({"@17", 10});
    rows.push_back({"@14", 10});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, SelectionCases,
    ::testing::Values(
        SelectionCase{"one_directory", {4096}, {{"(ROOT)", 4096}}, {4096}},
        SelectionCase{"exactly_16", iota_sizes(16, 1, 1), rows_16(), iota_sizes(16, 16, -1)},
        SelectionCase{"seventeen", concat(concat({1000}, iota_sizes(14, 199, -1)), {1, 2}),
                      rows_17(), concat(concat({1000}, iota_sizes(14, 199, -1)), {3})},
        SelectionCase{"all_zero", std::vector<int64_t>(20, 0), rows_all_zero(), {}},
        SelectionCase{"ties_beyond_15",
                      concat(iota_sizes(13, 100, -1), std::vector<int64_t>(5, 10)), rows_ties(),
                      concat(iota_sizes(13, 100, -1), {30, 10, 10})},
        // Percentages and names are reordered; byte counts by themselves.
        SelectionCase{"zero_rows_keep_their_place",
                      {0, 300, 0, 100},
                      {{"DIR1", 300}, {"DIR3", 100}, {"@2", 0}, {"@3", 0}},
                      {300, 100}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SelectSlices, ReadsNamesOnlyForTheFinalSlots) {
    // 1,000 empty directories: every one beyond the 15th ties and replaces
    // slot 1, yet only the 15 names finally shown are looked up.
    SizeTable table(1000);
    for (int r = 0; r < 1000; ++r) {
        table[static_cast<size_t>(r)] = {r, 0};
    }
    sort_size_table(table, 0, 999);
    std::vector<int32_t> asked;
    const PieSelection sel = select_slices(table, 0, [&](int32_t record) {
        asked.push_back(record);
        return name_of(record);
    });
    EXPECT_EQ(asked.size(), 15u);
    EXPECT_EQ(sel.names[0], "ALL OTHER (985)");
    EXPECT_NEAR(sel.percentages[0], 985 * 0.1, 1e-9);
    EXPECT_EQ(sel.names[1], name_of(table[999].record));
}

TEST(SelectSlices, NamesKeepTheirFirst30Characters) {
    SizeTable table = {{1, 5}, {0, 1}};
    const PieSelection sel = select_slices(table, 6, [](int32_t record) {
        return record == 1 ? std::string("ABCDEFGHIJ\\KLMNOPQRST\\UVWXYZ0123456789") : "(ROOT)";
    });
    EXPECT_EQ(sel.names[0], "ABCDEFGHIJ\\KLMNOPQRST\\UVWXYZ01");
    // The windows mark the cut; UTF-8 names count characters, not bytes.
    const PieSelection marked = select_slices(
        table, 6, [](int32_t) { return std::string("ABCDEFGHIJ\\KLMNOPQRST\\UVWXYZ0123456789"); },
        PieNaming{NameEncoding::cp437, true});
    EXPECT_EQ(marked.names[0], "ABCDEFGHIJ\\KLMNOPQRST\\UVWXY...");
    EXPECT_EQ(marked.encoding, NameEncoding::cp437);
    const PieSelection utf8 = select_slices(
        table, 6, [](int32_t) { return std::string(30, 'e') + "\xC3\xA9"; },
        PieNaming{NameEncoding::utf8, true});
    EXPECT_EQ(utf8.names[0], std::string(27, 'e') + "...");
    EXPECT_EQ(utf8.encoding, NameEncoding::utf8);
}

TEST(CutName, KeepsWholeCharactersAndMarksTheCut) {
    struct Case {
        const char* name;
        size_t capacity;
        NameEncoding encoding;
        bool marks_cut;
        const char* shown;
    };
    const Case cases[] = {
        {"usr/share", 9, NameEncoding::utf8, true, "usr/share"},
        {"usr/share", 8, NameEncoding::utf8, true, "usr/s..."},
        {"usr/share", 8, NameEncoding::utf8, false, "usr/shar"},
        {"caf\xC3\xA9s", 5, NameEncoding::utf8, true, "caf\xC3\xA9s"},
        {"caf\xC3\xA9s/x", 5, NameEncoding::utf8, true, "ca..."},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 4, NameEncoding::utf8, true, "\xC3\xA9..."},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, NameEncoding::utf8, false, "\xC3\xA9\xC3\xA9"},
        {"\x82t\x82s", 4, NameEncoding::cp437, true, "\x82t\x82s"},
        {"\x82t\x82s!", 4, NameEncoding::cp437, true, "\x82..."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cut_name(c.name, c.capacity, c.encoding, c.marks_cut), c.shown)
            << c.name << " in " << c.capacity;
    }
}

TEST(SelectSlices, PercentagesUseRealDivisionOfTheWholeTotal) {
    // Two directories at the largest size a record holds: the total needs
    // more than 32 bits and each is exactly half.
    SizeTable table = {{0, 2147483647}, {1, 2147483647}};
    const PieSelection sel = select_slices(table, 4294967294, name_of);
    EXPECT_EQ(sel.percentages[0], 50.0);
    EXPECT_EQ(sel.percentages[1], 50.0);
    EXPECT_EQ(sel.byte_counts[0], 2147483647);
}

} // namespace

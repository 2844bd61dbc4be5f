// The tree map with each directory's children listed largest first: the rows of a tree file and
// of a database scan read back as text, their tree lines redrawn for the new order, the tooltip
// path of a moved row, and the printout in the same order.
#include "fixture_texts.h"
#include "gui_test_support.h"
#include "pdf_reading.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/printer.h"
#include "scan/drive_scan.h"
#include "scan/recorded_scan_source.h"
#include "scan/tree_file_drive_source.h"
#include "scan_fixture.h"
#include "treemap_fixture.h"
#include "views/treemap/data_area.h"
#include "views/treemap/listing_source.h"
#include "views/treemap/tree_map_window.h"
#include "views/treemap/tree_printout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The listing's lines, with "|-" for ├─, "`-" for └─ and "| " for │ as scan_fixture's line().
std::vector<std::string> lines_of_listing(ListingSource& listing) {
    std::vector<std::string> lines;
    listing.read(0, listing.count(), [&](int64_t, const Directory& d) {
        lines.emplace_back(d.tree_line);
        return true;
    });
    return lines;
}

TEST(LargestFirst, TreeFileRowsFollowTheirRunsCumulativeSizes) {
    TempDir root;
    std::vector<FixtureRow> rows = example_drive();
    rows[4].own_size = 500000; // TEMP now outweighs SYSTEM
    const std::string file = install_tree_file(root, rows);
    const std::string before = bytes_of(file);

    ListingSource plain(std::make_unique<TreeFileDriveSource>('C', Measure::apparent, 6, -1));
    ListingSource sorted(std::make_unique<TreeFileDriveSource>('C', Measure::apparent, 6, -1));
    sorted.set_ordering(ListingOrdering::largest_first);
    EXPECT_EQ(plain.ordering(), ListingOrdering::file_system);
    EXPECT_EQ(sorted.ordering(), ListingOrdering::largest_first);
    // WINDOWS (1,000,000 + its SYSTEM and TEMP), DOS (45,678), BRIM (11,000); below WINDOWS,
    // TEMP (500,000) before SYSTEM (300,000).
    EXPECT_EQ(lines_of_listing(sorted),
              (std::vector<std::string>{"\\ (ROOT)", line("|-WINDOWS"), line("| |-TEMP"),
                                        line("| `-SYSTEM"), line("|-DOS"), line("`-BRIM")}));
    EXPECT_EQ(lines_of_listing(plain)[1], line("|-DOS"));
    EXPECT_EQ(sorted.shown_path(2), "C:\\WINDOWS\\TEMP");
    EXPECT_EQ(sorted.shown_path(4), "C:\\DOS");
    // Every other field is the directory's own.
    std::vector<int64_t> own;
    sorted.read(0, 6, [&](int64_t, const Directory& d) {
        own.push_back(d.own_size);
        return true;
    });
    EXPECT_EQ(own, (std::vector<int64_t>{1234, 1000000, 500000, 300000, 45678, 11000}));
    // The tree file is never written for it.
    EXPECT_EQ(bytes_of(file), before);
}

TEST(LargestFirst, EqualSizesKeepTheFileSystemsOrderAndAShortFileStillLists) {
    TempDir root;
    std::vector<FixtureRow> rows = example_drive();
    rows[1].own_size = 11000; // DOS as large as BRIM: DOS stays first
    install_tree_file(root, rows);
    // 3 more than the file has
    ListingSource sorted(std::make_unique<TreeFileDriveSource>('C', Measure::apparent, 9, -1));
    sorted.set_ordering(ListingOrdering::largest_first);
    std::vector<std::string> lines;
    const int code = sorted.read(0, 9, [&](int64_t, const Directory& d) {
        lines.emplace_back(d.tree_line);
        return true;
    });
    EXPECT_NE(code, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"\\ (ROOT)", line("|-WINDOWS"), line("| |-SYSTEM"),
                                               line("| `-TEMP"), line("|-DOS"), line("`-BRIM")}));
}

TEST(LargestFirst, AWholeReversedListingReadsAndPrintsInItsNewOrder) {
    // Sizes grow down the file: largest first turns the root's children round, so that no two
    // rows are neighbours in the file.
    TempDir root;
    install_tree_file(root, flat_drive(200));
    ListingSource sorted(std::make_unique<TreeFileDriveSource>('C', Measure::apparent, 200, -1));
    sorted.set_ordering(ListingOrdering::largest_first);
    std::vector<std::string> lines;
    ASSERT_EQ(sorted.read(0, 200,
                          [&](int64_t, const Directory& d) {
                              lines.emplace_back(d.tree_line);
                              return true;
                          }),
              0);
    ASSERT_EQ(lines.size(), 200u);
    EXPECT_EQ(lines[1], line("|-D000199"));
    EXPECT_EQ(lines[100], line("|-D000100"));
    EXPECT_EQ(lines[199], line("`-D000001"));
    // A find goes through the rows in their new order.
    EXPECT_EQ(sorted.rows_where([](const Directory& d) { return d.name().ends_with("0"); }),
              (std::vector<int64_t>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140,
                                    150, 160, 170, 180, 190}));

    TempDir out;
    const std::string pdf = out / "reversed.pdf";
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    MdiFrame frame("Brimview", MenuDescription{});
    frame.show_frame();
    auto* window = new TreeMapWindow(&frame, "Tree Map (C)", nullptr, 'C', ScanOptions{},
                                     Measure::apparent, ListingOrdering::largest_first);
    Printer printer;
    TreePrintout printout("BRIM Print", *window->data_area());
    ASSERT_TRUE(printer.print(&frame, printout));
    ASSERT_LT(printout.lines_per_page(), 199); // more than one page, each read in one piece
    std::vector<std::string> printed;
    for (const std::string& l : lines_of(pdf_text(pdf))) {
        const size_t at = l.find("D000");
        if (at != std::string::npos) {
            printed.push_back(l.substr(at, 7));
        }
    }
    std::vector<std::string> expected;
    for (int i = 199; i >= 1; --i) {
        char name[16];
        std::snprintf(name, sizeof name, "D%06d", i);
        expected.emplace_back(name);
    }
    EXPECT_EQ(printed, expected);
    delete window;
    unsetenv("BRIMVIEW_PRINT_TO");
}

class LargestFirstDatabase : public ::testing::Test {
  protected:
    void SetUp() override { setenv("BRIMVIEW_DB", (drive.root() + ".scans.sqlite").c_str(), 1); }
    void TearDown() override {
        unsetenv("BRIMVIEW_DB");
        unsetenv("BRIMVIEW_PRINT_TO");
    }
    ScanDrive drive;
};

TEST_F(LargestFirstDatabase, ScanRowsAreSortedBySubtreeBytesInTheMeasureAndPrintedSo) {
    drive.file("alpha/small", 2'000'000);
    drive.dir("beta/x");
    std::ofstream(drive / "beta/x/one", std::ios::binary) << std::string(1'000'000, 'x');
    drive.file("beta/y/two", 5'000'000); // sparse: next to nothing on the disk
    drive.dir("beta/z");
    scan_drive('C', test_scan_options());

    MdiFrame frame("Brimview", MenuDescription{});
    frame.show_frame();
    auto* window = new TreeMapWindow(&frame, "Tree Map (C)", nullptr, 'C', ScanOptions{},
                                     Measure::apparent, ListingOrdering::largest_first);
    ListingSource& listing = window->data_area()->listing();
    ASSERT_TRUE(listing.source().recorded_scan() != nullptr);
    std::vector<std::string> names;
    listing.read(0, listing.count(), [&](int64_t, const Directory& d) {
        names.emplace_back(d.tree_line);
        return true;
    });
    // beta (6 MB) before alpha (2 MB) before BRIM (the tree file alone); y before x before z.
    const std::vector<std::string> expected = {"\\ (ROOT)",   line("|-beta"), line("| |-y"),
                                               line("| |-x"), line("| `-z"),  line("|-alpha"),
                                               line("`-BRIM")};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(listing.shown_path(2), drive.root() + "/beta/y");
    // A selected row names its directory by its place in the scan, as the commands read it.
    window->data_area()->select(2);
    ASSERT_TRUE(window->selected_directory());
    EXPECT_EQ(window->selected_directory()->shown_path, drive.root() + "/beta/y");
    EXPECT_EQ(window->selected_directory()->index, listing.directory_at(2));
    EXPECT_NE(listing.directory_at(2), 2);
    EXPECT_EQ(window->selected_row(), 2);

    TempDir out;
    const std::string pdf = out / "sorted.pdf";
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    Printer printer;
    TreePrintout printout("BRIM Print", *window->data_area());
    ASSERT_TRUE(printer.print(&frame, printout));
    std::vector<std::string> printed;
    for (const std::string& l : lines_of(pdf_text(pdf, 1))) {
        for (const char* name : {"beta", "y", "x", "z", "alpha", "BRIM"}) {
            if (l.find(std::string(" ") + name + " ") != std::string::npos ||
                l.starts_with(std::string(name) + " ")) {
                printed.emplace_back(name);
                break;
            }
        }
    }
    EXPECT_EQ(printed, (std::vector<std::string>{"beta", "y", "x", "z", "alpha", "BRIM"}))
        << pdf_text(pdf, 1);
    delete window;

    // On the disk the sparse y weighs next to nothing: x, whose bytes are all written, comes
    // first below beta.
    std::string problem;
    ListingSource disk(open_recorded_scan('C', -1, Measure::disk, problem));
    disk.set_ordering(ListingOrdering::largest_first);
    std::vector<std::string> disk_lines;
    disk.read(0, disk.count(), [&](int64_t, const Directory& d) {
        disk_lines.emplace_back(d.tree_line);
        return true;
    });
    const auto beta = std::find(disk_lines.begin(), disk_lines.end(), line("|-beta"));
    ASSERT_NE(beta, disk_lines.end());
    ASSERT_LT(beta + 1, disk_lines.end());
    EXPECT_EQ(*(beta + 1), line("| |-x"));
}

} // namespace

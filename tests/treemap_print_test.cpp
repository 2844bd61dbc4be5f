// The tree printout printed to a PDF file through BRIMVIEW_PRINT_TO, read back with pdftotext.
#include "fixture_texts.h"
#include "pdf_reading.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/printer.h"
#include "scan/scan_options.h"
#include "scan/tree_file_drive_source.h"
#include "treemap_fixture.h"
#include "views/treemap/data_area.h"
#include "views/treemap/listing_source.h"
#include "views/treemap/tree_map_window.h"
#include "views/treemap/tree_printout.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// The names of the listing rows on a page, in the order they appear ("ROOT", "D000001", ...).
std::vector<std::string> row_names(const std::string& text) {
    // A line with neither mark adds nothing, so the heading and the captions drop out and the
    // number of names is the number of listing rows.
    std::vector<std::string> names;
    for (const std::string& line : lines_of(text)) {
        if (line.find("\\ (ROOT)") != std::string::npos) {
            names.push_back("ROOT");
        } else if (const size_t at = line.find("D0"); at != std::string::npos) {
            // Seven characters are the D and its six digits. Searching for "D0" finds the numbers
            // up to 99999.
            names.push_back(line.substr(at, 7));
        }
    }
    return names;
}

// Record 0 is the root, so the names start at 1: row_name_of(12) gives "D000012".
std::string row_name_of(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "D%06d", i);
    return name;
}

/// The listing of drive C's tree file, counted as holding count records.
std::unique_ptr<ListingSource> tree_file_listing(int64_t count) {
    // The count is handed over, not measured here, so a test can claim more records than the file
    // holds.
    return std::make_unique<ListingSource>(
        std::make_unique<TreeFileDriveSource>('C', Measure::apparent, count, -1));
}

/// The printer's lines per page, from a printout of a one-record tree.
int lines_per_page(Printer& printer, QWidget* parent) {
    // The figure is read only after a real print, so a tree file must already be installed. The
    // print also leaves a PDF behind, which callers remove before the print they test.
    TreePrintout probe("BRIM Print", tree_file_listing(1));
    EXPECT_TRUE(printer.print(parent, probe));
    return probe.lines_per_page();
}

struct PrintToPdf : ::testing::Test {
    TempDir root;
    // Built from root, so it must stay declared after it.
    std::string pdf = root / "out.pdf";
    MdiFrame* frame = nullptr;
    void SetUp() override {
        // Has to be set before anything prints, since it sends the printout to the file that the
        // tests read back.
        setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
        frame = new MdiFrame("Brimview", MenuDescription{});
        frame->show_frame();
    }
    void TearDown() override {
        // The frame goes while the temporary directory still exists, as the fixture's members are
        // destroyed only after TearDown. TearDown also runs after a failed ASSERT, so the variable
        // never leaks into the next test.
        delete frame;
        unsetenv("BRIMVIEW_PRINT_TO");
    }
};

} // namespace

TEST_F(PrintToPdf, ThreePagesWithHeadingAndCaptionsOnEachAndTheRestOnTheLast) {
    Printer printer;
    install_tree_file(root, flat_drive(1));
    const int lpp = lines_per_page(printer, frame);
    ASSERT_GT(lpp, 5);
    // Two full pages and seven rows on a third: at 50 lines per page, 107 records print as 50, 50
    // and 7.
    const int count = 2 * lpp + 7;
    install_tree_file(root, flat_drive(count));
    // Without this, the one-page file of the probe could be mistaken for the result of the print
    // below.
    std::remove(pdf.c_str());

    auto* window = new TreeMapWindow(frame, "Tree Map (C)", &printer, 'C', ScanOptions{});
    ASSERT_TRUE(frame->add_child(window));
    // Goes through the window's own command handling instead of calling the printer directly.
    window->commands().send_command(510);
    ASSERT_EQ(pdf_pages(pdf), 3);

    std::vector<std::string> all;
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const std::string text = pdf_text(pdf, page);
        const std::vector<std::string> lines = lines_of(text);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_NE(text.find("Brimview for Windows"), std::string::npos);
        // The captions share one line, in their order.
        bool captions = false;
        for (const std::string& line : lines) {
            // Each search starts where the previous caption was found, which enforces the order. A
            // missing caption gives npos, and a search from npos fails too, so one gap fails the
            // whole line.
            const size_t dir = line.find("Directory");
            const size_t size = line.find("Size", dir);
            const size_t cum = line.find("Cum. Size", size);
            const size_t files = line.find("Files", cum);
            const size_t subdirs = line.find("Subdirs", files);
            captions = captions || (dir != std::string::npos && size != std::string::npos &&
                                    cum != std::string::npos && files != std::string::npos &&
                                    subdirs != std::string::npos);
        }
        EXPECT_TRUE(captions);
        const std::vector<std::string> names = row_names(text);
        EXPECT_EQ(static_cast<int>(names.size()), page < 3 ? lpp : 7);
        all.insert(all.end(), names.begin(), names.end());
    }
    // Must hold before the loop below indexes all up to count - 1.
    ASSERT_EQ(static_cast<int>(all.size()), count);
    EXPECT_EQ(all[0], "ROOT");
    for (int i = 1; i < count; ++i) {
        ASSERT_EQ(all[static_cast<size_t>(i)], row_name_of(i));
    }
    // A printed row: name, own size with commas, no cumulative size, the file count, and no
    // subtree count for a directory without subdirectories.
    for (const std::string& line : lines_of(pdf_text(pdf, 1))) {
        if (line.find("D000012") != std::string::npos) {
            std::istringstream words(line);
            std::vector<std::string> tokens;
            // Splitting at white space makes blank columns vanish, so exactly three words also
            // prove that the cumulative size and the subtree count were left out.
            for (std::string w; words >> w;) {
                tokens.push_back(w);
            }
            EXPECT_EQ(tokens, (std::vector<std::string>{"D000012", "1,012", "12"}));
        }
    }
    window->close_window();
}

TEST_F(PrintToPdf, ExactMultipleOfLinesPerPageOffersOneMorePageThanItPrints) {
    Printer printer;
    install_tree_file(root, flat_drive(1));
    const int lpp = lines_per_page(printer, frame);
    install_tree_file(root, flat_drive(2 * lpp));
    std::remove(pdf.c_str());

    TreePrintout printout("BRIM Print", tree_file_listing(2 * lpp));
    ASSERT_TRUE(printer.print(frame, printout));
    // At 50 lines per page, 100 records fill two pages exactly: the printout offers 3 pages, but
    // the file gets 2 and no empty third.
    EXPECT_EQ(printout.page_count(), 3);
    EXPECT_EQ(pdf_pages(pdf), 2);
    const std::vector<std::string> names = row_names(pdf_text(pdf, 2));
    ASSERT_EQ(static_cast<int>(names.size()), lpp);
    // The root takes the first row, so the last of 2 * lpp rows is numbered one less: 100 rows end
    // with D000099.
    EXPECT_EQ(names.back(), row_name_of(2 * lpp - 1));
}

TEST_F(PrintToPdf, TreeFileShorterThanCountedPrintsWhatItHasAndEnds) {
    Printer printer;
    install_tree_file(root, flat_drive(1));
    const int lpp = lines_per_page(printer, frame);
    install_tree_file(root, flat_drive(5));
    std::remove(pdf.c_str());

    TreePrintout printout("BRIM Print",
                          tree_file_listing(2 * lpp + 7)); // counted before the file shrank
    // Running out of records early still counts as a successful print, ending after the page that
    // holds the five rows.
    ASSERT_TRUE(printer.print(frame, printout));
    EXPECT_EQ(pdf_pages(pdf), 1);
    EXPECT_EQ(row_names(pdf_text(pdf, 1)),
              (std::vector<std::string>{"ROOT", "D000001", "D000002", "D000003", "D000004"}));
}

TEST(TreePrintoutWithoutPrinter, PrintRequestDoesNothing) {
    TempDir root;
    install_tree_file(root, flat_drive(3));
    auto* frame = new MdiFrame("Brimview", MenuDescription{});
    frame->show_frame();
    // The null printer is the case under test.
    auto* window = new TreeMapWindow(frame, "Tree Map (C)", nullptr, 'C', ScanOptions{});
    ASSERT_TRUE(frame->add_child(window));
    // The command is reported as handled even though there is no printer to carry it out.
    EXPECT_TRUE(window->commands().send_command(510));
    delete frame;
}

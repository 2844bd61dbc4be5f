// The bar graph printout read back from the PDF: a page for every screenful of bars, each with
// its own scale, the page's first bar at full height.
#include "views/bar/bar_printout.h"

#include "pdf_reading.h"
#include "pie_tree_fixture.h"
#include "platform/gui/printer.h"
#include "scan/scan_options.h"
#include "view_test_app.h"
#include "views/bar/bar_window.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int dpi = 100;

TEST(BarPrintout, EveryScreenfulOfBarsHasAPageWithItsScale) {
    // The root and D1 to D99 of 10 to 990 bytes: the largest first, bar i of 990 − 10i bytes.
    FixtureDrive drive;
    std::vector<FixtureDir> dirs = {{"C:\\", 5}};
    for (int i = 1; i < 100; ++i) {
        dirs.push_back({"C:\\D" + std::to_string(i), 10 * i});
    }
    drive.write(dirs);
    const std::string pdf = drive.dir() / "bars.pdf";
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    ViewTestApp app;
    Printer printer;
    auto* w = new BarWindow(app.frame, "Drive C All Directories", &printer, 'C', ScanOptions{});
    ASSERT_TRUE(app.frame->add_child(w));
    settle();
    EXPECT_TRUE(w->commands().send_command(510));
    settle();
    unsetenv("BRIMVIEW_PRINT_TO");

    // 3 device units to a pixel: bars 60 units (20 pixels) apart, so a page holds as many bars
    // as 20-pixel steps fit across its printable area.
    const QRect printable = pdf_printable_area(dpi);
    const int per_page = printable.width() / 20;
    const int pages = (100 + per_page - 1) / per_page;
    ASSERT_GE(pages, 2);
    ASSERT_EQ(pdf_pages(pdf), pages) << pdf_info(pdf);
    EXPECT_NE(pdf_info(pdf).find("BRIM Bar Print"), std::string::npos);
    for (int page = 1; page <= pages; ++page) {
        const int first = (page - 1) * per_page;
        const std::string text = pdf_text(pdf, page);
        EXPECT_NE(text.find("Brimview for Windows - all directories, page " + std::to_string(page)),
                  std::string::npos)
            << text;
        const std::string scale = "Scale " + std::to_string(first == 99 ? 5 : 990 - 10 * first);
        EXPECT_NE(text.find(scale), std::string::npos) << scale << " in\n" << text;

        // The page's first bar at full height (150 pixels), in chart colour first mod 16 (a
        // white bar is only outlined: its neighbour is measured then); bars end on the page.
        const QImage image = pdf_page_image(pdf, page, dpi);
        ASSERT_FALSE(image.isNull());
        const int bar = first % 16 == 1 ? 1 : 0;
        const int x = printable.left() + 20 * bar + 9;
        const QRgb fill = image.pixel(x, printable.top() + 80);
        int height = 0;
        for (int y = 0; y < image.height(); ++y) {
            height += image.pixel(x, y) == fill ? 1 : 0;
        }
        const int want = 150 * (990 - 10 * (first + bar)) / (990 - 10 * first);
        EXPECT_NEAR(height, want, 3) << "page " << page;
        int beyond = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = printable.right() + 2; x < image.width(); ++x) {
                beyond += qGray(image.pixel(x, y)) < 250 ? 1 : 0;
            }
        }
        EXPECT_EQ(beyond, 0) << "page " << page;
    }
    w->close_window();
    settle();
}

} // namespace

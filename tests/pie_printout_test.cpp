// The pie printout read back from the PDF: a pie printed from a maximized window is made
// smaller to fit the page, its legend below it, and keeps its round shape.
#include "pdf_reading.h"
#include "pie_tree_fixture.h"
#include "platform/gui/device_context.h"
#include "platform/gui/printer.h"
#include "scan/scan_options.h"
#include "view_test_app.h"
#include "views/pie/pie_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int dpi = 100;

bool is_ink(QRgb p) {
    return qRed(p) < 250 || qGreen(p) < 250 || qBlue(p) < 250;
}

// The colour of row 0's slice (and of its colour box in the legend).
bool is_row0_blue(QRgb p) {
    return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) > 200;
}

double word_top(const std::vector<PdfWord>& words, const std::string& text) {
    for (const PdfWord& w : words) {
        if (w.text == text) {
            return w.y_min;
        }
    }
    ADD_FAILURE() << text << " not printed";
    return 0;
}

// Prints a pie of the fixture drive from a window of the given size and returns the PDF.
std::string print_pie(const FixtureDrive& drive, QSize size) {
    const std::string pdf = drive.dir() / "pie.pdf";
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    {
        ViewTestApp app(size + QSize(100, 100));
        Printer printer;
        auto* w = new PieWindow(app.frame, "Drive C Largest 16 Directories", &printer, 'C',
                                ScanOptions{}, Weighing::own_size);
        w->set_initial_size(size.width(), size.height());
        EXPECT_TRUE(app.frame->add_child(w));
        settle();
        EXPECT_TRUE(w->commands().send_command(510));
        settle();
        w->close_window();
        settle();
    }
    unsetenv("BRIMVIEW_PRINT_TO");
    return pdf;
}

TEST(PiePrintout, AMaximizedWindowPrintsInsideThePageWithItsLegendBelowThePie) {
    FixtureDrive drive;
    drive.write({{"C:\\", 2000},
                 {"C:\\DOS", 150000},
                 {"C:\\WINDOWS", 50000},
                 {"C:\\WINDOWS\\SYSTEM", 1234567},
                 {"C:\\BRIM", 4000}});
    const std::string pdf = print_pie(drive, QSize(1920, 1080));
    ASSERT_EQ(pdf_pages(pdf), 1);
    const std::string text = pdf_text(pdf);
    for (const char* want :
         {"Brimview for Windows", "WINDOWS\\SYSTEM", "85.70 %", "1,234,567", "DOS", "10.41 %",
          "150,000", "(ROOT)", "Total Bytes Used", "100.00 %", "1,440,567"}) {
        EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
    }

    const QImage page = pdf_page_image(pdf, 1, dpi);
    ASSERT_FALSE(page.isNull());
    const QRect printable = pdf_printable_area(dpi);
    QRect ink;
    QRect pie;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            if (is_ink(p)) {
                ink |= QRect(x, y, 1, 1);
            }
            // Right of the legend's colour boxes, row 0's colour is its slice.
            if (is_row0_blue(p) && x > printable.left() + 30) {
                pie |= QRect(x, y, 1, 1);
            }
        }
    }
    EXPECT_TRUE(printable.adjusted(-1, -1, 1, 1).contains(ink))
        << "ink " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height()
        << " outside the printable area " << printable.x() << "," << printable.y() << " "
        << printable.width() << "x" << printable.height();

    // The first legend row starts below the whole pie; the pie is round and fills most of the
    // page's width.
    const std::vector<PdfWord> words = pdf_words(pdf, 1);
    const double legend_top = word_top(words, "WINDOWS\\SYSTEM") * dpi / 72.0;
    EXPECT_LT(pie.bottom(), legend_top);
    EXPECT_GT(pie.height(), printable.width() / 2);
    EXPECT_NEAR(pie.width(), pie.height(), pie.height() / 20);
    const double total_top = word_top(words, "Total") * dpi / 72.0;
    EXPECT_LT(total_top, printable.bottom());
}

TEST(PiePrintout, EveryPageHoldsThePieWithItsLegendBelowIt) {
    FixtureDrive drive;
    drive.write({{"C:\\", 2000}, {"C:\\DOS", 150000}, {"C:\\WINDOWS\\SYSTEM", 1234567}});
    ViewTestApp app(QSize(2000, 1200));
    auto* w = new PieWindow(app.frame, "Drive C Largest 16 Directories", nullptr, 'C',
                            ScanOptions{}, Weighing::own_size);
    w->set_initial_size(1920, 1080);
    ASSERT_TRUE(app.frame->add_child(w));
    settle();
    // Printable areas at 300 dots per inch: A4 upright and across, and a postcard.
    for (Size page : {Size{2394, 3423}, Size{3423, 2394}, Size{2000, 1600}}) {
        // The page drawn on a larger sheet, so that ink beyond the page shows.
        QImage sheet(page.cx + 200, page.cy + 200, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        {
            DeviceContext dc(sheet);
            dc.set_viewport_org(100, 100);
            w->draw_printed(dc, 30, 50, page);
        }
        QRect ink;
        int pie_bottom = -1;
        int legend_top = sheet.height();
        for (int y = 0; y < sheet.height(); ++y) {
            for (int x = 0; x < sheet.width(); ++x) {
                const QRgb p = sheet.pixel(x, y);
                if (is_ink(p)) {
                    ink |= QRect(x, y, 1, 1);
                }
                // Row 0's colour box lies left of x = 50 on the page, its slice right of it.
                if (is_row0_blue(p)) {
                    if (x >= 100 + 50) {
                        pie_bottom = std::max(pie_bottom, y);
                    } else {
                        legend_top = std::min(legend_top, y);
                    }
                }
            }
        }
        const std::string what = std::to_string(page.cx) + "x" + std::to_string(page.cy);
        EXPECT_TRUE(QRect(100, 100, page.cx, page.cy).contains(ink)) << what;
        EXPECT_GT(pie_bottom, 0) << what;
        EXPECT_LT(pie_bottom, legend_top) << what;
    }
    w->close_window();
    settle();
}

} // namespace

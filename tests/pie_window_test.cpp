// The pie chart window on the offscreen platform: construction from the tree
// file (or a scan when there is none), the printable view count, the scroll
// ranges of the size handling, the client size kept from set-up, and printing
// to a PDF that is read back, after which the screen shows the same picture.
#include "views/pie/pie_window.h"

#include "pdf_reading.h"
#include "pie_tree_fixture.h"
#include "platform/gui/device_context.h"
#include "platform/gui/printer.h"
#include "platform/gui/scroller.h"
#include "scan/scan_options.h"
#include "shell/shared_state.h"
#include "treefile/shared_tree_file.h"
#include "view_test_app.h"
#include "views/pie/pie_drawing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Checks the pie chart window against a fixed six-record tree file, so that row order, totals,
// pixels and printed text can be compared with known values. A test sets up the fixture drive
// first, because the window reads drive C while it is constructed, then the application whose
// frame holds the window, then the window itself. Geometry, pictures and counters are read after
// settle() has let pending events run. The tests end with close_window() and another settle(), so
// the deferred deletion happens while the application still exists.
std::vector<FixtureDir> sample_drive() {
    return {{"C:\\", 2000},           {"C:\\DOS", 150000},
            {"C:\\WINDOWS", 50000},   {"C:\\WINDOWS\\SYSTEM", 1234567},
            {"C:\\WINDOWS\\TEMP", 0}, {"C:\\BRIM", 4000}};
}

// Adds the window to the frame and settles, so layout and first paints are done before a caller
// reads sizes. The caller closes the window; a failed add is reported but does not stop the test.
PieWindow* open_pie(ViewTestApp& app, bool cumulative, Printer* printer = nullptr,
                    const ScanOptions& scan_options = ScanOptions{}) {
    auto* w = new PieWindow(app.frame, "Drive C Largest 16 Directories", printer, 'C', scan_options,
                            cumulative ? Weighing::cumulative : Weighing::own_size);
    EXPECT_TRUE(app.frame->add_child(w));
    settle();
    return w;
}

TEST(PieWindow, BuildsItsSelectionAndCountsAsPrintable) {
    FixtureDrive drive;
    drive.write(sample_drive());
    ViewTestApp app;
    // The count is shared by all windows, so the test compares against its value before opening
    // instead of assuming zero.
    const int before = printable_view_count();
    PieWindow* w = open_pie(app, false);

    EXPECT_EQ(w->objectName().toStdString(), "BRVPIEWIN");
    EXPECT_EQ(w->icon(), 1103);
    EXPECT_EQ(w->initial_size().width(), 360);
    EXPECT_EQ(w->initial_size().height(), 330);
    EXPECT_EQ(w->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(w->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(w->scroller()->x_unit(), 8);
    EXPECT_EQ(w->scroller()->y_unit(), 15);

    // Rows run from the largest size down, 1,234,567 before 150,000, and their names drop the
    // leading "C:\\".
    EXPECT_EQ(w->rows().names[0], "WINDOWS\\SYSTEM");
    EXPECT_EQ(w->rows().names[1], "DOS");
    EXPECT_EQ(w->rows().byte_counts[0], 1234567);
    EXPECT_EQ(printable_view_count(), before + 1);
    EXPECT_EQ(app.print_state_updates, 1);
    // The window must not keep the shared tree file open once its rows are read.
    EXPECT_FALSE(shared_tree_file().is_open());

    // Nothing has resized the window since set-up, so the size it kept must still equal the live
    // client area.
    const Rect client = w->client_rect();
    EXPECT_EQ(w->screen_geometry().client_width, client.right);
    EXPECT_EQ(w->screen_geometry().client_height, client.bottom);
    // The picture itself is not used; taking it makes the window paint before the total is read.
    client_picture(w);
    EXPECT_EQ(w->total_bytes(), 2000 + 150000 + 50000 + 1234567 + 4000);

    w->close_window();
    settle();
    // The window may already be deleted here, so only the global count and the application's
    // counter are read, not w.
    EXPECT_EQ(printable_view_count(), before);
    EXPECT_EQ(app.print_state_updates, 2);
}

TEST(PieWindow, CumulativeWindowWeighsTopLevelDirectories) {
    FixtureDrive drive;
    drive.write(sample_drive());
    ViewTestApp app;
    PieWindow* w = open_pie(app, true);
    EXPECT_EQ(w->rows().names[0], "WINDOWS");
    // WINDOWS gathers its own 50,000 bytes, SYSTEM's 1,234,567 and TEMP's 0, which makes 1,284,567
    // and puts it ahead of DOS with 150,000.
    EXPECT_EQ(w->rows().byte_counts[0], 50000 + 1234567);
    w->close_window();
    settle();
}

TEST(PieWindow, ADriveWithoutATreeFileIsScannedFirst) {
    FixtureDrive drive;
    // No tree file is written in this test, so the rows can only come from a scan of the real
    // files in the temporary directory.
    drive.dir().make_file("DATA/big.bin", 300000);
    int scans = 0;
    ScanOptions counting;
    // The hook captures the counter by reference; a value of exactly 1 shows that opening the
    // window scans once and not again.
    counting.before_scan = [&] { ++scans; };
    ViewTestApp app;
    PieWindow* w = open_pie(app, false, nullptr, counting);
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(w->rows().names[0], "DATA");
    EXPECT_EQ(w->rows().byte_counts[0], 300000);
    w->close_window();
    settle();
}

// The size handler as the framework calls it, with the new client size.
class SizedPieWindow : public PieWindow {
  public:
    using PieWindow::on_size;
    using PieWindow::PieWindow;
};

TEST(PieWindow, SizeHandlingSetsTheScrollRanges) {
    FixtureDrive drive;
    drive.write(sample_drive());
    ViewTestApp app;
    auto* w = new SizedPieWindow(app.frame, "Drive C Largest 16 Directories", nullptr, 'C',
                                 ScanOptions{}, Weighing::own_size);
    ASSERT_TRUE(app.frame->add_child(w));
    settle();
    const PieGeometry kept = w->screen_geometry();
    struct Case {
        int w, h;
        long x_range, y_range;
    };
    // 90 - w div 8 (never below 0); 20 - h div 15, but 10 when that is negative.
    for (Case c : {Case{352, 300, 46, 0}, Case{728, 315, 0, 10}, Case{727, 314, 0, 0},
                   Case{100, 100, 78, 14}, Case{400, 299, 40, 1}, Case{0, 0, 90, 20}}) {
        // The cases sit on both sides of the limits: width 727 gives 90 - 90 = 0 and 728 gives -1,
        // raised to 0; height 314 gives 20 - 20 = 0, while 315 gives -1 and so jumps to 10.
        w->on_size(c.w, c.h);
        EXPECT_EQ(w->scroller()->x_range(), c.x_range) << c.w << " x " << c.h;
        EXPECT_EQ(w->scroller()->y_range(), c.y_range) << c.w << " x " << c.h;
    }
    // Through the framework: a large window can scroll 10 units down only.
    w->resize_client(800, 600);
    settle();
    // 800 div 8 is 100, so 90 - 100 is raised to 0; 600 div 15 is 40, so 20 - 40 is negative and
    // becomes 10.
    EXPECT_EQ(w->scroller()->x_range(), 0);
    EXPECT_EQ(w->scroller()->y_range(), 10);
    // Enlarging the window does not enlarge the pie.
    EXPECT_EQ(w->screen_geometry(), kept);
    w->close_window();
    settle();
}

TEST(PieWindow, ASmallWindowKeepsTheSmallDrawingWhenEnlarged) {
    FixtureDrive drive;
    drive.write(sample_drive());
    ViewTestApp app;
    auto* w = new PieWindow(app.frame, "Drive C Largest 16 Directories", nullptr, 'C',
                            ScanOptions{}, Weighing::own_size);
    // The size has to be set before add_child, since the window keeps the client size it finds at
    // set-up and draws with it from then on.
    w->set_initial_size(170, 150);
    ASSERT_TRUE(app.frame->add_child(w));
    settle();
    const PieGeometry small = w->screen_geometry();
    EXPECT_LT(small.client_width, 180);
    w->resize_client(700, 500);
    // The expected picture is drawn from the origin, so a leftover scroll offset would shift the
    // window's picture against it.
    w->scroller()->scroll_to(0, 0);
    const QImage shown = client_picture(w);

    QImage expected(shown.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        // The inner block ends the context, and with it the painting, before the image is
        // compared.
        DeviceContext dc(expected);
        draw_pie(dc, w->rows(), small);
    }
    EXPECT_EQ(shown, expected);
    w->close_window();
    settle();
}

TEST(PieWindow, PrintsOnePageAndPaintsTheScreenAsBefore) {
    FixtureDrive drive;
    drive.write(sample_drive());
    const std::string pdf = drive.dir() / "pie.pdf";
    // Redirects the print job to a file in the temporary directory, and must be set before the
    // print command is sent.
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    ViewTestApp app;
    Printer printer;
    PieWindow* w = open_pie(app, false, &printer);
    const QImage before = client_picture(w);
    const PieGeometry geometry = w->screen_geometry();

    EXPECT_TRUE(w->commands().send_command(510));
    settle();
    // Cleared before the assertion below, which can leave the test early and would otherwise pass
    // the setting on to later tests.
    unsetenv("BRIMVIEW_PRINT_TO");
    ASSERT_TRUE(std::filesystem::exists(pdf));

    EXPECT_EQ(w->screen_geometry(), geometry);
    // Asks for a fresh paint, so the comparison covers drawing after the print job and not pixels
    // left from before it.
    w->viewport()->update();
    EXPECT_EQ(client_picture(w), before);

    const std::string info = pdf_info(pdf);
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("BRIM Pie Print"), std::string::npos) << info;
    // The percentages are shares of the 1,440,567 total: 1,234,567 gives 85.70, 150,000 gives
    // 10.41 and the root's 2,000 gives 0.14, padded with a space.
    const std::string text = pdf_text(pdf);
    for (const char* want :
         {"Brimview for Windows", "WINDOWS\\SYSTEM", "85.70 %", "1,234,567", "DOS", "10.41 %",
          "150,000", "(ROOT)", " 0.14 %", "2,000", "Total Bytes Used", "100.00 %", "1,440,567"}) {
        EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
    }
    // The empty row TEMP (0 bytes) is not printed.
    EXPECT_EQ(text.find("TEMP"), std::string::npos);
    w->close_window();
    settle();
}

TEST(PieWindow, PrinterFontsScaleThePage) {
    FixtureDrive drive;
    drive.write(sample_drive());
    ViewTestApp app;
    PieWindow* w = open_pie(app, false);
    const PieGeometry screen = w->screen_geometry();
    struct Case {
        int char_width, line_height;
        PieGeometry page;
    };
    // Client width times char width div 15, height times line height div 10,
    // scale factor char width div 6; below 6 units the screen layout is kept
    // rather than a scale factor of 0 that piles every row on the left edge.
    // What the printable area of an A4 sheet holds at 300 dots per inch: the page fits on it.
    const Size a4_printable{2394, 3423};
    for (Case c :
         {Case{30, 50, {screen.client_width * 2, screen.client_height * 5, 5}},
          Case{8, 12, {0, screen.client_height, 1}}, Case{5, 12, {0, screen.client_height, 1}}}) {
        QImage printed(2000, 2600, QImage::Format_RGB32);
        QImage expected(2000, 2600, QImage::Format_RGB32);
        printed.fill(Qt::white);
        expected.fill(Qt::white);
        {
            DeviceContext dc(printed);
            w->draw_printed(dc, c.char_width, c.line_height, a4_printable);
            DeviceContext want(expected);
            draw_pie(want, w->rows(), c.page);
        }
        EXPECT_EQ(printed, expected) << "character width " << c.char_width;
        EXPECT_EQ(w->screen_geometry(), screen);
    }
    w->close_window();
    settle();
}

TEST(PieWindow, WithoutAPrinterThePrintRequestDoesNothing) {
    FixtureDrive drive;
    drive.write(sample_drive());
    ViewTestApp app;
    PieWindow* w = open_pie(app, false, nullptr);
    const QImage before = client_picture(w);
    // The command still counts as handled when the printer is null; only its effect is missing, as
    // the unchanged picture shows.
    EXPECT_TRUE(w->commands().send_command(510));
    EXPECT_EQ(client_picture(w), before);
    w->close_window();
    settle();
}

} // namespace

// The gauge printout: the page's geometry for printer fonts of several widths, drawn on an
// image, and a real print to a PDF file read back as text.
#include "views/gauge/gauge_printout.h"

#include "charts/gauge_table.h"
#include "gauge_drives.h"
#include "gauge_pixels.h"
#include "pdf_reading.h"
#include "platform/gui/application.h"
#include "platform/gui/device_context.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/printer.h"
#include "shell/shared_state.h"
#include "temp_dir.h"
#include "view_test_app.h"
#include "views/gauge/gauge_window.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

class GaugePrintoutTest : public ::testing::Test {
  protected:
    GaugePrintoutTest() { shared_state() = SharedState{}; }

    ViewTestApp app_;
    MdiFrame* frame_ = app_.frame;
};

// Selects a monospaced font whose average character width is exactly width.
bool select_font_of_width(DeviceContext& dc, int width) {
    for (int height = 4; height < 200; ++height) {
        LogFont lf;
        lf.height = -height;
        lf.face_name = "Courier New";
        dc.select_object(Font::from_logfont(lf));
        if (dc.get_text_metrics().tmAveCharWidth == width) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST_F(GaugePrintoutTest, PageGeometryFollowsThePrinterFontWidth) {
    GaugeDrives drives;
    drives.set_first(3, 20'000'000'000, 50);
    auto* window = new GaugeWindow(frame_, "Free Space by Drive", nullptr);

    struct Case {
        int character_width;
        int s;         // scale factor: character width div 6
        int first_row; // y of the first row
        int row_step;
    };
    for (const Case c : {Case{30, 5, 120, 750}, Case{12, 2, 60, 300}, Case{8, 1, 20, 150}}) {
        SCOPED_TRACE(testing::Message() << "character width " << c.character_width);
        QImage page(2000, 1700, QImage::Format_RGB32);
        page.fill(backdrop | 0xFF000000);
        {
            DeviceContext dc(page);
            ASSERT_TRUE(select_font_of_width(dc, c.character_width));
            GaugePrintout printout("BRIM Gauge Print", gauge_table());
            printout.set_print_params(&dc, Size{2000, 1700});
            EXPECT_EQ(printout.character_width(), c.character_width);
            int min_page = 0, max_page = 0, from_page = 0, to_page = 0;
            EXPECT_TRUE(printout.get_dialog_info(min_page, max_page, from_page, to_page));
            EXPECT_EQ(max_page, 1);
            printout.print_page(1);
            EXPECT_FALSE(printout.has_next_page(1));
        }
        keep(page, "printed_" + std::to_string(c.character_width));
        EXPECT_EQ(window->scale_factor(), 1);

        EXPECT_TRUE(cell_starts_at(page, 28 * c.character_width, 0, white)); // the heading
        const int s = c.s;
        const int y1 = c.first_row;
        const int y2 = c.first_row + c.row_step;
        for (const auto& [x0, y] :
             {std::pair{40 * s, y1}, std::pair{240 * s, y1}, std::pair{40 * s, y2}}) {
            SCOPED_TRACE(testing::Message() << "gauge at " << x0 << ", " << y);
            EXPECT_EQ(at(page, x0 - 5 * s, y), black);
            EXPECT_EQ(at(page, x0 - 5 * s - 1, y), backdrop);
            EXPECT_EQ(at(page, x0 - 5 * s, y - 1), backdrop);
            EXPECT_EQ(at(page, x0 + 155 * s - 1, y + 100 * s - 1), black);
            EXPECT_TRUE(cell_starts_at(page, x0 + 50 * s, y + 105 * s, label_grey));
            // The free text: 18 pixels above the frame on the screen's scale, 10 × s above it
            // (on the right, the heading may lie under the first row's).
            if (x0 == 240 * s && y == y1) {
                continue;
            }
            if (s == 1) {
                EXPECT_TRUE(cell_starts_at(page, x0 + 45, y - 18, white));
            } else {
                EXPECT_TRUE(cell_starts_at(page, x0 + 45 * s, y - 10 * s, white));
            }
        }
        EXPECT_EQ(at(page, 240 * s - 5 * s, y2), backdrop); // three gauges only
    }
    delete window;
}

TEST_F(GaugePrintoutTest, PrintsOnePageToThePdfFile) {
    TempDir dir;
    const std::string pdf = dir / "gauges.pdf";
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    GaugeDrives drives;
    drives.set('C', 10'000'000'000, 20'000'000'000);
    drives.set('D', 4'000'000, 16'000'000);
    drives.set('E', 1'000'000'000, 1'000'000'000);
    Printer printer;
    auto* window = new GaugeWindow(frame_, "Free Space by Drive", &printer);
    ASSERT_TRUE(frame_->add_child(window));
    settle();
    drives.remove('D'); // gone after construction: its figures read 0M

    window->commands().send_command(510);
    settle();
    unsetenv("BRIMVIEW_PRINT_TO");
    ASSERT_TRUE(QFile::exists(QString::fromStdString(pdf)));
    EXPECT_EQ(pdf_pages(pdf), 1);
    EXPECT_EQ(window->scale_factor(), 1);
    EXPECT_TRUE(window->isEnabled());

    std::map<std::string, std::vector<PdfWord>> words;
    for (const PdfWord& w : pdf_words(pdf)) {
        words[w.text].push_back(w);
    }
    for (const char* text : {"Brimview", "Windows", "50.0%", "25.0%", "100.0%", "(10000M", "(0M",
                             "(1000M", "20000M", "0M", "1000M"}) {
        EXPECT_EQ(words[text].size(), 1u) << text;
    }
    EXPECT_EQ(words["Drive"].size(), 3u);
    EXPECT_EQ(words["free)"].size(), 3u);
    EXPECT_EQ(words["E"].size(), 4u); // E's label, and the empty end of each dial
    EXPECT_EQ(words["F"].size(), 3u);

    // At 300 dots per inch and scale 5, the right-hand gauge stands 1000 dots (240 points)
    // right of the left-hand one, the second row 750 dots (180 points) below the first, and
    // the heading at 840 dots.
    ASSERT_EQ(words["Drive"].size(), 3u);
    ASSERT_EQ(words["Brimview"].size(), 1u);
    std::vector<PdfWord> labels = words["Drive"];
    std::sort(labels.begin(), labels.end(), [](const PdfWord& a, const PdfWord& b) {
        return std::pair(std::lround(a.y_min), a.x_min) < std::pair(std::lround(b.y_min), b.x_min);
    });
    const PdfWord& c = labels[0];
    const PdfWord& d = labels[1];
    const PdfWord& e = labels[2];
    EXPECT_NEAR(d.x_min - c.x_min, 240.0, 0.5);
    EXPECT_NEAR(d.y_min - c.y_min, 0.0, 0.5);
    EXPECT_NEAR(e.x_min - c.x_min, 0.0, 0.5);
    EXPECT_NEAR(e.y_min - c.y_min, 180.0, 0.5);
    EXPECT_NEAR(c.x_min - words["Brimview"][0].x_min, (450 - 840) * 72.0 / 300.0, 0.5);
}

TEST_F(GaugePrintoutTest, WithoutAPrinterThePrintRequestDoesNothing) {
    GaugeDrives drives;
    drives.set('C', 1, 2);
    auto* window = new GaugeWindow(frame_, "Free Space by Drive", nullptr);
    ASSERT_TRUE(frame_->add_child(window));
    window->commands().send_command(510);
    EXPECT_EQ(window->scale_factor(), 1);
}

// The tree map window on the offscreen platform: the heading's captions, their shift with the
// horizontal scroll position, paints of parts of the data area, damaged tree files, the
// printable view count and two windows on one drive.
#include "gui_test_support.h"
#include "paintable_data_area.h"
#include "platform/gui/device_context.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/scroller.h"
#include "scan/scan_options.h"
#include "shell/shared_state.h"
#include "treemap_fixture.h"
#include "views/common/shown_size_units.h"
#include "views/treemap/data_area.h"
#include "views/treemap/heading_area.h"
#include "views/treemap/tree_map_window.h"
#include "views/treemap/tree_row.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

/// Paints the band of logical y from top to bottom (outside) of the listing, x 0 to width, as
/// the window would with that band as its update rectangle.
QImage paint_band(PaintableDataArea& area, int width, int top, int bottom) {
    // Only the band itself is allocated, so row 0 of the image is logical y = top. A new QImage
    // has undefined pixels, hence the fill before painting.
    QImage image(width, bottom - top, QImage::Format_RGB32);
    image.fill(Qt::white);
    DeviceContext dc(image);
    // Moves the origin up by top: for a band from 30 to 45, logical y 30 lands on image row 0 and
    // 44 on row 14.
    dc.set_viewport_org(0, -top);
    area.paint(dc, Rect{0, top, width, bottom});
    return image;
}

// Owns the frame for one test. Declare it after the TempDir, so that it is destroyed first and the
// windows are gone before their tree file is.
struct Frame {
    MdiFrame* frame;
    Frame() : frame(new MdiFrame("Brimview", MenuDescription{})) {
        frame->resize(900, 700);
        frame->show_frame();
    }
    ~Frame() { delete frame; }
};

TreeMapWindow* open_tree_map(MdiFrame* frame) {
    auto* window = new TreeMapWindow(frame, "Tree Map (C)", nullptr, 'C', ScanOptions{});
    // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT.
    EXPECT_TRUE(frame->add_child(window));
    settle();
    return window;
}

// The blanks after Subdirs belong to the caption and bring it to the 126 characters checked below.
const std::string caption_line = "Drive C Directory                 Directory Size        Cum. Size"
                                 "         Files     Subdirs"
                                 "                                   ";

} // namespace

TEST(TreeMapHeading, CaptionToTheLetter) {
    EXPECT_EQ(heading_caption('C'), caption_line);
    EXPECT_EQ(heading_caption('C').size(), 126u);
}

TEST(TreeMapWindow, ChildrenFillTheClientAreaAndPrintableCountFollowsTheDataArea) {
    TempDir root;
    install_tree_file(root, example_drive());
    Frame f;
    // The count is shared by all windows of the process, so the test compares with its value
    // before opening and not with a fixed number.
    const int before = printable_view_count();
    TreeMapWindow* window = open_tree_map(f.frame);
    EXPECT_EQ(window->objectName().toStdString(), "BRVTREEMAP");
    EXPECT_EQ(printable_view_count(), before + 1);
    const Rect client = window->client_rect();
    EXPECT_EQ(window_rect(window->heading_area()), (Rect{0, 0, client.right, 20}));
    // The data area starts where the 20 pixels of the heading end and takes the rest of the client
    // area, with no gap or overlap.
    EXPECT_EQ(window_rect(window->data_area()), (Rect{0, 20, client.right, client.bottom}));
    EXPECT_EQ(window->data_area()->count(), 6);
    // Vertical scrolling goes by records, one unit for each of the six.
    EXPECT_EQ(window->data_area()->scroller()->y_range(), 6);
    window->close_window();
    settle();
    EXPECT_EQ(printable_view_count(), before);
}

TEST(TreeMapWindow, ScrollingRightMovesTheCaptionsWithTheRows) {
    TempDir root;
    install_tree_file(root, example_drive());
    Frame f;
    TreeMapWindow* window = open_tree_map(f.frame);
    window->resize_client(400, 240); // narrower than the listing: 70 − 400 div 8 = 20 columns
    settle();
    DataArea* data = window->data_area();
    HeadingArea* heading = window->heading_area();
    // Computed from the data area's actual width, which need not be exactly the 400 asked for. The
    // division drops a partly visible column.
    ASSERT_EQ(data->scroller()->x_range(), 70 - data->client_rect().right / 8);

    const QImage heading_at_0 = heading->grab().toImage();
    const QImage data_at_0 = data->viewport()->grab().toImage();

    // The heading at position 0: the caption white on grey at (1, 1), nothing else.
    QImage expected(heading_at_0.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        DeviceContext dc(expected);
        dc.set_text_color(rgb(255, 255, 255));
        dc.set_bk_color(rgb(120, 120, 120));
        dc.text_out(1, 1, caption_line);
    }
    // QImage compares the format as well as the pixels, so the grab is converted to that of the
    // expected image first.
    EXPECT_EQ(heading_at_0.convertToFormat(QImage::Format_RGB32), expected);

    data->scroller()->scroll_to(3, 0);
    settle();
    const QImage heading_at_3 = heading->grab().toImage();
    const QImage data_at_3 = data->viewport()->grab().toImage();
    // Both moved left by 3 units of 8 pixels.
    const int shift = 24;
    // Pixel x of the scrolled image must equal pixel x + 24 of the first one. The last 24 columns
    // are newly exposed and have no counterpart, so both copies leave them out.
    EXPECT_EQ(heading_at_3.copy(0, 0, heading_at_3.width() - shift, heading_at_3.height()),
              heading_at_0.copy(shift, 0, heading_at_0.width() - shift, heading_at_0.height()));
    EXPECT_EQ(data_at_3.copy(0, 0, data_at_3.width() - shift, data_at_3.height()),
              data_at_0.copy(shift, 0, data_at_0.width() - shift, data_at_0.height()));
    window->close_window();
    settle();
}

TEST(TreeMapDataArea, PaintOfAnyBandMatchesThePaintOfEveryRow) {
    TempDir root;
    install_tree_file(root, flat_drive(40));
    PaintableDataArea area;
    const int width = 560;
    // Record k starts at y = 15(k + 1), so the 40 rows end at 615. The height of 630 also covers
    // the strip above the first row and 15 pixels below the last.
    const int height = 15 * 42;
    const QImage whole = paint_band(area, width, 0, height);

    // Bands one pixel high and bands of random heights, each pasted where it belongs.
    std::mt19937 random(5);
    // The fixed seed gives the same random bands on every run. One-pixel bands catch text that
    // hangs over into the next row and would be lost if only the record starting there were drawn.
    for (bool thin : {true, false}) {
        QImage pieced(width, height, QImage::Format_RGB32);
        // Black shows up against the white background wherever the bands fail to cover a pixel.
        pieced.fill(Qt::black);
        for (int top = 0; top < height;) {
            // Heights run from 1 to 40, and the last band is clipped at 630. Since bottom is above
            // top each time, the loop always ends.
            const int bottom =
                std::min(height, top + (thin ? 1 : static_cast<int>(random() % 40 + 1)));
            const QImage band = paint_band(area, width, top, bottom);
            for (int y = top; y < bottom; ++y) {
                for (int x = 0; x < width; ++x) {
                    pieced.setPixel(x, y, band.pixel(x, y - top));
                }
            }
            top = bottom;
        }
        EXPECT_EQ(pieced, whole) << (thin ? "one-pixel bands" : "random bands");
    }
}

TEST(TreeMapDataArea, DamagedTreeFileStillPaints) {
    TempDir root;
    const std::string file = install_tree_file(root, example_drive());
    {
        // Length bytes of record 1 beyond their capacities, and a record cut in half.
        std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
        // Records are 157 bytes long, so record 1 starts at offset 157. The stream lives in its
        // own block so that it is flushed and closed before the file is resized.
        io.seekp(157 + 0);
        io.put(static_cast<char>(255));
        io.seekp(157 + 135);
        io.put(static_cast<char>(200));
        io.seekp(157 + 151);
        io.put(static_cast<char>(99));
    }
    // 865 bytes hold five whole records and 80 bytes of the sixth; the count below takes in only
    // the whole ones.
    std::filesystem::resize_file(file, 157 * 5 + 80);
    PaintableDataArea area;
    EXPECT_EQ(area.count(), 5);
    const QImage image = paint_band(area, 560, 0, 15 * 8);
    // Rows 1 to 5 are drawn; where the sixth would be, nothing.
    bool row5_drawn = false;
    for (int x = 0; x < 560 && !row5_drawn; ++x) {
        // Row 5 covers y 75 to 89, and y = 82 runs through the middle of its text.
        row5_drawn = image.pixel(x, 15 * 5 + 7) != qRgb(255, 255, 255);
    }
    EXPECT_TRUE(row5_drawn);
    // The sixth row would start at y = 90. The check begins at 92 because the text of row 5 may
    // hang slightly below its own 15 pixels.
    for (int y = 15 * 6 + 2; y < 15 * 8; ++y) {
        for (int x = 0; x < 560; ++x) {
            ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << ", " << y;
        }
    }
}

TEST(TreeMapWindow, EnormousSparseTreeFileScrollsToTheLastRowThatFitsAndPaints) {
    TempDir root;
    const std::string file = install_tree_file(root, example_drive());
    // Growing the file leaves a hole that reads as zeros. The size is 31.4 billion bytes, so the
    // product needs the 64-bit constant.
    std::filesystem::resize_file(file, 157LL * 200000000); // 200 million records, nearly all holes
    Frame f;
    TreeMapWindow* window = open_tree_map(f.frame);
    DataArea* data = window->data_area();
    EXPECT_EQ(data->count(), 200000000);
    const long last = data->scroller()->y_range();
    // At 15 pixels a row, the range stops short of where a pixel position would overflow an int:
    // 143,165,576 less 1000 is 143,164,576, well below the 200 million records counted.
    EXPECT_EQ(last, INT_MAX / 15 - 1000);
    data->scroller()->scroll_to(0, last - 1);
    settle();
    // The top row is an all-zero record from a hole: no name but " ?", own size 0.
    const QImage image = data->viewport()->grab().toImage();
    bool drawn = false;
    // x 190 to 284 is the column of the own size, where even a zero leaves some pixels that are
    // not white.
    for (int x = 190; x < 285 && !drawn; ++x) {
        for (int y = 0; y < 15 && !drawn; ++y) {
            drawn = image.pixel(x, y) != qRgb(255, 255, 255);
        }
    }
    EXPECT_TRUE(drawn);
    window->close_window();
    settle();
}

TEST(TreeMapDataAreaDeathTest, TreeFileGoneAtPaintEndsWithTheRunTimeErrorReport) {
    // The threadsafe style starts the test program afresh for the child process instead of relying
    // on a bare fork, which matters once other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir root;
    const std::string file = install_tree_file(root, example_drive());
    PaintableDataArea area;
    // Removed only after the area has been set up, so it is the paint that meets the missing file.
    std::filesystem::remove(file);
    EXPECT_EXIT(paint_band(area, 560, 0, 100), ::testing::ExitedWithCode(2), "Runtime error 2");
}

TEST(TreeMapWindow, SecondWindowOnTheSameDriveKeepsWorkingWhenTheFirstCloses) {
    TempDir root;
    install_tree_file(root, example_drive());
    Frame f;
    const int before = printable_view_count();
    TreeMapWindow* first = open_tree_map(f.frame);
    TreeMapWindow* second = open_tree_map(f.frame);
    EXPECT_EQ(printable_view_count(), before + 2);
    // Taken while both windows are open, as the reference for the second window once it is alone.
    const QImage rows = second->data_area()->viewport()->grab().toImage();

    first->close_window();
    settle();
    EXPECT_EQ(printable_view_count(), before + 1);
    ASSERT_EQ(f.frame->mdi_children().size(), 1u);
    // Scrolling away and back makes the window draw its rows again after the first has closed,
    // instead of showing what was already there.
    second->data_area()->scroller()->scroll_to(0, 2);
    second->data_area()->scroller()->scroll_to(0, 0);
    settle();
    EXPECT_EQ(second->data_area()->viewport()->grab().toImage(), rows);
    second->close_window();
    settle();
    EXPECT_EQ(printable_view_count(), before);
}

TEST(TreeMapWindow, SwitchedToUnitsAWidenedListingGoesBackToTheUsualColumnsAtItsNextPaint) {
    TempDir root;
    std::vector<FixtureRow> rows = example_drive();
    rows[0].cum_size_text = "999,999,999,999"; // wider than the cumulative size's room
    install_tree_file(root, rows);
    Frame f;
    TreeMapWindow* window = open_tree_map(f.frame);
    window->resize_client(400, 240);
    settle();
    DataArea* data = window->data_area();
    // The widened layout is not there at once, so the test waits for it before reading columns and
    // scroll range.
    data->wait_for_layout();
    settle();
    ASSERT_GT(data->layout().files_x, screen_files_x);
    ASSERT_GT(data->scroller()->x_range(), 70 - data->client_rect().right / 8);
    // Starts from the far right, a position beyond the usual range, so that shrinking the range
    // has to pull the position back.
    data->scroller()->scroll_to(data->scroller()->x_range(), 0);
    settle();

    // This setting is shared by the whole process. Only EXPECT checks may stand between here and
    // the reset to bytes below; an ASSERT that failed would leave binary units on for later tests.
    shown_size_units() = SizeUnits::binary;
    // Assigning the setting does not go through the window, so the paint that takes it up is
    // requested here.
    data->viewport()->update();
    settle();
    EXPECT_EQ(data->layout().units, SizeUnits::binary);
    EXPECT_EQ(data->layout().files_x, screen_files_x);
    EXPECT_EQ(data->layout().right, screen_listing_right);
    // The scroll range shrinks to the usual listing's, the position with it.
    EXPECT_EQ(data->scroller()->x_range(), 70 - data->client_rect().right / 8);
    EXPECT_EQ(data->scroller()->x_pos(), data->scroller()->x_range());
    shown_size_units() = SizeUnits::bytes;
    data->viewport()->update();
    settle();
    // Back in bytes, the long cumulative size needs its wider column again.
    EXPECT_GT(data->layout().files_x, screen_files_x);
    window->close_window();
    settle();
}

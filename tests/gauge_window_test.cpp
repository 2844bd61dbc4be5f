// The disk gauge window: what its construction fills and counts, its scrolling, and what it
// shows on the screen.
#include "views/gauge/gauge_window.h"

#include "charts/gauge_table.h"
#include "gauge_drives.h"
#include "gauge_pixels.h"
#include "platform/gui/application.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/scroller.h"
#include "scan/drive_changes.h"
#include "shell/shared_state.h"
#include "view_test_app.h"

#include <QImage>
#include <QMdiSubWindow>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test starts from a fresh shared state, in a frame that records the printable view
// count at every print state update.
class GaugeWindowTest : public ::testing::Test {
  protected:
    GaugeWindowTest() { shared_state() = SharedState{}; }

    GaugeWindow* open_window() {
        auto* window = new GaugeWindow(frame_, "Free Space by Drive", nullptr);
        EXPECT_TRUE(frame_->add_child(window));
        settle();
        return window;
    }

    // What the window's client area shows, at w × h client pixels.
    static QImage client_picture(GaugeWindow* window, int w, int h) {
        window->resize_client(w, h);
        settle();
        return window->viewport()->grab().toImage();
    }

    ViewTestApp app_{QSize(900, 700)};
    MdiFrame* frame_ = app_.frame;
    std::vector<int>& updates_ = app_.printable_counts;
};

} // namespace

TEST_F(GaugeWindowTest, ConstructionFillsTheTableAndCountsAsPrintableView) {
    GaugeDrives drives;
    drives.set_first(3, 20'000'000'000, 50);
    auto* window = new GaugeWindow(frame_, "Free Space by Drive", nullptr);
    EXPECT_EQ(updates_, std::vector<int>{1});
    EXPECT_EQ(gauge_table().gauge_count, 3);

    EXPECT_EQ(window->objectName().toStdString(), "BRVGAUGEWIN");
    EXPECT_EQ(window->icon(), 1105);
    EXPECT_EQ(window->initial_size().width(), 450);
    EXPECT_EQ(window->initial_size().height(), 190);
    EXPECT_EQ(window->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(window->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    ASSERT_NE(window->scroller(), nullptr);
    EXPECT_EQ(window->scroller()->x_unit(), 8);
    EXPECT_EQ(window->scroller()->y_unit(), 15);
    EXPECT_EQ(window->scroller()->x_range(), 40);
    EXPECT_EQ(window->scroller()->y_range(), 7); // 5 × 3 − 8
    EXPECT_EQ(window->scale_factor(), 1);

    ASSERT_TRUE(frame_->add_child(window));
    settle();
    EXPECT_EQ(window->sub_window()->windowTitle(), "Free Space by Drive");
    EXPECT_EQ(window->sub_window()->size(), QSize(450, 190));

    // A second window counts too; closing each lowers the count with another update.
    GaugeWindow* second = open_window();
    EXPECT_EQ(updates_, (std::vector<int>{1, 2}));
    window->close_window();
    settle();
    second->close_window();
    settle();
    EXPECT_EQ(updates_, (std::vector<int>{1, 2, 1, 0}));
    EXPECT_EQ(printable_view_count(), 0);
}

TEST_F(GaugeWindowTest, VerticalRangeFollowsTheGaugeCount) {
    struct Case {
        int drives;
        long y_range;
    };
    // 5 × count − 8 below 5 drives, − 4 from 5 to 9, − 2 from 10 on; one drive scrolls not.
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 2}, Case{4, 12}, Case{5, 21}, Case{9, 41},
                         Case{10, 48}, Case{24, 118}}) {
        SCOPED_TRACE(testing::Message() << c.drives << " drives");
        GaugeDrives drives;
        drives.set_first(c.drives, 1'000'000'000, 40);
        GaugeWindow* window = open_window();
        EXPECT_EQ(window->scroller()->y_range(), c.y_range);
        EXPECT_EQ(window->scroller()->x_range(), 40);
        window->scroller()->scroll_to(0, 1000);
        EXPECT_EQ(window->scroller()->y_pos(), c.y_range);
        window->close_window();
        settle();
    }
}

TEST_F(GaugeWindowTest, ShowsTheGaugesAndScrollsToTheLaterRows) {
    GaugeDrives drives;
    drives.set_first(3, 20'000'000'000, 50);
    GaugeWindow* window = open_window();

    QImage picture = client_picture(window, 450, 150);
    keep(picture, "window_top");
    EXPECT_EQ(at(picture, 35, 20), black);  // C's frame
    EXPECT_EQ(at(picture, 235, 20), black); // D's frame
    EXPECT_EQ(at(picture, 118, 70), green); // C half free: the right half of the dial
    EXPECT_EQ(at(picture, 112, 70), magenta);
    EXPECT_EQ(at(picture, 34, 20), white); // the window's background

    // Seven lines of 15 pixels down, E's frame at y = 170 comes to 65.
    window->scroller()->scroll_to(0, 7);
    settle();
    picture = window->viewport()->grab().toImage();
    keep(picture, "window_scrolled");
    EXPECT_EQ(at(picture, 35, 65), black);
    EXPECT_EQ(at(picture, 118, 115), green);
    EXPECT_EQ(at(picture, 235, 65), white); // no fourth gauge
}

TEST_F(GaugeWindowTest, KeepsTheConstructionPercentagesWhenDrivesChangeOrGo) {
    GaugeDrives drives;
    drives.set('C', 5'000'000'000, 10'000'000'000);
    drives.set('D', 5'000'000'000, 10'000'000'000);
    GaugeWindow* window = open_window();
    drives.set('C', 0, 10'000'000'000); // filled up after construction
    drives.remove('D');                 // gone after construction
    const QImage picture = client_picture(window, 450, 150);
    keep(picture, "window_changed_drives");
    // Both dials still show half free, and D's gauge is still there.
    EXPECT_EQ(at(picture, 118, 70), green);
    EXPECT_EQ(at(picture, 318, 70), green);
    EXPECT_EQ(at(picture, 235, 20), black);
    EXPECT_EQ(gauge_table().entries[1].free_percentage, 50.0);
}

TEST_F(GaugeWindowTest, AChangeToldOfADriveRefillsTheGauges) {
    GaugeDrives drives;
    drives.set('C', 5'000'000'000, 10'000'000'000);
    drives.set('D', 5'000'000'000, 10'000'000'000);
    GaugeWindow* window = open_window();
    drives.set('C', 0, 10'000'000'000); // filled up by what was scanned or trashed
    drives.set('E', 5'000'000'000, 10'000'000'000);
    drive_changes::tell('C');
    settle();
    ASSERT_EQ(gauge_table().gauge_count, 3);
    EXPECT_EQ(gauge_table().entries[0].free_percentage, 0.0);
    EXPECT_EQ(window->scroller()->y_range(), gauge_vertical_range(3));
    const QImage picture = client_picture(window, 450, 150);
    EXPECT_NE(at(picture, 118, 70), green); // C's dial is full now
    EXPECT_EQ(at(picture, 318, 70), green);
}

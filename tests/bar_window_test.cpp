// The bar graph window on the offscreen platform: its table, scroll ranges
// and font, ties in sort order, rescaling when scrolled, independence of two
// windows, its own drive letter, and that it counts as printable.
#include "views/bar/bar_window.h"

#include "charts/size_table.h"
#include "pie_tree_fixture.h"
#include "platform/gui/device_context.h"
#include "platform/gui/scroller.h"
#include "scan/scan_options.h"
#include "shell/shared_state.h"
#include "view_test_app.h"
#include "views/common/view_protocol.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The null argument is the printer, so a print request to this window has nothing to print on. The
// pointer stays usable until the test calls close_window; nothing here deletes it.
BarWindow* open_bar(ViewTestApp& app) {
    auto* w = new BarWindow(app.frame, "Drive C All Directories", nullptr, 'C', ScanOptions{});
    EXPECT_TRUE(app.frame->add_child(w));
    settle();
    return w;
}

// Writes the root with 5 bytes and n − 1 directories below it, Di holding size_step * i bytes, so
// the largest is the last one written. For n = 100 and the default step that is D99, record 99,
// with 990 bytes. Sizes differ from one another, which leaves no ties for the sort to settle.
std::vector<FixtureDir> flat_drive(int n, int64_t size_step = 10) {
    std::vector<FixtureDir> dirs = {{"C:\\", 5}};
    for (int i = 1; i < n; ++i) {
        dirs.push_back({"C:\\D" + std::to_string(i), size_step * i});
    }
    return dirs;
}

TEST(BarWindow, TableRangesAndFont) {
    FixtureDrive drive;
    drive.write(flat_drive(100));
    ViewTestApp app;
    // Taken before the window opens, so that the checks below compare differences and hold
    // whatever the count was at the start.
    const int printable = printable_view_count();
    BarWindow* w = open_bar(app);

    EXPECT_EQ(w->objectName().toStdString(), "BRVBARWIN");
    EXPECT_EQ(w->icon(), 1108);
    EXPECT_EQ(w->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(w->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(w->initial_size().width(), 500);
    EXPECT_EQ(w->initial_size().height(), 300);

    EXPECT_EQ(w->bar_count(), 100);
    // The table is sorted largest first, while record keeps the position in the tree file, counted
    // from 0 at the root.
    EXPECT_EQ(w->bar_table()[0].record, 99);
    EXPECT_EQ(w->bar_table()[0].size, 990);
    EXPECT_EQ(w->scroller()->x_unit(), 8);
    EXPECT_EQ(w->scroller()->y_unit(), 15);
    // Two units a bar make the 200 for 100 bars; the drive with one bar has a range of 2, without
    // the further 16.
    EXPECT_EQ(w->scroller()->x_range(), 16 + 200);
    EXPECT_EQ(w->scroller()->y_range(), 30);

    const LogFont& f = w->bar_font();
    EXPECT_EQ(f.height, -9);
    EXPECT_EQ(f.weight, 500);
    EXPECT_EQ(f.pitch_and_family, 2);
    EXPECT_EQ(f.face_name, "Arial");

    // Printable while it exists; with no printer the print request does nothing.
    EXPECT_EQ(printable_view_count(), printable + 1);
    // One update for the opening; closing adds the second, checked below after settle.
    EXPECT_EQ(app.print_state_updates, 1);
    EXPECT_TRUE(w->commands().send_command(510));
    w->close_window();
    settle();
    EXPECT_EQ(printable_view_count(), printable);
    EXPECT_EQ(app.print_state_updates, 2);
}

TEST(BarWindow, ARootOnlyDriveHasOneBarAndTwoUnitsToScroll) {
    FixtureDrive drive;
    drive.write({{"C:\\", 12}});
    ViewTestApp app;
    BarWindow* w = open_bar(app);
    EXPECT_EQ(w->bar_count(), 1);
    EXPECT_EQ(w->scroller()->x_range(), 2);
    w->close_window();
    settle();
}

// Sizes are drawn from 0, 100, 200 and 300 only, so 300 records are full of ties. The order of
// ties depends on the sort itself, so the expected table goes through the same sort_size_table
// rather than a library sort. The fixed seed gives the same sizes on every run.
TEST(BarWindow, EqualSizesKeepTheOrderOfTheSizeTableSort) {
    FixtureDrive drive;
    std::mt19937 rng(3);
    std::vector<FixtureDir> dirs = {{"C:\\", 0}};
    SizeTable expected = {{0, 0}};
    for (int i = 1; i < 300; ++i) {
        const int64_t size = 100 * static_cast<int64_t>(rng() % 4);
        dirs.push_back({"C:\\D" + std::to_string(i), size});
        // Pushed in step with dirs, so that i is also the record number in the file.
        expected.push_back({i, size});
    }
    drive.write(dirs);
    // The upper bound is the last index, not one past it.
    sort_size_table(expected, 0, static_cast<int64_t>(expected.size()) - 1);
    ViewTestApp app;
    BarWindow* w = open_bar(app);
    ASSERT_EQ(w->bar_table().size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(w->bar_table()[k].record, expected[k].record) << k;
    }
    w->close_window();
    settle();
}

// The bars hold 590, 580, 570 bytes and so on. Position 3 makes the second bar the reference, and
// 7, past two steps of three but short of a third, makes it the third bar. A picture is taken
// before each reading so that the window has been painted at the new position.
TEST(BarWindow, ScrollingThreeUnitsRescalesToTheNextBar) {
    FixtureDrive drive;
    drive.write(flat_drive(60));
    ViewTestApp app;
    BarWindow* w = open_bar(app);
    client_picture(w);
    EXPECT_EQ(w->reference_size(), 590);
    w->scroller()->scroll_to(3, 0);
    client_picture(w);
    EXPECT_EQ(w->reference_size(), 580);
    w->scroller()->scroll_to(7, 0);
    client_picture(w);
    EXPECT_EQ(w->reference_size(), 570);
    w->close_window();
    settle();
}

TEST(BarWindow, TwoWindowsOnOneDriveAreIndependent) {
    FixtureDrive drive;
    drive.write(flat_drive(30));
    ViewTestApp app;
    BarWindow* first = open_bar(app);
    // The same drive's tree file is written anew with other contents: the largest is now 39 * 3 =
    // 117 bytes. The first window must keep the 30 bars it was opened with.
    drive.write(flat_drive(40, 3));
    BarWindow* second = open_bar(app);
    EXPECT_EQ(first->bar_count(), 30);
    EXPECT_EQ(first->bar_table()[0].size, 290);
    EXPECT_EQ(second->bar_count(), 40);
    EXPECT_EQ(second->bar_table()[0].size, 117);
    first->close_window();
    settle();
    // Painting after the first window has gone shows that closing it took nothing the second one
    // needs.
    client_picture(second);
    EXPECT_EQ(second->reference_size(), 117);
    second->close_window();
    settle();
}

TEST(BarWindow, KeepsItsOwnDriveWhenTheCurrentDriveChanges) {
    FixtureDrive drive_c;
    drive_c.write({{"C:\\", 1}, {"C:\\ALPHA", 500}});
    TempDir drive_d;
    drive_d.make_dirs("BRIM");
    ViewTestApp app;
    BarWindow* w = open_bar(app);
    const QImage on_c = client_picture(w);

    // Drive D gets a tree file of its own and becomes the current drive.
    set_drive_map({{'C', drive_c.dir().path()}, {'D', drive_d.path()}});
    {
        TreeFile d;
        ASSERT_EQ(d.create('D'), 0);
        // One record serves twice: appended as the root with no size set, then given OMEGA's path
        // and 500 bytes. The size equals ALPHA's, so the two drives differ in the name of their
        // large directory.
        TreeRecord r{};
        r.path.set("D:\\");
        d.append(r);
        r.path.set("D:\\OMEGA");
        r.own_size.set(500);
        d.append(r);
        d.close();
    }
    shared_state().current_drive_letter = "D";
    // Asks for a new painting, so that the comparison is with a picture made after the switch.
    w->viewport()->update();
    EXPECT_EQ(client_picture(w), on_c);
    EXPECT_EQ(w->drive_letter(), 'C');
    // The shared state outlives this test, so the letter is put back.
    shared_state().current_drive_letter = "C";
    w->close_window();
    settle();
}

} // namespace

// Selecting a directory in the tree map, the pies and the bar graph, and the Directory menu on
// the selection: real drives scanned into a real database, the views opened through the frame,
// driven by synthetic clicks and keys; what the user sees read back as pixels, tooltip texts,
// menu states, the clipboard and the charts' rows.

#include "views/common/selection.h"

#include "platform/drives.h"
#include "platform/gui/controls.h"
#include "platform/gui/message_box.h"
#include "platform/gui/scroller.h"
#include "scan/scan_listener.h"
#include "shell_fixture.h"
#include "treefile/tree_file.h"
#include "view_test_app.h"
#include "view_titles.h"
#include "views/bar/bar_drawing.h"
#include "views/bar/bar_window.h"
#include "views/common/chart_colours.h"
#include "views/common/shown_size_units.h"
#include "views/pie/pie_window.h"
#include "views/treemap/data_area.h"
#include "views/treemap/listing_source.h"
#include "views/treemap/tree_map_window.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

// Receives the URLs the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    // Filled by open() in the order the calls arrive, so a test can check both how many URLs were
    // handed over and which.
    std::vector<QUrl> urls;
  public slots:
    // QDesktopServices finds this slot by its name, given as a string to setUrlHandler, so
    // renaming it or taking it out of the slots section breaks the test at run time, not when
    // compiling.
    void open(const QUrl& url) { urls.push_back(url); }
};

namespace {

// These ids reach the frame in three ways: send_command runs them, menu_item_enabled asks for
// their state, and chart_command is also passed to OpenView because it opens a view.
constexpr int open_command = 1061;
constexpr int copy_command = 1062;
constexpr int chart_command = 1063;
constexpr int rescan_command = 1064;
constexpr int trash_command = 1065;

// A ColorRef keeps red in its lowest byte, then green, then blue. 0xFF8000, for example, gives red
// 0, green 128 and blue 255, the reverse of the usual web order.
QColor qcolour(ColorRef c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// Rows are 15 pixels high and row 0 starts one row's height down, so row_y(0) is 15 and row_y(1)
// is 30. This holds only while the view is scrolled to the top.
int row_y(int64_t k) {
    return static_cast<int>(15 * (k + 1));
}

// The open/copy/chart items' states, in that order.
std::vector<bool> item_states(MainFrame* frame) {
    // Rescan and trash are left out here; tests that care about those two ask the frame for them
    // separately.
    return {frame->menu_item_enabled(open_command), frame->menu_item_enabled(copy_command),
            frame->menu_item_enabled(chart_command)};
}

// Drive C: A (5,000 bytes of its own) with A1 (20,000) and A2 (10,000), and B (7,000), each
// far above what BRIM holds. With BRIM the tree map lists root, A, A1, A2, B, BRIM.
class Selection : public ::testing::Test {
  protected:
    // The sizes are chosen so that the orders differ: by own size A1, A2, B, A, but by cumulative
    // size A comes first with 5,000 + 20,000 + 10,000 = 35,000. Derived fixtures call this before
    // adding their own settings.
    void SetUp() override {
        shell.drive_c().make_file("A/own", 5000);
        shell.drive_c().make_file("A/A1/f", 20000);
        shell.drive_c().make_file("A/A2/f", 10000);
        shell.drive_c().make_file("B/f", 7000);
        // Sizes are measured by file length, so the expected figures are the very numbers written
        // above and do not depend on the file system's block size.
        shell.frame()->set_measure(Measure::apparent);
    }
    std::string root() const { return shell.drive_c().path(); }

    // googletest builds a new fixture object for each test, so every test starts with its own
    // drives and frame, and changes to the files do not carry over.
    ShellFixture shell;
};

// Selects by a real mouse click first, then checks the row number, the directory behind it, the
// menu and the pixels, and last moves the selection by keys from where the click left it.
TEST_F(Selection, TreeMapClickHighlightsTheRowAndTheKeysMoveIt) {
    OpenView view(shell.frame(), 1023);
    auto* window = dynamic_cast<TreeMapWindow*>(view.window());
    ASSERT_NE(window, nullptr);
    DataArea* area = window->data_area();
    ASSERT_EQ(area->count(), 6);
    EXPECT_EQ(item_states(shell.frame()), (std::vector<bool>{false, false, false}));

    // Row 1 covers y 30 to 44, so y 37 is its middle.
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, QPoint(40, row_y(1) + 7));
    settle();
    ASSERT_EQ(area->selected_row(), 1);
    ASSERT_TRUE(window->selected_directory());
    EXPECT_EQ(window->selected_directory()->native_path, root() + "/A");
    EXPECT_EQ(item_states(shell.frame()), (std::vector<bool>{true, true, true}));

    // Highlighted across the row, out to the window's right edge; the next row is not.
    const QImage picture = client_picture(area);
    const QColor mark = qcolour(selection_colour());
    for (int x : {1, 300, picture.width() - 2}) {
        EXPECT_EQ(picture.pixelColor(x, row_y(1) + 1), mark) << x;
        EXPECT_EQ(picture.pixelColor(x, row_y(2) + 1), QColor(Qt::white)) << x;
    }

    struct Move {
        Qt::Key key;
        int64_t row;
    };
    // Starting from row 1, the keys lead to 2, 3, back to 2, to the last of the six rows, to the
    // first, and then nowhere: Up on row 0 stays there and does not wrap round.
    for (const Move& m : {Move{Qt::Key_Down, 2}, Move{Qt::Key_Down, 3}, Move{Qt::Key_Up, 2},
                          Move{Qt::Key_End, 5}, Move{Qt::Key_Home, 0}, Move{Qt::Key_Up, 0}}) {
        QTest::keyClick(area, m.key);
        EXPECT_EQ(area->selected_row(), m.row) << m.key;
    }
    // The root's native path is the drive's directory itself, with nothing appended, and only the
    // root flag tells it from an ordinary directory.
    EXPECT_EQ(window->selected_directory()->native_path, root());
    EXPECT_TRUE(window->selected_directory()->root);
}

// The window is made too low for the six rows, so that each jump of the selection has to bring the
// scroll position along. The page keys are checked only for moving and staying visible, not for an
// exact row.
TEST_F(Selection, TreeMapScrollsToKeepTheSelectionInView) {
    OpenView view(shell.frame(), 1023);
    auto* window = dynamic_cast<TreeMapWindow*>(view.window());
    ASSERT_NE(window, nullptr);
    window->resize_client(400, 20 + 4 * 15); // four rows' room
    settle();
    DataArea* area = window->data_area();
    // A row counts as shown only if it fits whole. Row 5 unscrolled has its top at 6 * 15 = 90,
    // below an 80 pixel high window; scrolled by 3 it comes to 45.
    const auto shown = [&](int64_t k) {
        const int64_t top = (k + 1 - area->scroller()->y_pos()) * 15;
        return top >= 0 && top + 15 <= area->client_rect().bottom;
    };
    QTest::keyClick(area, Qt::Key_End);
    EXPECT_EQ(area->selected_row(), 5);
    EXPECT_TRUE(shown(5)) << area->scroller()->y_pos();
    QTest::keyClick(area, Qt::Key_PageUp);
    const int64_t up = area->selected_row();
    EXPECT_LT(up, 5);
    EXPECT_TRUE(shown(up));
    QTest::keyClick(area, Qt::Key_Home);
    // Position 0 is more than row 0 needs: at position 1 it would still be visible with its top at
    // 0, but the line above it would be scrolled away.
    EXPECT_EQ(area->scroller()->y_pos(), 0);
    QTest::keyClick(area, Qt::Key_PageDown);
    EXPECT_GT(area->selected_row(), 0);
    EXPECT_TRUE(shown(area->selected_row()));
}

// Asks the three kinds of view for the same directory and expects the same text, though each finds
// it by its own geometry: a row, a bar and a legend line.
TEST_F(Selection, TooltipsSayPathSizesAndCounts) {
    // Files and subdirectories count only what lies directly in A: one file, and A1 and A2. The
    // sizes come both ways, 5,000 for that file and 35,000 with the two subdirectories.
    const std::string a_tip = root() + "/A\nOwn: 5,000 bytes\nCumulative: 35,000 bytes\nFiles: 1\n"
                                       "Subdirectories: 2";
    {
        OpenView view(shell.frame(), 1023);
        auto* window = dynamic_cast<TreeMapWindow*>(view.window());
        ASSERT_NE(window, nullptr);
        // Anywhere on the row, the numbers included.
        EXPECT_EQ(window->data_area()->tooltip_at(30, row_y(1) + 3), a_tip);
        EXPECT_EQ(window->data_area()->tooltip_at(400, row_y(1) + 3), a_tip);
        // The rows end at 5, so this point is just below the last one, where there is nothing to
        // describe.
        EXPECT_EQ(window->data_area()->tooltip_at(30, row_y(6) + 3), "");
    }
    {
        OpenView view(shell.frame(), 1021);
        auto* bar = dynamic_cast<BarWindow*>(view.window());
        ASSERT_NE(bar, nullptr);
        // Own sizes largest first: A1, A2, B, A.
        EXPECT_EQ(bar->tooltip_at(20 * 3 + 5, 100), a_tip);
        EXPECT_EQ(bar->tooltip_at(20 * 3 + 19, 100), ""); // the gap between two bars
    }
    {
        OpenView view(shell.frame(), 1025);
        auto* pie = dynamic_cast<PieWindow*>(view.window());
        ASSERT_NE(pie, nullptr);
        const PieSelection& rows = pie->rows();
        ASSERT_EQ(rows.names[0], "A");
        const PieGeometry g = pie->screen_geometry();
        // The pie leaves 40 pixels of the height free, its centre is r + 10 from the left, and the
        // legend starts 20 beyond the rim. A client height of 440 gives r = 200, the centre at x
        // 210 and the legend at x 430.
        const int r = (g.client_height - 40) / 2;
        const int lx = (r + 10) + r + 20;
        EXPECT_EQ(pie->tooltip_at(lx + 60, 20 + 4), a_tip); // its legend line
    }
}

// Works out where B's slice is drawn, clicks there, and compares a point just outside the rim
// before and after. Then it selects through the legend and finally clears the selection with a
// click on nothing.
TEST_F(Selection, PieClickOnALegendLineOrSliceSelectsAndRaisesTheSlice) {
    OpenView view(shell.frame(), 1025);
    auto* pie = dynamic_cast<PieWindow*>(view.window());
    ASSERT_NE(pie, nullptr);
    const PieSelection& rows = pie->rows();
    ASSERT_EQ(rows.names[1], "B");
    const PieGeometry g = pie->screen_geometry();
    const double radius = (g.client_height - 40) / 2.0;
    const int r = static_cast<int>(std::lround(radius));
    const int cx = r + 10;
    const int cy = g.client_height / 2;
    const int lx = cx + r + 20;
    // The arcs share the full circle in proportion to this sum. With 80 for A and 20 for B, the
    // middle of B's arc would be at (80 + 10) / 100 of a turn, which is 324 degrees.
    double sum = 0;
    for (double p : rows.percentages) {
        sum += p;
    }
    // The middle of row 1's arc, counter-clockwise from three o'clock.
    const double middle =
        (rows.percentages[0] + rows.percentages[1] / 2) / sum * 2 * std::numbers::pi;
    // Gives the point at a distance from the centre along the middle of the slice. The sine is
    // subtracted because y grows downwards on the screen while the angle runs counter-clockwise.
    const auto along = [&](double distance) {
        return QPoint(cx + static_cast<int>(std::lround(std::cos(middle) * distance)),
                      cy - static_cast<int>(std::lround(std::sin(middle) * distance)));
    };
    // Makes sure that the geometry worked out here agrees with the view's own hit test before
    // clicks and pixels are judged by it.
    EXPECT_EQ(pie_row_at(rows, g, along(r / 2.0).x(), along(r / 2.0).y()), 1);

    // Four pixels past the rim the background is still white, so a change of colour there after
    // the click can only come from the slice having moved outwards.
    const QPoint outside = along(r + 4);
    EXPECT_EQ(client_picture(pie).pixelColor(outside), QColor(Qt::white));
    QTest::mouseClick(pie->viewport(), Qt::LeftButton, {}, along(r / 2.0));
    settle();
    EXPECT_EQ(pie->selected_row(), 1);
    ASSERT_TRUE(pie->selected_directory());
    EXPECT_EQ(pie->selected_directory()->native_path, root() + "/B");
    // Raised: the slice now reaches beyond the pie's rim, in its own colour.
    EXPECT_EQ(client_picture(pie).pixelColor(outside), qcolour(chart_colours[3]));

    // The legend line of row 0 selects A; its name is drawn in the selection colours.
    QTest::mouseClick(pie->viewport(), Qt::LeftButton, {}, QPoint(lx + 60, 20 + 4));
    settle();
    EXPECT_EQ(pie->selected_row(), 0);
    EXPECT_EQ(pie->selected_directory()->native_path, root() + "/A");
    EXPECT_EQ(client_picture(pie).pixelColor(lx + 36, 20), qcolour(selection_colour()));

    // Nothing under the click: nothing selected, the Directory items greyed.
    QTest::mouseClick(pie->viewport(), Qt::LeftButton, {}, QPoint(lx + 60, 20 + 14 * 15 + 4));
    settle();
    // The click on an empty legend line, 14 lines below the first, drops the earlier selection of
    // row 0 instead of leaving it in place.
    EXPECT_EQ(pie->selected_row(), -1);
    EXPECT_EQ(item_states(shell.frame()), (std::vector<bool>{false, false, false}));
}

// Bars are numbered by own size, largest first, so 0 to 3 are A1, A2, B and A, and the arrow keys
// walk along that order.
TEST_F(Selection, BarClickFramesTheBarAndLeftAndRightMoveIt) {
    OpenView view(shell.frame(), 1021);
    auto* bar = dynamic_cast<BarWindow*>(view.window());
    ASSERT_NE(bar, nullptr);
    // Slot 1 runs from x 20 to 39, so x 29 is in the middle of A2's bar.
    QTest::mouseClick(bar->viewport(), Qt::LeftButton, {}, QPoint(20 * 1 + 9, 120));
    settle();
    EXPECT_EQ(bar->selected_bar(), 1);
    EXPECT_EQ(bar->selected_directory()->native_path, root() + "/A/A2");
    // The frame lies around the bar and not on it: its left side is at x 19, in the gap after bar
    // 0, and its right side at x 38. x 59 is where bar 3 would have its left side if it were
    // framed.
    const QImage picture = client_picture(bar);
    const QColor mark = qcolour(selection_colour());
    EXPECT_EQ(picture.pixelColor(20 * 1 - 1, 150), mark);          // left side, in the gap
    EXPECT_EQ(picture.pixelColor(20 * 1 + 18, 150), mark);         // right side
    EXPECT_EQ(picture.pixelColor(20 * 1 + 9, bar_baseline), mark); // under the baseline
    EXPECT_NE(picture.pixelColor(20 * 3 - 1, 150), mark);          // bar 3 is not framed

    // Right goes from bar 1 to bar 2. Of the three presses of Left, two lead back to bar 0 and the
    // third has nowhere to go.
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(bar->selected_bar(), 2);
    EXPECT_EQ(bar->selected_directory()->native_path, root() + "/B");
    QTest::keyClick(bar, Qt::Key_Left);
    QTest::keyClick(bar, Qt::Key_Left);
    QTest::keyClick(bar, Qt::Key_Left); // stays on the first bar
    EXPECT_EQ(bar->selected_bar(), 0);
    EXPECT_EQ(bar->selected_directory()->native_path, root() + "/A/A1");
}

// The menu has to reflect the active view's selection, not the last one made anywhere, so a second
// view without a selection is opened over one that has it and closed again.
TEST_F(Selection, EachViewKeepsItsOwnSelectionAndTheMenuFollowsTheActiveView) {
    OpenView tree(shell.frame(), 1023);
    auto* window = dynamic_cast<TreeMapWindow*>(tree.window());
    ASSERT_NE(window, nullptr);
    // Row 4 is B, counting root, A, A1, A2, B.
    window->data_area()->select(4);
    EXPECT_EQ(item_states(shell.frame()), (std::vector<bool>{true, true, true}));
    {
        OpenView bar(shell.frame(), 1021);
        EXPECT_EQ(item_states(shell.frame()), (std::vector<bool>{false, false, false}));
        EXPECT_FALSE(shell.frame()->menu_item_enabled(rescan_command));
        EXPECT_FALSE(shell.frame()->menu_item_enabled(trash_command));
    }
    // The bar graph's scope has ended, and the tree map must be the active child again before the
    // menu is asked. The assertion below makes sure of that first.
    settle();
    ASSERT_EQ(shell.frame()->active_child(), window);
    EXPECT_EQ(window->selected_directory()->native_path, root() + "/B");
    EXPECT_EQ(item_states(shell.frame()), (std::vector<bool>{true, true, true}));
}

TEST_F(Selection, TheDirectoryItemsAreGreyedWhileACommandOfTheTreeFileRuns) {
    OpenView view(shell.frame(), 1023);
    auto* window = dynamic_cast<TreeMapWindow*>(view.window());
    ASSERT_NE(window, nullptr);
    window->data_area()->select(1);
    // Regen Tree holds the re-entry guard from its drive dialog to its scan's end.
    std::vector<bool> during;
    // The answer has to be arranged before the command is sent, because the command does not
    // return while its dialog is open. The states are read from inside the dialog, then button 2
    // dismisses it.
    answer_next_modal([&](QWidget* modal) {
        during = item_states(shell.frame());
        click_dialog_button(modal, 2);
    });
    shell.frame()->commands().send_command(1031);
    EXPECT_EQ(during, (std::vector<bool>{false, false, false}));
    // The selection itself was not touched, so the items come back as soon as the command is over,
    // without a new click.
    EXPECT_EQ(item_states(shell.frame()), (std::vector<bool>{true, true, true}));
}

TEST_F(Selection, ANameThatIsNotUtf8HasNoKnownPathAndGreysWhatNeedsIt) {
    // The byte 0xFF never occurs in valid UTF-8. The name starts with Z so that it is listed after
    // BRIM, as row 6, and the other rows keep their numbers.
    shell.drive_c().make_dirs("Z\xFF");
    OpenView view(shell.frame(), 1023);
    auto* window = dynamic_cast<TreeMapWindow*>(view.window());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->data_area()->count(), 7);
    window->data_area()->select(6);
    ASSERT_TRUE(window->selected_directory());
    // The path for the user has the bad byte replaced by U+FFFD, three bytes in UTF-8. That text
    // no longer names the directory on disk, so the native path stays empty instead of repeating
    // it.
    EXPECT_EQ(window->selected_directory()->shown_path, root() + "/Z\xEF\xBF\xBD");
    EXPECT_EQ(window->selected_directory()->native_path, "");
    // Opening and copying need the path on disk and are greyed, as are rescan and trash below.
    // Charting remains possible without that path.
    EXPECT_EQ(item_states(shell.frame()), (std::vector<bool>{false, false, true}));
    EXPECT_FALSE(shell.frame()->menu_item_enabled(rescan_command));
    EXPECT_FALSE(shell.frame()->menu_item_enabled(trash_command));
}

TEST_F(Selection, CopyPathPutsTheNativePathOnTheClipboard) {
    OpenView view(shell.frame(), 1023);
    auto* window = dynamic_cast<TreeMapWindow*>(view.window());
    ASSERT_NE(window, nullptr);
    // The clipboard belongs to the whole application, so it is given a known text first. Otherwise
    // a command that copies nothing could not be told from one that clears it.
    QGuiApplication::clipboard()->setText("before");
    shell.frame()->commands().send_command(copy_command); // nothing selected: nothing copied
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    window->data_area()->select(2);
    shell.frame()->commands().send_command(copy_command);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), root() + "/A/A1");
}

// Follows the command two levels down, from the tree map to a pie of A and from that pie to one of
// A1, which has no subdirectories left to show.
TEST_F(Selection, ChartThisDirectoryPiesTheChildrenAndDrillsFurther) {
    OpenView tree(shell.frame(), 1023);
    auto* window = dynamic_cast<TreeMapWindow*>(tree.window());
    ASSERT_NE(window, nullptr);
    window->data_area()->select(1);
    OpenView chart(shell.frame(), chart_command);
    auto* pie = dynamic_cast<PieWindow*>(chart.window());
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(own_title(pie->windowTitle()), "Drive C Largest Cumulative Directories in A");
    const PieSelection& rows = pie->rows();
    EXPECT_EQ(rows.names[0], "A1");
    EXPECT_EQ(rows.names[1], "A2");
    // A name in brackets stands for the files directly in the charted directory, here A's own
    // 5,000 bytes. The slots after it are unused and carry a single space as their name.
    EXPECT_EQ(rows.names[2], "(A)");
    EXPECT_EQ(rows.names[3], " ");
    EXPECT_EQ(rows.byte_counts[0], 20000);
    EXPECT_EQ(rows.byte_counts[1], 10000);
    EXPECT_EQ(rows.byte_counts[2], 5000);
    // The shares are taken of A's 35,000 bytes and not of the drive, so A1 has about 57.14
    // percent.
    EXPECT_NEAR(rows.percentages[0], 20000.0 / 35000 * 100, 1e-9);
    EXPECT_EQ(pie->total_bytes(), 35000);

    // From it, its own slot is A itself and a child's slot charts further down.
    pie->select_row(2);
    EXPECT_EQ(pie->selected_directory()->native_path, root() + "/A");
    pie->select_row(0);
    // The command takes the selection of the active view, which is now the first pie. The tree map
    // is still open with A selected, and charting from there would give A again.
    OpenView deeper(shell.frame(), chart_command);
    auto* pie2 = dynamic_cast<PieWindow*>(deeper.window());
    ASSERT_NE(pie2, nullptr);
    EXPECT_EQ(own_title(pie2->windowTitle()), "Drive C Largest Cumulative Directories in A1");
    // A1 holds one file and no directories, so its own files fill the whole pie and the next slot
    // has no share.
    EXPECT_EQ(pie2->rows().names[0], "(A1)");
    EXPECT_EQ(pie2->rows().byte_counts[0], 20000);
    EXPECT_EQ(pie2->rows().percentages[1], 0.0);
}

// Twenty directories are more than the pie's sixteen rows can name, so the smallest are put
// together in one slice. That slice stands for several directories and has no single path to
// offer.
TEST(SelectionAllOther, TheGatheringSliceIsNotSelectable) {
    ShellFixture shell;
    for (int i = 0; i < 20; ++i) {
        shell.drive_c().make_file("D" + std::to_string(i) + "/f", static_cast<size_t>(100 + i));
    }
    OpenView view(shell.frame(), 1024);
    auto* pie = dynamic_cast<PieWindow*>(view.window());
    ASSERT_NE(pie, nullptr);
    // Its share puts it among the others.
    int gathering = -1;
    // The gathering slice has no fixed row, since its sum decides its place, so it is looked up by
    // the start of its name.
    for (int row = 0; row < 16; ++row) {
        if (pie->rows().names[static_cast<size_t>(row)].starts_with("ALL OTHER (")) {
            gathering = row;
        }
    }
    ASSERT_GE(gathering, 0);
    pie->select_row(gathering);
    EXPECT_EQ(pie->selected_row(), -1);
    EXPECT_FALSE(pie->selected_directory());
    // An ordinary row must still be selectable in the same pie. Row 0 will do, unless the
    // gathering slice is there.
    const int other = gathering == 0 ? 1 : 0;
    pie->select_row(other);
    EXPECT_EQ(pie->selected_row(), other);
}

TEST_F(Selection, OpenInFileManagerHandsTheDesktopAFileUrl) {
    OpenView view(shell.frame(), 1023);
    auto* window = dynamic_cast<TreeMapWindow*>(view.window());
    ASSERT_NE(window, nullptr);
    window->data_area()->select(3);
    UrlCatcher catcher;
    // From here on, file URLs go to the catcher and no real file manager is started.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    shell.frame()->commands().send_command(open_command);
    // The handler applies to the whole process, so it is removed before the assertions, which may
    // leave the test early.
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.urls.size(), 1u);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(QString::fromStdString(root() + "/A/A2")));
}

TEST_F(Selection, OpenInFileManagerWithoutAHandlerSaysSo) {
    OpenView view(shell.frame(), 1023);
    auto* window = dynamic_cast<TreeMapWindow*>(view.window());
    ASSERT_NE(window, nullptr);
    window->data_area()->select(3);
    // No program to hand the folder to.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    // With a search path that leads to a directory which does not exist, no program for opening
    // folders can be found. The old value was copied into a string beforehand, as the pointer from
    // getenv may not survive setenv.
    setenv("PATH", (root() + "/nothing").c_str(), 1);
    std::vector<MessageBoxRequest> boxes;
    // The answerer stands in for the message box: it records the request and returns an answer at
    // once, so that nobody has to press a button.
    set_message_box_answerer([&](const MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    shell.frame()->commands().send_command(open_command);
    // An empty function takes the answerer away again. This and the old PATH come before the
    // assertions, because a failed ASSERT returns from the test at once.
    set_message_box_answerer({});
    setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No file manager could open " + root() +
                                 "/A/A2: the desktop has no program for folders.");
}

TEST_F(Selection, ShiftF10AndTheMenuKeyOpenTheDirectoryMenu) {
    OpenView view(shell.frame(), 1023);
    auto* window = dynamic_cast<TreeMapWindow*>(view.window());
    ASSERT_NE(window, nullptr);
    DataArea* area = window->data_area();
    area->select(1);
    // The menu can be asked for in two ways, each tried in turn: Shift+F10 as a key press on the
    // area, and the context menu event marked as coming from the keyboard, sent to the viewport.
    for (auto press :
         {std::function<void()>([&] { QTest::keyClick(area, Qt::Key_F10, Qt::ShiftModifier); }),
          std::function<void()>([&] {
              QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                     area->viewport()->mapToGlobal(QPoint(5, 5)));
              QApplication::sendEvent(area->viewport(), &menu);
          })}) {
        std::vector<QString> shown;
        // Armed before the press, because the menu has to be read and closed while press() is
        // still running: the timer fires in the menu's own event loop, and the texts are there
        // when press() returns.
        QTimer::singleShot(0, [&] {
            if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : popup->actions()) {
                    // Marks a disabled item in its text, so that one comparison covers order,
                    // wording and state. Row 1 has a native path, so none may be greyed.
                    shown.push_back(a->text() + (a->isEnabled() ? "" : " (greyed)"));
                }
                popup->close();
            }
        });
        press();
        EXPECT_EQ(shown, (std::vector<QString>{"&Open in File Manager", "&Copy Path",
                                               "C&hart This Directory", "&Rescan This Directory",
                                               "Move to &Trash"}));
    }
}

// The same drive when only its tree file is there: the database cannot be made.
class TreeFileOnly : public Selection {
  protected:
    // The drive is built first by the base fixture. The variable and the answerer must be in place
    // before the test opens its first view.
    void SetUp() override {
        Selection::SetUp();
        // An unset variable and an empty one are different things, so the value is kept in an
        // optional and TearDown can bring back either state.
        if (const char* given = std::getenv("BRIMVIEW_DB")) {
            given_db = given;
        }
        // A file where the database's directory would have to be.
        shell.drive_d().make_file("blocker", 1);
        // "blocker" is a plain file, so no database can be created at a path below it, whatever
        // rights the user has.
        setenv("BRIMVIEW_DB", (shell.drive_d() / "blocker/scans.sqlite").c_str(), 1);
        // The frame says once that the scan is not recorded.
        set_message_box_answerer([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            return IDOK;
        });
    }
    // The answerer holds a pointer to this fixture and must be gone before the fixture is. The
    // environment outlives the test as well and is put back as it was.
    void TearDown() override {
        set_message_box_answerer({});
        given_db ? setenv("BRIMVIEW_DB", given_db->c_str(), 1) : unsetenv("BRIMVIEW_DB");
    }
    std::optional<std::string> given_db;
    std::vector<MessageBoxRequest> boxes;
};

TEST_F(TreeFileOnly, TheTreeFilesDirectoriesAreSelectedChartedAndCopiedByTheirNativePaths) {
    OpenView tree(shell.frame(), 1023);
    auto* window = dynamic_cast<TreeMapWindow*>(tree.window());
    ASSERT_NE(window, nullptr);
    // A null recorded scan shows that the view really reads the tree file, without which the rest
    // of this test would prove nothing about it.
    ASSERT_FALSE(window->data_area()->listing().source().recorded_scan() != nullptr);
    window->data_area()->select(1);
    ASSERT_TRUE(window->selected_directory());
    EXPECT_EQ(window->selected_directory()->native_path, root() + "/A");
    // Without the database the tooltip gives the path in the tree file's form, C:\A, while the
    // native path used for copying still leads to the directory on disk.
    EXPECT_EQ(window->data_area()->tooltip_at(30, row_y(1) + 3),
              "C:\\A\nOwn: 5,000 bytes\nCumulative: 35,000 bytes\nFiles: 1\nSubdirectories: 2");
    shell.frame()->commands().send_command(copy_command);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), root() + "/A");

    OpenView chart(shell.frame(), chart_command);
    auto* pie = dynamic_cast<PieWindow*>(chart.window());
    ASSERT_NE(pie, nullptr);
    EXPECT_FALSE(pie->source().recorded_scan() != nullptr);
    EXPECT_EQ(own_title(pie->windowTitle()), "Drive C Largest Cumulative Directories in A");
    const PieSelection& rows = pie->rows();
    EXPECT_EQ((std::vector<std::string>{rows.names[0], rows.names[1], rows.names[2]}),
              (std::vector<std::string>{"A1", "A2", "(A)"}));
    EXPECT_EQ((std::vector<int64_t>{rows.byte_counts[0], rows.byte_counts[1], rows.byte_counts[2]}),
              (std::vector<int64_t>{20000, 10000, 5000}));
    pie->select_row(1);
    EXPECT_EQ(pie->selected_directory()->native_path, root() + "/A/A2");
    // Two views were opened and charted, yet the message about the missing record came only once.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Scan Database");
}

// The same drive with its scan database and the user's trash on the drive D beside it, so that
// the trash is the home trash on the same file system.
class DirectoryCommands : public Selection {
  protected:
    // Pointing XDG_DATA_HOME at drive D keeps the tests away from the user's own trash.
    void SetUp() override {
        Selection::SetUp();
        if (const char* given = std::getenv("XDG_DATA_HOME")) {
            given_data_home = given;
        }
        setenv("XDG_DATA_HOME", (shell.drive_d() / "data").c_str(), 1);
    }
    // The tests' answerers refer to their local variables, so one left behind by a test that ended
    // early must not be called later.
    void TearDown() override {
        set_message_box_answerer({});
        given_data_home ? setenv("XDG_DATA_HOME", given_data_home->c_str(), 1)
                        : unsetenv("XDG_DATA_HOME");
    }
    // The freedesktop trash keeps what was moved under Trash/files and a matching .trashinfo file
    // under Trash/info.
    std::string trashed(const std::string& name) const {
        return shell.drive_d() / ("data/Trash/files/" + name);
    }
    std::optional<std::string> given_data_home;
};

bool exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// Changes the disk below A1, rescans only that directory, and expects new figures in the tree map
// it was sent from and also in a pie of the whole drive.
TEST_F(DirectoryCommands, RescanThisDirectoryBringsEveryViewOfTheDriveUpToDate) {
    OpenView tree(shell.frame(), 1023);
    auto* window = dynamic_cast<TreeMapWindow*>(tree.window());
    ASSERT_NE(window, nullptr);
    OpenView cum(shell.frame(), 1025);
    auto* pie = dynamic_cast<PieWindow*>(cum.window());
    ASSERT_NE(pie, nullptr);
    ASSERT_EQ(pie->rows().byte_counts[0], 35000);

    shell.drive_c().make_file("A/A1/new", 4000);
    shell.drive_c().make_dirs("A/A1/deeper");
    // The pie was opened last and is active, but the command works on the active view's selection,
    // so the tree map is brought to the front first.
    shell.frame()->mdi_client()->setActiveSubWindow(window->sub_window());
    window->data_area()->select(2);
    shell.frame()->commands().send_command(rescan_command);
    settle();
    // The new directory is a row of its own; A1's figures have grown.
    EXPECT_EQ(window->data_area()->count(), 7);
    EXPECT_EQ(window->data_area()->tooltip_at(30, row_y(2) + 3),
              root() + "/A/A1\nOwn: 24,000 bytes\nCumulative: 24,000 bytes\nFiles: 2\n"
                       "Subdirectories: 1");
    // A1 stays selected, with its new figures.
    ASSERT_TRUE(window->selected_directory());
    EXPECT_EQ(window->selected_row(), 2);
    // 20,000 + 4,000 bytes. The selection must carry the new figures, not a copy made when the row
    // was selected.
    EXPECT_EQ(window->selected_directory()->cumulative, 24000);
    EXPECT_EQ(pie->rows().names[0], "A");
    // The growth also reaches A, the parent of what was rescanned: 35,000 + 4,000, and this in a
    // view that was not the active one.
    EXPECT_EQ(pie->rows().byte_counts[0], 39000);
}

// The units are multiples of 1,024 with one decimal: 5,000 / 1,024 = 4.88 gives 4.9 KB and 35,000
// / 1,024 = 34.18 gives 34.2 KB.
TEST_F(DirectoryCommands, InUnitsTheTooltipAndTheTrashQuestionGiveSizesInUnits) {
    OpenView tree(shell.frame(), 1023);
    auto* window = dynamic_cast<TreeMapWindow*>(tree.window());
    ASSERT_NE(window, nullptr);
    shown_size_units() = SizeUnits::binary;
    EXPECT_EQ(window->data_area()->tooltip_at(30, row_y(1) + 3),
              root() + "/A\nOwn: 4.9 KB\nCumulative: 34.2 KB\nFiles: 1\nSubdirectories: 2");
    window->data_area()->select(1);
    std::vector<MessageBoxRequest> asked;
    set_message_box_answerer([&](const MessageBoxRequest& r) {
        asked.push_back(r);
        return IDNO;
    });
    shell.frame()->commands().send_command(trash_command);
    // The setting is shared by the whole process, so it returns to bytes before an assertion can
    // end the test.
    shown_size_units() = SizeUnits::bytes;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Move " + root() + "/A to the trash?\n\nIt holds 34.2 KB in 3 files.");
}

// Presses the wait dialog's Cancel at the first directory the walk reports.
class CancelTheWalk : public ScanListener {
  public:
    // Puts itself in front of the listener already set and remembers that one. The destructor puts
    // it back, so an object of this class must not outlive the frame.
    explicit CancelTheWalk(MainFrame* frame)
        : frame_(frame), inner_(frame->scan_options().listener) {
        frame_->scan_options().listener = this;
    }
    ~CancelTheWalk() override { frame_->scan_options().listener = inner_; }
    // The earlier listener gets each report first, so the scan's progress is handled as usual
    // until Cancel is pressed.
    void scan_progress(const ScanProgress& p) override {
        if (inner_ != nullptr)
            inner_->scan_progress(p);
        if (!pressed && p.stage == ScanStage::walking && frame_->wait_dialog() != nullptr) {
            // Set before the click, so that a further report arriving while the click is handled
            // does not press again.
            pressed = true;
            QTest::mouseClick(find_control(frame_->wait_dialog(), 2), Qt::LeftButton);
        }
    }
    bool pressed = false;

  private:
    MainFrame* frame_;
    ScanListener* inner_;
};

// Reads in binary so that the comparison is byte for byte. A file that cannot be opened gives an
// empty string.
std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(DirectoryCommands, ACancelledRescanChangesNothing) {
    OpenView tree(shell.frame(), 1023);
    auto* window = dynamic_cast<TreeMapWindow*>(tree.window());
    ASSERT_NE(window, nullptr);
    const std::string tree_file = native_path(tree_file_path('C'));
    const std::string before = bytes_of(tree_file);
    const int64_t rows = window->data_area()->count();
    // A hundred new directories make sure that a rescan carried to its end would change both the
    // tree file and the number of rows.
    for (int i = 0; i < 100; ++i)
        shell.drive_c().make_dirs("A/A1/new" + std::to_string(i));
    shell.frame()->mdi_client()->setActiveSubWindow(window->sub_window());
    window->data_area()->select(2);
    {
        CancelTheWalk cancel(shell.frame());
        shell.frame()->commands().send_command(rescan_command);
        settle();
        // If Cancel had never been pressed, the checks below would be judging a different case.
        EXPECT_TRUE(cancel.pressed);
    }
    EXPECT_EQ(bytes_of(tree_file), before);
    EXPECT_EQ(shell.frame()->wait_dialog(), nullptr);
    // The open view could look unchanged merely because nobody refreshed it. Reloading shows that
    // the stored scan still has the old rows.
    window->reload(shell.frame()->scan_options());
    EXPECT_EQ(window->data_area()->count(), rows);
}

// Goes through three answers in turn: No from the answerer, Enter on the real box, and Yes. The
// directory may move only after the last.
TEST_F(DirectoryCommands, MoveToTrashAsksNamingPathSizeAndFilesWithNoTheDefault) {
    OpenView tree(shell.frame(), 1023);
    auto* window = dynamic_cast<TreeMapWindow*>(tree.window());
    ASSERT_NE(window, nullptr);
    window->data_area()->select(1);
    std::vector<MessageBoxRequest> asked;
    // The answerer captures this variable by reference.
    int answer = IDNO;
    set_message_box_answerer([&](const MessageBoxRequest& r) {
        asked.push_back(r);
        return answer;
    });
    shell.frame()->commands().send_command(trash_command);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text,
              "Move " + root() + "/A to the trash?\n\nIt holds 35,000 bytes in 3 files.");
    EXPECT_EQ(asked[0].caption, "Move to Trash");
    EXPECT_EQ(asked[0].type, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_TRUE(exists(root() + "/A")); // No: nothing moved

    // The real box: Enter takes the default, No.
    set_message_box_answerer({});
    // With the answerer removed, a real box appears and would block the command, so the key press
    // is arranged beforehand. Enter leaves A in place only if No is the default.
    answer_next_modal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
    shell.frame()->commands().send_command(trash_command);
    EXPECT_TRUE(exists(root() + "/A"));

    answer = IDYES;
    set_message_box_answerer([&](const MessageBoxRequest& r) {
        asked.push_back(r);
        return answer;
    });
    shell.frame()->commands().send_command(trash_command);
    settle();
    EXPECT_FALSE(exists(root() + "/A"));
    EXPECT_TRUE(exists(trashed("A") + "/A1/f"));
    // The info file goes with the moved directory, as the trash specification requires for
    // restoring it.
    EXPECT_TRUE(exists(shell.drive_d() / "data/Trash/info/A.trashinfo"));
    // The view shows the space given back: root, B, BRIM.
    EXPECT_EQ(window->data_area()->count(), 3);
    // A, A1 and A2 are gone, so B has moved up from row 4 to row 1. Only the first line's path is
    // compared, two characters longer than the root for "/B".
    EXPECT_EQ(window->data_area()->tooltip_at(30, row_y(1) + 3).substr(0, root().size() + 2),
              root() + "/B");
}

TEST_F(DirectoryCommands, MoveToTrashRefusesTheRootBrimAndWhatItCannotMove) {
    OpenView tree(shell.frame(), 1023);
    auto* window = dynamic_cast<TreeMapWindow*>(tree.window());
    ASSERT_NE(window, nullptr);
    std::vector<MessageBoxRequest> boxes;
    // Answers Yes to everything, so that a refusal cannot be mistaken for the user having
    // declined.
    set_message_box_answerer([&](const MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDYES;
    });
    struct Refused {
        int64_t row;
        std::string text;
    };
    for (const Refused& r :
         {Refused{0, root() + " is the drive's root: it cannot be moved to the trash."},
          Refused{5, root() + "/BRIM holds the drive's tree file: it cannot be moved to the "
                              "trash."}}) {
        boxes.clear();
        window->data_area()->select(r.row);
        shell.frame()->commands().send_command(trash_command);
        // Exactly one box means that the refusal came at once, without the question being asked
        // first.
        ASSERT_EQ(boxes.size(), 1u) << r.row;
        EXPECT_EQ(boxes[0].text, r.text);
        EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
    }
    EXPECT_TRUE(exists(root() + "/BRIM"));

    // A directory gone since the scan cannot be moved: the failure is said, nothing changes.
    window->data_area()->select(4);
    // The row was selected while B was still there. B now goes to the other drive behind the
    // view's back, so the move fails only after the question has been answered.
    std::filesystem::rename(root() + "/B", shell.drive_d() / "B elsewhere");
    boxes.clear();
    shell.frame()->commands().send_command(trash_command);
    ASSERT_EQ(boxes.size(), 2u); // the question, then the failure
    EXPECT_NE(boxes[1].text.find(root() + "/B"), std::string::npos) << boxes[1].text;
    EXPECT_EQ(boxes[1].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_FALSE(exists(trashed("B")));
    // The failed move starts no update: the view keeps its six rows, B among them, although B is
    // no longer on the drive.
    EXPECT_EQ(window->data_area()->count(), 6);
}

} // namespace

#include "selection_test.moc"

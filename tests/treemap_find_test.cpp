// Finding a directory by name: the search over rows (next, previous, wrap-around, not found)
// and the find bar of the tree map and of the Largest Files view driven by synthetic keys.
#include "gui_test_support.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/scroller.h"
#include "scan/drive_scan.h"
#include "scan_fixture.h"
#include "treemap_fixture.h"
#include "views/common/find_bar.h"
#include "views/common/find_rows.h"
#include "views/common/selection.h"
#include "views/largest_files/files_area.h"
#include "views/largest_files/largest_files_window.h"
#include "views/treemap/data_area.h"
#include "views/treemap/tree_map_window.h"
#include "views/treemap/tree_row.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

FindRows rows_of(const std::vector<std::string>& names) {
    FindRows rows;
    rows.count = [&names] { return static_cast<int64_t>(names.size()); };
    rows.names = [&names](int64_t first, int64_t end, const FindRows::Visit& visit) {
        for (int64_t k = first; k < end; ++k) {
            if (!visit(k, names[static_cast<size_t>(k)])) {
                return;
            }
        }
    };
    return rows;
}

TEST(FindRow, NextPreviousWrapAndNotFound) {
    const std::vector<std::string> names = {"",       "Music", "src",   "Downloads",
                                            "music2", "tmp",   "Übung", "SRC-old"};
    const FindRows rows = rows_of(names);
    struct Case {
        const char* text;
        int64_t from;
        bool forward;
        int64_t row; // −1: not found
        bool wrapped;
    };
    const Case cases[] = {
        {"music", 0, true, 1, false},    // without case
        {"music", 2, true, 4, false},    // the next after the start
        {"music", 5, true, 1, true},     // past the end, on from the top
        {"MUSIC", 4, true, 4, false},    // the start itself counts
        {"src", 6, false, 2, false},     // backwards
        {"src", 1, false, 7, true},      // before the first, on from the bottom
        {"übung", 0, true, 6, false},    // case beyond ASCII
        {"nothing", 3, true, -1, false}, // not found
        {"", 0, true, -1, false},        // an empty text finds nothing
        {"tmp", 99, true, 5, false},     // a start past the rows starts at the top
        {"tmp", -1, false, 5, false},    // and backwards at the bottom
    };
    for (const Case& c : cases) {
        const std::optional<FindHit> hit = find_row(rows, c.text, c.from, c.forward);
        if (c.row < 0) {
            EXPECT_FALSE(hit) << c.text;
            continue;
        }
        ASSERT_TRUE(hit) << c.text << " from " << c.from;
        EXPECT_EQ(hit->row, c.row) << c.text << " from " << c.from;
        EXPECT_EQ(hit->wrapped, c.wrapped) << c.text << " from " << c.from;
    }
}

TEST(FindRow, ALongListingIsSearchedAcrossItsBlocksBothWays) {
    std::vector<std::string> names(10000, "x");
    names[9000] = "needle";
    names[20] = "Needle";
    const FindRows rows = rows_of(names);
    EXPECT_EQ(find_row(rows, "needle", 21, true)->row, 9000);
    EXPECT_EQ(find_row(rows, "needle", 8999, false)->row, 20);
    EXPECT_EQ(find_row(rows, "needle", 9001, true)->row, 20);
    EXPECT_TRUE(find_row(rows, "needle", 9001, true)->wrapped);
}

class FindInViews : public ::testing::Test {
  protected:
    void SetUp() override {
        frame.resize(900, 700);
        frame.show_frame();
        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        settle();
    }
    /// Types into the focused widget.
    static void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    static void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
        settle();
    }

    TempDir root;
    MdiFrame frame{"Brimview", MenuDescription{}};
};

TEST_F(FindInViews, TheTreeMapFindsNextAndPreviousAndSaysWhatHappenedInTheBar) {
    install_tree_file(root, example_drive());
    auto* window = new TreeMapWindow(&frame, "Tree Map (C)", nullptr, 'C', ScanOptions{});
    ASSERT_TRUE(frame.add_child(window));
    settle();
    window->data_area()->setFocus();
    settle();
    FindBar* bar = window->find_bar();
    ASSERT_TRUE(bar->isHidden());

    key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_FALSE(bar->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), bar->line_edit());
    // Rows: 0 root, 1 DOS, 2 WINDOWS, 3 SYSTEM, 4 TEMP, 5 BRIM.
    type("s");
    EXPECT_EQ(window->selected_row(), 1);
    EXPECT_EQ(window->data_area()->selected_row(), 1);
    EXPECT_EQ(bar->status(), "");
    key(Qt::Key_F3);
    EXPECT_EQ(window->selected_row(), 2);
    key(Qt::Key_Return);
    EXPECT_EQ(window->selected_row(), 3);
    key(Qt::Key_F3);
    EXPECT_EQ(window->selected_row(), 1);
    EXPECT_EQ(bar->status(), "Continued from the top");
    key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(window->selected_row(), 3);
    EXPECT_EQ(bar->status(), "Continued from the bottom");
    key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(window->selected_row(), 2);
    EXPECT_EQ(bar->status(), "");

    // Typing on narrows the match; nothing found keeps the selection and says so.
    type("ys");
    EXPECT_EQ(window->selected_row(), 3);
    type("zz");
    EXPECT_EQ(window->selected_row(), 3);
    EXPECT_EQ(bar->status(), "Not found");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Escape hides the bar and gives the listing the focus; F3 still finds with the text.
    key(Qt::Key_Escape);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), window->data_area());
    bar->line_edit()->setText("temp");
    key(Qt::Key_F3);
    EXPECT_EQ(window->selected_row(), 4);
}

TEST_F(FindInViews, AFoundRowIsScrolledIntoViewAndDrawnHighlighted) {
    install_tree_file(root, flat_drive(300));
    auto* window = new TreeMapWindow(&frame, "Tree Map (C)", nullptr, 'C', ScanOptions{});
    ASSERT_TRUE(frame.add_child(window));
    window->resize_client(440, 300);
    settle();
    window->data_area()->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    type("d000250");
    ASSERT_EQ(window->selected_row(), 250);
    DataArea* area = window->data_area();
    const Scroller& s = *area->scroller();
    const long line = 251; // row 250's top is at 15 × 251
    settle();
    const QImage picture = area->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The row lies whole in the window, marked across; the row above it is not.
    const int y = static_cast<int>((line - s.y_pos()) * screen_row_height);
    EXPECT_GE(y, screen_row_height);
    EXPECT_LE(y + screen_row_height, picture.height());
    const ColorRef mark = selection_colour();
    EXPECT_EQ(picture.pixel(area->layout().own_x - 2, y + 1),
              qRgb(get_r_value(mark), get_g_value(mark), get_b_value(mark)));
    EXPECT_EQ(picture.pixel(area->layout().own_x - 2, y - screen_row_height + 1),
              qRgb(255, 255, 255));

    // Back above: the row found is the first line in view.
    window->find_bar()->line_edit()->selectAll();
    type("d000001");
    EXPECT_EQ(window->selected_row(), 1);
    EXPECT_EQ(s.y_pos(), 2);
}

TEST_F(FindInViews, TheLargestFilesViewFindsFilesByName) {
    ScanDrive drive;
    const std::string db = drive.root() + ".scans.sqlite";
    setenv("BRIMVIEW_DB", db.c_str(), 1);
    drive.file("one/Report-2024.pdf", 9000);
    drive.file("two/photo.jpg", 8000);
    drive.file("three/report-old.txt", 7000);
    scan_drive('C', test_scan_options());
    auto* window =
        new LargestFilesWindow(&frame, "Drive C Largest Files", nullptr, 'C', ScanOptions{});
    ASSERT_TRUE(frame.add_child(window));
    settle();
    FilesArea* area = window->files_area();
    area->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_FALSE(window->find_bar()->isHidden());
    type("REPORT");
    EXPECT_EQ(area->selected(), 0);
    key(Qt::Key_F3);
    EXPECT_EQ(area->selected(), 2);
    key(Qt::Key_F3);
    EXPECT_EQ(area->selected(), 0);
    EXPECT_EQ(window->find_bar()->status(), "Continued from the top");
    // The folder's name is no file's name.
    window->find_bar()->line_edit()->selectAll();
    type("three");
    EXPECT_EQ(window->find_bar()->status(), "Not found");
    EXPECT_EQ(area->selected(), 0);
    unsetenv("BRIMVIEW_DB");
}

} // namespace

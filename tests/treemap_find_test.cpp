// Finding a directory by name: the search over rows (next, previous, wrap-around, not found)
// and the find bar of the tree map and of the Largest Files view driven by synthetic keys: the
// match in the middle of the view, and the searches on the find's thread, where the latest
// text typed wins over the searches it stopped.
#include "db/scan_database.h"
#include "db/scan_writer.h"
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
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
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
    const std::vector<std::string> names = {"",    "Music", "src",     "Downloads",  "music2",
                                            "tmp", "Übung", "SRC-old", "\u212Aelvin"};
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
        {"kelvin", 0, true, 8, false},   // a sign that folds to an ASCII letter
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
    /// Types into the focused widget, then lets the find bars' searches end.
    void type(const QString& text) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        searched();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
        searched();
    }
    /// Runs the event loop until no find bar of the frame searches any more.
    void searched() {
        QElapsedTimer waited;
        waited.start();
        const auto searching = [this] {
            const QList<QWidget*> widgets = frame.findChildren<QWidget*>();
            return std::any_of(widgets.begin(), widgets.end(), [](QWidget* widget) {
                const auto* bar = dynamic_cast<FindBar*>(widget);
                return bar != nullptr && bar->searching();
            });
        };
        while (searching() && waited.elapsed() < 10000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        EXPECT_FALSE(searching());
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

TEST_F(FindInViews, AFoundRowIsShownInTheMiddleOfTheViewAndDrawnHighlighted) {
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
    // The row lies in the middle of the window, marked across; the row above it is not.
    const int y = static_cast<int>((line - s.y_pos()) * screen_row_height);
    EXPECT_LE(std::abs(y + screen_row_height / 2 - picture.height() / 2), screen_row_height)
        << "row at " << y << " in a listing " << picture.height() << " high";
    const ColorRef mark = selection_colour();
    EXPECT_EQ(picture.pixel(area->layout().own_x - 2, y + 1),
              qRgb(get_r_value(mark), get_g_value(mark), get_b_value(mark)));
    EXPECT_EQ(picture.pixel(area->layout().own_x - 2, y - screen_row_height + 1),
              qRgb(255, 255, 255));

    // A match already in view stays where it is.
    const long kept = s.y_pos();
    window->find_bar()->line_edit()->selectAll();
    type("d000253");
    EXPECT_EQ(window->selected_row(), 253);
    EXPECT_EQ(s.y_pos(), kept);

    // Back above: the first rows cannot come to the middle; the listing is at its top.
    window->find_bar()->line_edit()->selectAll();
    type("d000001");
    EXPECT_EQ(window->selected_row(), 1);
    EXPECT_EQ(s.y_pos(), 0);
}

/// A database scan of the drive at root: the root and n directories below it, "folder-00001"
/// and on, except those named in `named` (directory index → name). Older than it, a tree
/// file of the root alone, so that the views show the scan.
void record_flat_scan(const TempDir& root, int n, const std::map<int, std::string>& named) {
    install_tree_file(root, flat_drive(1));
    std::string error;
    std::unique_ptr<ScanDatabase> database =
        ScanDatabase::open_for_writing(root / "scans.sqlite", error);
    ASSERT_TRUE(database) << error;
    ScanWriter writer(*database);
    ASSERT_TRUE(writer.begin_scan({'C', root.path(), 4'000'000'000'000'000'000, "{}"}));
    ASSERT_TRUE(writer.add_directory({0, "", 0x10, 100, 4096, 1, 1'700'000'000, 0}));
    char name[32];
    for (int k = 1; k <= n; ++k) {
        std::snprintf(name, sizeof name, "folder-%05d", k);
        const auto special = named.find(k);
        ASSERT_TRUE(writer.add_directory({1, special != named.end() ? special->second : name, 0x10,
                                          k, 4096, 1, 1'700'000'000, 0}));
    }
    ASSERT_TRUE(writer.finish_scan(4'000'000'000'000'000'001)) << writer.error();
}

TEST_F(FindInViews, TheLatestTextWinsOverTheSearchesItStopped) {
    // "alpha" first matches row 100; "alphabet" only row 59,000, near the end of the listing.
    record_flat_scan(root, 60000, {{100, "alpha-x"}, {59000, "alphabet"}});
    setenv("BRIMVIEW_DB", (root / "scans.sqlite").c_str(), 1);
    auto* window = new TreeMapWindow(&frame, "Tree Map (C)", nullptr, 'C', ScanOptions{});
    ASSERT_TRUE(frame.add_child(window));
    ASSERT_EQ(window->data_area()->count(), 60001);
    window->resize_client(440, 300);
    settle();
    window->data_area()->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    FindBar* bar = window->find_bar();
    // Typed fast, several times over: the loop runs a moment between the keys, so that some
    // searches of the shorter texts end (and queue their result) before the next key stops them.
    for (int round = 0; round < 5; ++round) {
        bar->line_edit()->clear();
        window->data_area()->select(0);
        bar->listing_changed();
        for (const char c : std::string("alphabet")) {
            QTest::keyClick(bar->line_edit(), c);
            QApplication::processEvents(QEventLoop::AllEvents, round);
        }
        EXPECT_TRUE(bar->searching());
        EXPECT_EQ(bar->status(), "Searching...");
        searched();
        EXPECT_EQ(window->selected_row(), 59000) << "round " << round;
        EXPECT_EQ(bar->status(), "");
        // Nothing of an older text comes after.
        QTest::qWait(50);
        EXPECT_EQ(window->selected_row(), 59000) << "round " << round;
    }
    // The match is in the middle of the view.
    const Scroller& s = *window->data_area()->scroller();
    const long fits = window->data_area()->client_rect().bottom / screen_row_height;
    EXPECT_EQ(s.y_pos(), 59001 - fits / 2);

    // F3 pressed while its text is still searched for goes on from the match the text finds.
    window->data_area()->select(0);
    bar->line_edit()->selectAll();
    QTest::keyClicks(bar->line_edit(), "alpha");
    QTest::keyClick(bar->line_edit(), Qt::Key_F3);
    searched();
    EXPECT_EQ(window->selected_row(), 59000);
    unsetenv("BRIMVIEW_DB");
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

// The tree map on deep drives and with folded branches: the rows folds hide, a deep drive's
// number columns inside the window, folding by a click on a connector and by the keys (pixels of
// the window read back), the find and the printout of what is shown, and the folds kept by path
// through a reload.
#include "gui_test_support.h"
#include "pdf_reading.h"
#include "platform/gui/device_context.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/printer.h"
#include "platform/gui/scroller.h"
#include "scan/drive_scan.h"
#include "scan_fixture.h"
#include "shown_text.h"
#include "treemap_fixture.h"
#include "views/common/find_bar.h"
#include "views/treemap/change_column.h"
#include "views/treemap/data_area.h"
#include "views/treemap/folded_rows.h"
#include "views/treemap/heading_area.h"
#include "views/treemap/listing_source.h"
#include "views/treemap/tree_map_window.h"
#include "views/treemap/tree_printout.h"
#include "views/treemap/tree_row.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(FoldedRows, FoldsHideTheirSubtreesAndRowsMapBothWays) {
    // Shown rows 0 .. 11: a fold on 2 (to 6) with one inside it on 3 (to 5), one on 8 (to 11).
    FoldedRows rows;
    rows.fold(3, 5);
    rows.fold(2, 6);
    rows.fold(8, 11);
    rows.fold(10, 10); // no subtree: nothing to fold
    EXPECT_EQ(rows.hidden(), 3 + 2);
    EXPECT_EQ(rows.folded_rows(), (std::vector<int64_t>{2, 3, 8}));
    struct Case {
        int64_t shown, visible, hiding;
    };
    const Case cases[] = {{0, 0, -1}, {2, 2, -1}, {3, -1, 2}, {4, -1, 2},  {5, -1, 2},
                          {6, 3, -1}, {8, 5, -1}, {9, -1, 8}, {10, -1, 8}, {11, 6, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(rows.visible_row(c.shown), c.visible) << c.shown;
        EXPECT_EQ(rows.hiding(c.shown), c.hiding) << c.shown;
        if (c.visible >= 0) {
            EXPECT_EQ(rows.shown_row(c.visible), c.shown) << c.visible;
        }
    }
    const std::vector<FoldedRows::Run> runs = rows.runs(1, 8);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ((std::vector<int64_t>{runs[0].visible, runs[0].shown, runs[0].length}),
              (std::vector<int64_t>{1, 1, 2}));
    EXPECT_EQ((std::vector<int64_t>{runs[1].visible, runs[1].shown, runs[1].length}),
              (std::vector<int64_t>{3, 6, 3}));
    EXPECT_EQ((std::vector<int64_t>{runs[2].visible, runs[2].shown, runs[2].length}),
              (std::vector<int64_t>{6, 11, 2}));

    // The outer one unfolds: the inner one stays folded and now hides its own rows.
    rows.unfold(2);
    EXPECT_EQ(rows.hidden(), 1 + 2);
    EXPECT_EQ(rows.visible_row(4), -1);
    EXPECT_EQ(rows.visible_row(5), 4);
    rows.unfold_range(0, 12);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(rows.visible_row(9), 9);
}

/// The window's data area as it shows on the screen now.
QImage on_screen(DataArea* area) {
    return area->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

/// The top of row k of the window in the viewport.
int viewport_y(DataArea* area, int64_t row) {
    return static_cast<int>(screen_row_height * (row + 1) -
                            area->scroller()->y_pos() * screen_row_height);
}

/// The text drawn alone at (x, y) on a blank image of the size of like.
QImage alone(const QImage& like, int x, int y, const std::string& utf8_text) {
    QImage image(like.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    DeviceContext dc(image);
    dc.text_out_utf8(x, y, utf8_text);
    return image;
}

bool same_in_band(const QImage& a, const QImage& b, int top, int left, int right) {
    for (int y = top; y < top + screen_row_height; ++y) {
        for (int x = left; x < right; ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return false;
            }
        }
    }
    return true;
}

/// Rows of the window, each drawn alone as the window draws it, on an image like the window's.
QImage rows_drawn(DataArea* area, const QImage& like, const std::vector<int64_t>& listing_rows) {
    QImage image(like.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    DeviceContext dc(image);
    for (size_t r = 0; r < listing_rows.size(); ++r) {
        area->listing().read(
            listing_rows[r], listing_rows[r] + 1, [&](int64_t, const Directory& d) {
                draw_row(dc, d, viewport_y(area, static_cast<int64_t>(r)), area->layout());
                return true;
            });
    }
    return image;
}

class FoldFrame : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* given = std::getenv("BRIMVIEW_DB")) {
            given_db = given;
        }
        frame.resize(1700, 900);
        frame.show_frame();
        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        settle();
    }
    void TearDown() override {
        given_db ? setenv("BRIMVIEW_DB", given_db->c_str(), 1) : unsetenv("BRIMVIEW_DB");
        unsetenv("BRIMVIEW_PRINT_TO");
    }
    TreeMapWindow* open(int client_width, int client_height,
                        ListingOrdering ordering = ListingOrdering::file_system) {
        auto* window = new TreeMapWindow(&frame, "Tree Map (C)", nullptr, 'C', ScanOptions{},
                                         Measure::apparent, ordering);
        EXPECT_TRUE(frame.add_child(window));
        window->resize_client(client_width, client_height);
        settle();
        window->data_area()->setFocus();
        settle();
        return window;
    }
    /// The listing's row of the directory with this name (the first one).
    static int64_t row_named(DataArea* area, const std::string& name) {
        int64_t found = -1;
        area->listing().read(0, area->count(), [&](int64_t k, const Directory& d) {
            if (found < 0 && std::string(d.name()) == name) {
                found = k;
            }
            return true;
        });
        return found;
    }
    static void click(DataArea* area, int x, int y) {
        QTest::mouseClick(area->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        settle();
    }
    static void key(DataArea* area, Qt::Key k, const QString& text = {}) {
        QTest::keyClick(area, k, Qt::NoModifier);
        (void)text;
        settle();
    }
    void use_database(const ScanDrive& drive) {
        setenv("BRIMVIEW_DB", (drive.root() + ".scans.sqlite").c_str(), 1);
    }

    std::optional<std::string> given_db;
    MdiFrame frame{"Brimview", MenuDescription{}};
};

const std::string long_name = "a directory name far too long for the room a deep row leaves";

TEST_F(FoldFrame, ADeepDrivesNumberColumnsStayInsideTheWindowAndItsNamesClip) {
    ScanDrive drive;
    use_database(drive);
    // 60 levels below the root: the deepest name needs its prefix of 120 cells and its room.
    std::string deep;
    for (int i = 1; i <= 60; ++i) {
        deep += (i > 1 ? "/d" : "d") + std::to_string(i);
    }
    drive.file(deep + "/" + long_name + "/f", 4321);
    drive.file("shallow/f", 10);
    scan_drive('C', test_scan_options());

    QImage probe(1, 1, QImage::Format_RGB32);
    const DeviceContext measure(probe);
    struct Case {
        int width;    // the data area's client width asked for
        bool clipped; // the names clip and the numbers move in
    };
    for (const Case c : {Case{1500, false}, Case{1000, true}, Case{700, true}}) {
        SCOPED_TRACE(c.width);
        TreeMapWindow* window = open(c.width, 400);
        DataArea* area = window->data_area();
        ASSERT_TRUE(area->listing().source().recorded_scan() != nullptr);
        area->wait_for_layout();
        const RowLayout unfitted =
            screen_layout(measure, area->listing().figures(), area->listing().measure());
        EXPECT_EQ(unfitted.own_x, 5 + 8 * (2 * 61 + RowLayout::name_room_cells));
        const int numbers = unfitted.right - unfitted.own_x;
        const int width = area->viewport()->width();
        const RowLayout& layout = area->layout();
        if (!c.clipped) {
            EXPECT_EQ(layout.own_x, unfitted.own_x); // as wide as it needs, no wider
            EXPECT_EQ(layout.right, unfitted.right);
        } else if (c.width == 1000) {
            EXPECT_EQ(layout.own_x, width / 8 * 8 - numbers);
            EXPECT_LE(layout.right, width);
            EXPECT_EQ(area->scroller()->x_range(), 0);
        } else {
            // Never less than the 66 characters: the rest scrolls as before.
            EXPECT_EQ(layout.own_x, 5 + 8 * fitted_name_cells);
            EXPECT_GT(area->scroller()->x_range(), 0);
        }
        EXPECT_EQ(layout.right - layout.own_x, numbers);

        // The deepest directory's row on the screen: its name clipped to what is left, its
        // own size where the column is.
        const int64_t k = row_named(area, long_name);
        ASSERT_GT(k, 60);
        area->scroller()->scroll_to(0, static_cast<long>(k) - 3);
        settle();
        const QImage image = on_screen(area);
        const int y = viewport_y(area, area->shown_row(k));
        if (c.width != 700) {
            EXPECT_TRUE(same_in_band(image, alone(image, layout.own_x, y, screen_size_text(4321)),
                                     y, layout.own_x, layout.cum_x));
        }
        std::string shown;
        int name_x = 0;
        area->listing().read(k, k + 1, [&](int64_t, const Directory& d) {
            name_x = name_left(d, area->layout());
            shown = shown_name(measure, d, shown_prefix(d), layout.own_x - name_x);
            return true;
        });
        // Clipped in every width (the deepest name has its room of ten cells at the most).
        EXPECT_NE(shown.find("..."), std::string::npos) << shown;
        EXPECT_TRUE(same_in_band(image, alone(image, name_x, y, shown), y, name_x,
                                 std::min(layout.own_x, width)));
        EXPECT_EQ(name_x, c.clipped ? 5 + 8 * ((layout.own_x - 5 - 80) / 8) : 5 + 8 * 122);
        // The tooltip over the name is the whole path.
        const QPoint at(std::min(name_x + 10, width - 10), y + 7);
        QHelpEvent hover(QEvent::ToolTip, at, area->viewport()->mapToGlobal(at));
        QApplication::sendEvent(area->viewport(), &hover);
        EXPECT_TRUE(shown_tooltip().text.starts_with(drive.root() + "/" + deep + "/" + long_name +
                                                     "\nOwn: "))
            << shown_tooltip().text;
        QToolTip::hideText();
        delete window;
        settle();
    }
}

TEST_F(FoldFrame, AShallowListingKeepsItsColumnsInEveryWidth) {
    TempDir root;
    install_tree_file(root, example_drive());
    for (int width : {300, 1400}) {
        TreeMapWindow* window = open(width, 300);
        const RowLayout& layout = window->data_area()->layout();
        const RowLayout usual;
        EXPECT_EQ(layout.own_x, usual.own_x) << width;
        EXPECT_EQ(layout.subdirs_x, usual.subdirs_x) << width;
        EXPECT_EQ(layout.right, usual.right) << width;
        delete window;
    }
}

/// The example drive's rows: ROOT, DOS, WINDOWS (SYSTEM, TEMP), BRIM.
constexpr int64_t windows_row = 2;
constexpr int64_t brim_row = 5;

TEST_F(FoldFrame, AClickOnABranchsConnectorFoldsItAndAnotherUnfoldsIt) {
    TempDir root;
    install_tree_file(root, example_drive());
    TreeMapWindow* window = open(600, 200);
    DataArea* area = window->data_area();
    const QImage unfolded = on_screen(area);
    ASSERT_EQ(area->rows(), 6);
    const long range = area->scroller()->y_range();

    // WINDOWS's connector ├─ takes x 5 to 21 of its row; its name begins at 21.
    const int y = viewport_y(area, windows_row);
    click(area, 12, y + 8);
    EXPECT_TRUE(area->folded(windows_row));
    EXPECT_EQ(area->selected_row(), windows_row);
    EXPECT_EQ(area->rows(), 4);
    EXPECT_EQ(area->scroller()->y_range(), range - 2);
    EXPECT_EQ(area->listed_row(3), brim_row);
    EXPECT_EQ(area->shown_row(3), -1);
    EXPECT_EQ(window->branch_folds().paths, (std::set<std::string>{"C:\\WINDOWS"}));

    // BRIM moves up under WINDOWS, and SYSTEM and TEMP are gone from the window.
    const QImage folded = on_screen(area);
    const QImage expected = rows_drawn(area, folded, {0, 1, windows_row, brim_row});
    EXPECT_TRUE(same_in_band(folded, expected, viewport_y(area, 3), 0, 560));
    for (int r = 4; r < 6; ++r) {
        EXPECT_TRUE(same_in_band(folded, expected, viewport_y(area, r), 0, 560)) << r;
    }
    // The mark on WINDOWS's connector: a box of 7 pixels around (13, y + 8), white inside, a
    // plus in it; the connector's vertical line (x 5) goes on to BRIM.
    const int mid = y + 8;
    EXPECT_EQ(folded.pixel(10, mid), qRgb(0, 0, 0));           // the box's left side
    EXPECT_EQ(folded.pixel(16, mid - 3), qRgb(0, 0, 0));       // its top right corner
    EXPECT_EQ(folded.pixel(11, mid - 2), qRgb(255, 255, 255)); // inside
    EXPECT_EQ(folded.pixel(13, mid - 1), qRgb(0, 0, 0));       // the plus
    EXPECT_EQ(folded.pixel(12, mid), qRgb(0, 0, 0));
    EXPECT_EQ(unfolded.pixel(11, mid - 2), qRgb(255, 255, 255));
    EXPECT_EQ(unfolded.pixel(13, mid - 1), qRgb(255, 255, 255));
    EXPECT_EQ(folded.pixel(5, viewport_y(area, 3) + 2), qRgb(0, 0, 0));

    // A click on the name selects without folding; one on the mark unfolds: the face is the
    // unfolded one again, to the pixel (but the selection's colours).
    click(area, 40, viewport_y(area, 1) + 7);
    EXPECT_EQ(area->selected_row(), 1);
    EXPECT_TRUE(area->folded(windows_row));
    click(area, 13, mid);
    EXPECT_FALSE(area->folded(windows_row));
    EXPECT_TRUE(window->branch_folds().paths.empty());
    area->select(-1);
    settle();
    EXPECT_EQ(on_screen(area), unfolded);

    // A directory without subdirectories has nothing to fold.
    click(area, 12, viewport_y(area, 1) + 8);
    EXPECT_FALSE(area->folded(1));
    EXPECT_EQ(area->rows(), 6);
    delete window;
}

TEST_F(FoldFrame, TheKeysFoldUnfoldAndMoveAmongTheRowsInView) {
    TempDir root;
    install_tree_file(root, example_drive());
    TreeMapWindow* window = open(600, 200);
    DataArea* area = window->data_area();
    const QImage unfolded = on_screen(area);
    area->select(windows_row);
    settle();

    key(area, Qt::Key_Left);
    EXPECT_TRUE(area->folded(windows_row));
    key(area, Qt::Key_Down); // over the folded subdirectories
    EXPECT_EQ(area->selected_row(), brim_row);
    key(area, Qt::Key_Up);
    EXPECT_EQ(area->selected_row(), windows_row);
    key(area, Qt::Key_Left); // folded already: to its parent
    EXPECT_EQ(area->selected_row(), 0);
    key(area, Qt::Key_End);
    EXPECT_EQ(area->selected_row(), brim_row);

    area->select(windows_row);
    key(area, Qt::Key_Right);
    EXPECT_FALSE(area->folded(windows_row));
    key(area, Qt::Key_Right); // unfolded: to its first subdirectory
    EXPECT_EQ(area->selected_row(), 3);
    key(area, Qt::Key_Minus); // SYSTEM has no subdirectories
    EXPECT_EQ(area->rows(), 6);

    // Folds within folds: '-' on WINDOWS and on the root leaves the root alone, with its mark
    // after its name; '+' on the root shows WINDOWS still folded; '*' unfolds all of them.
    area->select(windows_row);
    key(area, Qt::Key_Minus);
    key(area, Qt::Key_Home);
    key(area, Qt::Key_Minus);
    EXPECT_EQ(area->rows(), 1);
    EXPECT_EQ(area->scroller()->y_range(), 1);
    area->select(-1);
    settle();
    const QImage root_alone = on_screen(area);
    QImage probe(1, 1, QImage::Format_RGB32);
    const DeviceContext dc(probe);
    const int after_name = 5 + dc.get_text_extent_utf8("\\ (ROOT) ").cx;
    const int mark = after_name + 4 + 3; // half a cell on from the name, then half the box
    const int y = viewport_y(area, 0);
    EXPECT_EQ(root_alone.pixel(mark - 3, y + 8), qRgb(0, 0, 0));
    EXPECT_EQ(root_alone.pixel(mark, y + 7), qRgb(0, 0, 0));
    EXPECT_EQ(root_alone.pixel(mark - 2, y + 6), qRgb(255, 255, 255));
    EXPECT_EQ(root_alone.pixel(40, viewport_y(area, 1) + 7), qRgb(255, 255, 255));

    area->select(0);
    key(area, Qt::Key_Plus);
    EXPECT_EQ(area->rows(), 4);
    EXPECT_TRUE(area->folded(windows_row));
    key(area, Qt::Key_Asterisk);
    EXPECT_EQ(area->rows(), 6);
    EXPECT_FALSE(area->folded(windows_row));
    EXPECT_TRUE(window->branch_folds().paths.empty());
    area->select(-1);
    settle();
    EXPECT_EQ(on_screen(area), unfolded);

    // Without a selection Left and Right scroll across, as they always have.
    window->resize_client(300, 200);
    settle();
    ASSERT_GT(area->scroller()->x_range(), 0);
    key(area, Qt::Key_Right);
    EXPECT_EQ(area->scroller()->x_pos(), 1);
    delete window;
}

TEST_F(FoldFrame, SelectingAHiddenDirectoryUnfoldsTheBranchesAroundIt) {
    TempDir root;
    install_tree_file(root, example_drive());
    TreeMapWindow* window = open(600, 200);
    DataArea* area = window->data_area();
    area->fold(windows_row);
    area->fold(0);
    ASSERT_EQ(area->rows(), 1);
    area->select(4); // TEMP, inside both
    EXPECT_EQ(area->rows(), 6);
    EXPECT_EQ(area->shown_row(4), 4);
    EXPECT_TRUE(window->branch_folds().paths.empty());
    delete window;
}

TEST_F(FoldFrame, ATreeFilesFoldsAreKeptByPathThroughAReload) {
    TempDir root;
    install_tree_file(root, example_drive());
    TreeMapWindow* window = open(600, 200);
    DataArea* area = window->data_area();
    area->fold(windows_row);
    // A directory comes in before WINDOWS.
    std::vector<FixtureRow> rows = example_drive();
    rows.insert(rows.begin() + 2, FixtureRow{"\xC3\xC4"
                                             "APPS",
                                             "C:\\APPS", 10, std::string(12, ' '), 0x10, 1, 1});
    install_tree_file(root, rows);
    window->reload(ScanOptions{});
    EXPECT_FALSE(area->folded(windows_row));
    EXPECT_TRUE(area->folded(windows_row + 1));
    EXPECT_EQ(area->rows(), 5);
    EXPECT_EQ(area->listed_row(4), brim_row + 1);
    delete window;
}

TEST_F(FoldFrame, TheFindAndThePrintoutGoByTheRowsInView) {
    TempDir root;
    install_tree_file(root, example_drive());
    TreeMapWindow* window = open(600, 200);
    DataArea* area = window->data_area();
    area->select(windows_row);
    key(area, Qt::Key_Left);
    area->select(0);
    settle();

    QTest::keyClick(area, Qt::Key_F, Qt::ControlModifier);
    settle();
    FindBar* bar = window->find_bar();
    ASSERT_FALSE(bar->isHidden());
    QTest::keyClicks(bar->line_edit(), "TEMP");
    bar->wait(); // the search runs on the find's thread
    settle();
    EXPECT_EQ(bar->status(), "Not found");
    EXPECT_EQ(area->selected_row(), 0);

    TempDir out;
    const std::string pdf = out / "folded.pdf";
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    Printer printer;
    TreePrintout printout("BRIM Print", *area);
    ASSERT_TRUE(printer.print(&frame, printout));
    const std::string text = pdf_text(pdf, 1);
    EXPECT_NE(text.find("WINDOWS"), std::string::npos) << text;
    EXPECT_NE(text.find("BRIM"), std::string::npos) << text;
    EXPECT_EQ(text.find("SYSTEM"), std::string::npos) << text;
    EXPECT_EQ(text.find("TEMP"), std::string::npos) << text;

    // Unfolded, the find reaches TEMP again.
    area->unfold(windows_row);
    bar->find_next();
    bar->wait();
    settle();
    EXPECT_EQ(area->selected_row(), 4);
    delete window;
}

TEST_F(FoldFrame, EachWindowKeepsItsFoldsByPathThroughAReload) {
    ScanDrive drive;
    use_database(drive);
    drive.file("M/M1/f", 100);
    drive.file("M/M2/f", 200);
    drive.file("Z/Z1/Z2/f", 5000);
    scan_drive('C', test_scan_options());

    for (ListingOrdering ordering :
         {ListingOrdering::file_system, ListingOrdering::largest_first}) {
        SCOPED_TRACE(ordering == ListingOrdering::file_system ? "file system" : "largest first");
        TreeMapWindow* window = open(600, 300, ordering);
        TreeMapWindow* other = open(600, 300, ordering);
        DataArea* area = window->data_area();
        ASSERT_TRUE(area->listing().source().recorded_scan() != nullptr);
        const int64_t m = row_named(area, "M");
        area->fold(m);
        EXPECT_TRUE(area->folded(m));
        EXPECT_FALSE(other->data_area()->folded(m));
        EXPECT_EQ(window->branch_folds().paths, (std::set<std::string>{drive.root() + "/M"}));
        area->fold(row_named(area, "Z1")); // inside a branch that is not folded
        const int64_t rows = area->rows();

        // A new scan puts directories before M (and into it): M's row moves, and M stays
        // folded wherever it is.
        drive.file("A/A1/f", 100000);
        drive.file("B/f", 100000);
        drive.file("M/M3/f", 10);
        scan_drive('C', test_scan_options());
        window->reload(ScanOptions{});
        const int64_t moved = row_named(area, "M");
        EXPECT_NE(moved, m);
        EXPECT_TRUE(area->folded(moved));
        EXPECT_EQ(area->rows(), rows + 3);
        EXPECT_EQ(area->shown_row(row_named(area, "M3")), -1);
        EXPECT_TRUE(area->folded(row_named(area, "Z1")));
        EXPECT_EQ(area->shown_row(row_named(area, "Z2")), -1);
        // The row after M in the window is the one after its subtree of four.
        if (moved + 4 < area->count()) {
            EXPECT_EQ(area->listed_row(area->shown_row(moved) + 1), moved + 4);
        }
        delete other;
        delete window;
        std::filesystem::remove_all(drive / "A");
        std::filesystem::remove_all(drive / "B");
        std::filesystem::remove_all(drive / "M/M3");
        scan_drive('C', test_scan_options());
    }
}

TEST_F(FoldFrame, AFoldHidesTheRemovedDirectoriesOfItsBranchWhileTheChangeColumnShows) {
    ScanDrive drive;
    use_database(drive);
    drive.file("G/keep/f", 10);
    drive.file("G/old/older/f", 20);
    drive.file("Z/f", 30);
    scan_drive('C', test_scan_options());
    TreeMapWindow* window = open(900, 300);
    DataArea* area = window->data_area();
    const int64_t older = window->listed_scan();
    ASSERT_GT(older, 0);
    std::filesystem::remove_all(drive / "G/old");
    scan_drive('C', test_scan_options());
    window->reload(ScanOptions{});
    const int64_t g = row_named(area, "G");
    area->fold(g);
    const int64_t folded_rows = area->rows();

    // The column brings G's removed old and older in, inside G's subtree: hidden with it.
    bool done = false;
    area->show_changes(older, [&](const std::string& error) {
        EXPECT_EQ(error, "");
        done = true;
    });
    area->changes()->wait();
    for (int i = 0; i < 200 && !done; ++i) {
        settle();
    }
    ASSERT_NE(area->shown_changes(), nullptr);
    EXPECT_TRUE(area->folded(g));
    EXPECT_EQ(area->rows(), folded_rows);
    EXPECT_EQ(area->listed_row(area->shown_row(g) + 1), row_named(area, "Z"));
    area->unfold(g);
    EXPECT_EQ(area->rows(), folded_rows + 1 + 2);
    area->fold(g);
    EXPECT_EQ(area->rows(), folded_rows);
    area->hide_changes();
    EXPECT_TRUE(area->folded(g));
    EXPECT_EQ(area->rows(), folded_rows);
    delete window;
}

} // namespace

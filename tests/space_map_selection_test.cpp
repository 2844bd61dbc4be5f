// The space map's selection and the frame's Directory menu on it: a real drive scanned into a
// real database, the map opened through the frame and driven by synthetic clicks and keys; the
// menu states, the clipboard, the context menu's items and the map after a rescan.

#include "charts/space_layout.h"
#include "platform/gui/scroller.h"
#include "shell_fixture.h"
#include "view_test_app.h"
#include "view_titles.h"
#include "views/spacemap/space_map_window.h"
#include "views/treemap/data_area.h"
#include "views/treemap/tree_map_window.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int open_command = 1061;
constexpr int copy_command = 1062;
constexpr int chart_command = 1063;
constexpr int rescan_command = 1064;
constexpr int trash_command = 1065;
constexpr int space_map_command_id = 1045;
constexpr int tree_map_command_id = 1023;
constexpr int bar_graph_command_id = 1021;
constexpr int files_in_space_map_command = 1057;

std::vector<bool> item_states(MainFrame* frame) {
    return {frame->menu_item_enabled(open_command), frame->menu_item_enabled(copy_command),
            frame->menu_item_enabled(chart_command), frame->menu_item_enabled(rescan_command),
            frame->menu_item_enabled(trash_command)};
}

void wait_for_map(SpaceMapWindow* w) {
    for (int i = 0; i < 1000 && !w->map_ready(); ++i) {
        settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(w->map_ready());
    settle();
}

// The middle of a tile: of directory k's own files when `files`, else of its undivided tile.
QPoint tile_centre(SpaceMapWindow* w, int32_t k, bool files) {
    for (const SpaceTile& tile : w->layout()->tiles) {
        if (tile.node == k && tile.files == files) {
            const PixelRect p = pixels_of(tile.rect);
            return {(p.left + p.right) / 2, (p.top + p.bottom) / 2};
        }
    }
    ADD_FAILURE() << "no tile of directory " << k;
    return {};
}

// Drive C: A (5,000 bytes of its own) with A1 (20,000) and A2 (10,000), and B (7,000); the
// scan's directories are root 0, A 1, A1 2, A2 3, B 4, BRIM 5.
class SpaceMapSelection : public ::testing::Test {
  protected:
    void SetUp() override {
        shell.drive_c().make_file("A/own", 5000);
        shell.drive_c().make_file("A/A1/f", 20000);
        shell.drive_c().make_file("A/A2/f", 10000);
        shell.drive_c().make_file("B/f", 7000);
        shell.frame()->set_measure(Measure::apparent);
    }
    std::string root() const { return shell.drive_c().path(); }
    SpaceMapWindow* map(OpenView& view) {
        auto* w = dynamic_cast<SpaceMapWindow*>(view.window());
        EXPECT_NE(w, nullptr);
        if (w != nullptr) {
            wait_for_map(w);
        }
        return w;
    }

    ShellFixture shell;
};

TEST_F(SpaceMapSelection, AClickSelectsForTheDirectoryMenuAndCopyPathCopiesIt) {
    OpenView view(shell.frame(), space_map_command_id);
    SpaceMapWindow* w = map(view);
    ASSERT_NE(w, nullptr);
    const std::vector<bool> greyed(5, false);
    const std::vector<bool> enabled(5, true);
    EXPECT_EQ(item_states(shell.frame()), greyed);
    QGuiApplication::clipboard()->setText("before");
    shell.frame()->commands().send_command(copy_command); // nothing selected: nothing copied
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, tile_centre(w, 2, false));
    settle();
    ASSERT_EQ(w->selected(), 2);
    ASSERT_TRUE(w->selected_directory());
    EXPECT_EQ(item_states(shell.frame()), enabled);
    shell.frame()->commands().send_command(copy_command);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), root() + "/A/A1");

    // A's own files tile selects A; the right button selects too.
    QTest::mouseClick(w->viewport(), Qt::RightButton, {}, tile_centre(w, 1, true));
    settle();
    ASSERT_EQ(w->selected(), 1);
    shell.frame()->commands().send_command(copy_command);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), root() + "/A");

    // Another view active: its own (empty) selection greys the items; back, they are enabled.
    {
        OpenView bar(shell.frame(), bar_graph_command_id);
        EXPECT_EQ(item_states(shell.frame()), greyed);
    }
    settle();
    ASSERT_EQ(shell.frame()->active_child(), w);
    EXPECT_EQ(item_states(shell.frame()), enabled);

    w->select(-1);
    EXPECT_FALSE(w->selected_directory());
    EXPECT_EQ(item_states(shell.frame()), greyed);
}

TEST_F(SpaceMapSelection, TheContextMenuHoldsTheDirectoryCommandsAndTheZooms) {
    OpenView view(shell.frame(), space_map_command_id);
    SpaceMapWindow* w = map(view);
    ASSERT_NE(w, nullptr);
    w->select(2);
    const QPoint at = tile_centre(w, 2, false);
    for (auto open :
         {std::function<void()>([&] {
              QContextMenuEvent menu(QContextMenuEvent::Mouse, at, w->viewport()->mapToGlobal(at));
              QApplication::sendEvent(w->viewport(), &menu);
          }),
          std::function<void()>([&] { QTest::keyClick(w, Qt::Key_F10, Qt::ShiftModifier); }),
          std::function<void()>([&] {
              QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                     w->mapToGlobal(QPoint(5, 5)));
              QApplication::sendEvent(w, &menu);
          })}) {
        std::vector<QString> shown;
        QTimer::singleShot(0, [&] {
            if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : popup->actions()) {
                    if (!a->isSeparator()) {
                        shown.push_back(a->text() + (a->isEnabled() ? "" : " (greyed)"));
                    }
                }
                popup->close();
            }
        });
        open();
        // A1 holds no subdirectories: there is nothing to zoom into.
        EXPECT_EQ(shown, (std::vector<QString>{"&Open in File Manager", "&Copy Path",
                                               "C&hart This Directory", "&Rescan This Directory",
                                               "Move to &Trash", "Zoom &In (greyed)",
                                               "Zoom &Out (greyed)"}));
    }
    // The frame's item chosen in the map's menu acts on the map's selection.
    QTimer::singleShot(0, [] {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QTest::keyClick(popup, Qt::Key_C);
        }
    });
    QGuiApplication::clipboard()->setText("before");
    QTest::keyClick(w, Qt::Key_F10, Qt::ShiftModifier);
    settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), root() + "/A/A1");
}

TEST_F(SpaceMapSelection, ARescanReloadsTheMapStillZoomedIntoTheSameDirectory) {
    OpenView view(shell.frame(), space_map_command_id);
    SpaceMapWindow* w = map(view);
    ASSERT_NE(w, nullptr);
    w->zoom_in(1);
    wait_for_map(w);
    ASSERT_EQ(w->zoom_root(), 1);
    ASSERT_NE(w->tree(), nullptr);
    EXPECT_EQ(w->tree()->weight(2), 20000);

    shell.drive_c().make_file("A/A1/new", 40000);
    shell.drive_c().make_dirs("A/A1/deeper");
    w->select(2);
    shell.frame()->commands().send_command(rescan_command);
    settle(); // the map hears of the rescan from the event loop
    wait_for_map(w);
    // A1 stays selected, with its new figures.
    ASSERT_TRUE(w->selected_directory());
    EXPECT_EQ(w->selected(), 2);
    EXPECT_EQ(w->selected_directory()->native_path, root() + "/A/A1");
    EXPECT_EQ(w->selected_directory()->cumulative, 60000);
    EXPECT_EQ(item_states(shell.frame()), std::vector<bool>(5, true));
    // A1 has a directory more below it; A's index has not moved.
    ASSERT_EQ(w->tree()->size(), 7);
    EXPECT_EQ(w->zoom_root(), 1);
    EXPECT_EQ(title_parts(w->windowTitle()).directory, root() + "/A");
    EXPECT_EQ(w->tree()->weight(1), 75000);
    int32_t a1 = -1;
    for (int32_t k = 0; k < w->tree()->size(); ++k) {
        if (w->tree()->weight(k) == 60000) {
            a1 = k;
        }
    }
    ASSERT_GT(a1, 1);
    const PixelRect box = pixels_of(w->layout()->box_of(a1)->rect);
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {},
                      QPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2));
    settle();
    ASSERT_TRUE(w->selected_directory());
    EXPECT_EQ(w->selected_directory()->native_path, root() + "/A/A1");
    EXPECT_EQ(w->selected_directory()->cumulative, 60000);
}

TEST_F(SpaceMapSelection, SelectionsFollowEachOtherBetweenTheTreeMapAndTheSpaceMap) {
    // Forty directories of AA before B in the listing, so that B's row is out of the tree
    // map's first screenful; their bytes are too few for rectangles of their own.
    for (int k = 0; k < 40; ++k) {
        shell.drive_c().make_file("AA/d" + std::to_string(100 + k) + "/f", 1);
    }
    OpenView tree_view(shell.frame(), tree_map_command_id);
    auto* tree = dynamic_cast<TreeMapWindow*>(tree_view.window());
    ASSERT_NE(tree, nullptr);
    tree->resize_client(440, 200);
    OpenView view(shell.frame(), space_map_command_id);
    SpaceMapWindow* w = map(view);
    ASSERT_NE(w, nullptr);
    const auto tree_selection = [tree] {
        return tree->selected_directory() ? tree->selected_directory()->native_path
                                          : std::string("(none)");
    };

    // A click on B in the space map selects B in the tree map, scrolled into its view.
    int32_t b = -1;
    for (int32_t k = 1; k < w->tree()->size(); ++k) {
        if (w->tree()->weight(k) == 7000) {
            b = k;
        }
    }
    ASSERT_EQ(b, 45);
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, tile_centre(w, b, false));
    settle();
    EXPECT_EQ(w->selected(), b);
    EXPECT_EQ(tree_selection(), root() + "/B");
    EXPECT_EQ(tree->selected_row(), b);
    DataArea* area = tree->data_area();
    ASSERT_NE(area->scroller(), nullptr);
    const long top = area->scroller()->y_pos();
    const long rows_shown = area->client_rect().bottom / 15;
    EXPECT_GT(top, 0);
    EXPECT_LE(top, b + 1);
    EXPECT_GT(top + rows_shown, b + 1);
    // The space map stays the active view with its selection.
    EXPECT_EQ(shell.frame()->active_child(), w);
    EXPECT_EQ(w->selected_directory()->native_path, root() + "/B");

    // A2 selected in the tree map is outlined in the space map.
    area->select(3);
    settle();
    ASSERT_EQ(tree_selection(), root() + "/A/A2");
    EXPECT_EQ(w->selected(), 3);
    const PixelRect a2 = pixels_of(w->layout()->box_of(3)->rect);
    const QImage picture = client_picture(w);
    const int middle = (a2.top + a2.bottom) / 2;
    EXPECT_EQ(picture.pixel(a2.left, middle) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(picture.pixel(a2.left + 1, middle) & 0xFFFFFF, 0xFFFFFFu);

    // A directory too small for a rectangle of its own outlines the one it lies in; zoomed
    // into A, the map zooms out to show B.
    int32_t small = -1;
    for (int32_t k = 1; k < w->tree()->size() && small < 0; ++k) {
        if (w->tree()->weight(k) == 1 && w->layout()->box_of(k) == nullptr) {
            small = k;
        }
    }
    ASSERT_GT(small, 0);
    area->select(small);
    settle();
    EXPECT_EQ(w->selected(), small);
    const SpaceBox* z = w->layout()->box_of(w->tree()->node(small).parent);
    ASSERT_NE(z, nullptr);
    const PixelRect zp = pixels_of(z->rect);
    EXPECT_EQ(client_picture(w).pixel(zp.left, (zp.top + zp.bottom) / 2) & 0xFFFFFF, 0x000000u);
    w->zoom_in(1);
    wait_for_map(w);
    area->select(b);
    wait_for_map(w);
    EXPECT_EQ(w->zoom_root(), 0);
    EXPECT_EQ(w->selected(), b);

    // Another kind of view does not follow, nor is it followed; neither is a second space map.
    OpenView bar(shell.frame(), bar_graph_command_id);
    OpenView second_view(shell.frame(), space_map_command_id);
    SpaceMapWindow* second = map(second_view);
    ASSERT_NE(second, nullptr);
    w->select(1);
    EXPECT_EQ(tree_selection(), root() + "/A");
    EXPECT_EQ(second->selected(), -1);
    second->select(2);
    EXPECT_EQ(tree_selection(), root() + "/A/A1");
    EXPECT_EQ(w->selected(), 1);
    auto* bar_view = dynamic_cast<SelectingView*>(bar.window());
    ASSERT_NE(bar_view, nullptr);
    EXPECT_FALSE(bar_view->selected_directory());
    // Selecting nothing is not passed on.
    second->select(-1);
    EXPECT_EQ(tree_selection(), root() + "/A/A1");
}

TEST_F(SpaceMapSelection, FilesInSpaceMapGivesTheLargestFilesTilesOfTheirOwn) {
    shell.drive_c().make_file("A/A1/small", 3000);
    OpenView view(shell.frame(), space_map_command_id);
    SpaceMapWindow* w = map(view);
    ASSERT_NE(w, nullptr);
    // Off at first: no file tiles.
    EXPECT_FALSE(shell.frame()->files_in_space_map());
    EXPECT_FALSE(shell.menu_item("&Options", "Files in Space &Map")->isChecked());
    for (const SpaceTile& tile : w->layout()->tiles) {
        EXPECT_EQ(tile.file, -1);
    }
    const QImage before = client_picture(w);
    const PixelRect a1 = pixels_of(w->layout()->box_of(2)->rect);
    const PixelRect b = pixels_of(w->layout()->box_of(4)->rect);

    shell.frame()->commands().send_command(files_in_space_map_command);
    wait_for_map(w);
    EXPECT_TRUE(shell.frame()->files_in_space_map());
    EXPECT_TRUE(shell.menu_item("&Options", "Files in Space &Map")->isChecked());
    EXPECT_TRUE(QSettings("brimview", "brimview").value("views/files_in_space_map").toBool());
    // A1's two files each have a tile inside A1's, the larger first; their tooltips name them.
    std::vector<std::string> in_a1;
    for (const SpaceTile& tile : w->layout()->tiles) {
        if (tile.node == 2 && tile.file >= 0) {
            const PixelRect p = pixels_of(tile.rect);
            EXPECT_GE(p.left, a1.left);
            EXPECT_LE(p.right, a1.right);
            in_a1.push_back(w->tooltip_at((p.left + p.right) / 2, (p.top + p.bottom) / 2));
        }
    }
    EXPECT_EQ(in_a1, (std::vector<std::string>{root() + "/A/A1/f\nSize: 20,000 bytes",
                                               root() + "/A/A1/small\nSize: 3,000 bytes"}));
    // A1 shows its files' cushions and labels; B's one file is all of B's bytes.
    const QImage after = client_picture(w);
    int changed = 0;
    for (int y = a1.top; y < a1.bottom; ++y) {
        for (int x = a1.left; x < a1.right; ++x) {
            changed += after.pixel(x, y) != before.pixel(x, y);
        }
    }
    EXPECT_GT(changed, (a1.right - a1.left) * (a1.bottom - a1.top) / 4);
    const QPoint b_middle((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    EXPECT_EQ(w->tooltip_at(b_middle.x(), b_middle.y()), root() + "/B/f\nSize: 7,000 bytes");
    // A click on a file's tile selects its directory.
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, b_middle);
    EXPECT_EQ(w->selected(), 4);

    // A space map opened now has them too; switched off, both lose them.
    OpenView second_view(shell.frame(), space_map_command_id);
    SpaceMapWindow* second = map(second_view);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->file_tiles());
    shell.frame()->commands().send_command(files_in_space_map_command);
    wait_for_map(w);
    wait_for_map(second);
    for (SpaceMapWindow* m : {w, second}) {
        EXPECT_FALSE(m->file_tiles());
        for (const SpaceTile& tile : m->layout()->tiles) {
            EXPECT_EQ(tile.file, -1);
        }
    }
    w->select(-1);
    EXPECT_EQ(client_picture(w), before) << "the map as it was";
}

} // namespace

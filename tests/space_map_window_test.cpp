// The space map window on the offscreen platform, from a real scan database and from a tree
// file alone: pixels at known places, the labels and the legend, the tooltip, selection and zoom
// by synthetic mouse and key events, the title, and the printed page read back from its PDF.
#include "views/spacemap/space_map_window.h"

#include "charts/space_colours.h"
#include "pdf_reading.h"
#include "pie_tree_fixture.h"
#include "platform/gui/printer.h"
#include "scan/scan_options.h"
#include "scan_db_fixture.h"
#include "shown_text.h"
#include "view_test_app.h"
#include "view_titles.h"
#include "views/common/chart_colours.h"
#include "views/common/shown_size_units.h"
#include "views/common/view_protocol.h"
#include "views/spacemap/space_map_legend.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

/// Drive C in the scan database: A of 6,000 bytes, B of 4,000 (B1 2,000 and B2 1,000 below
/// its own 1,000), C of 500, "Ünïcode Ωmega" of 10, and 50 bytes in the root itself. Indexes:
/// root 0, A 1, B 2, B1 3, B2 4, C 5, Ünïcode 6.
std::vector<FixtureDirectory> map_drive() {
    return {
        {0, "", 50, 4096, 1, 1'600'000'000},
        {1, "A", 6000, 8192, 3, 1'600'000'000},
        {1, "B", 1000, 4096, 2, 1'600'000'000},
        {2, "B1", 2000, 4096, 1, 1'600'000'000},
        {2, "B2", 1000, 4096, 1, 1'600'000'000},
        {1, "C", 500, 4096, 1, 1'600'000'000},
        {1, "Ünïcode Ωmega", 10, 4096, 1, 1'600'000'000},
    };
}

/// A temporary scan database (BRIMVIEW_DB) and drive C mapped to a temporary directory, in UTC.
class SpaceMapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        database_ = db_dir_ / "scans.sqlite";
        setenv("BRIMVIEW_DB", database_.c_str(), 1);
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        unsetenv("BRIMVIEW_DB");
        unsetenv("TZ");
        tzset();
    }
    /// Records the scan of drive C, the fixture's root "/srv/drive", which drive C then names.
    void record_scan() {
        ASSERT_GT(write_scan(database_, 'C', map_drive()), 0);
        set_drive_map({{'C', "/srv/drive"}});
    }

    SpaceMapWindow* open_map(Measure measure = Measure::apparent, Printer* printer = nullptr) {
        auto* w = new SpaceMapWindow(app_.frame, "Drive C Space Map", printer, 'C', ScanOptions{},
                                     measure);
        EXPECT_TRUE(app_.frame->add_child(w));
        wait_for_map(w);
        return w;
    }
    static void wait_for_map(SpaceMapWindow* w) {
        for (int i = 0; i < 1000 && !w->map_ready(); ++i) {
            settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(w->map_ready());
        settle();
    }
    static QPoint centre_of(SpaceMapWindow* w, int32_t directory) {
        const SpaceBox* box = w->layout()->box_of(directory);
        EXPECT_NE(box, nullptr) << "directory " << directory;
        if (box == nullptr) {
            return {};
        }
        const PixelRect p = pixels_of(box->rect);
        return {(p.left + p.right) / 2, (p.top + p.bottom) / 2};
    }

    FixtureDrive drive_;
    TempDir db_dir_;
    std::string database_;
    ViewTestApp app_;
};

TEST(SpaceMapColours, AreTheChartColours) {
    // The map draws from the core's table; the other charts from the views' one.
    for (size_t i = 0; i < chart_colours.size(); ++i) {
        const uint32_t core = chart_rgb[i];
        EXPECT_EQ(chart_colours[i],
                  rgb(int(core >> 16) & 0xFF, int(core >> 8) & 0xFF, int(core) & 0xFF))
            << "entry " << i;
    }
}

TEST_F(SpaceMapTest, DrawsTheBiggestDirectoryInTheFirstColourAtItsCentre) {
    record_scan();
    const int before = printable_view_count();
    SpaceMapWindow* w = open_map();
    EXPECT_EQ(w->objectName().toStdString(), "BRVSPACEWIN");
    EXPECT_EQ(printable_view_count(), before + 1);
    EXPECT_EQ(own_title(w->windowTitle()), "Drive C Space Map");

    const QImage picture = client_picture(w);
    const Rect client = w->client_rect();
    ASSERT_EQ(picture.width(), client.width());
    ASSERT_EQ(w->layout()->width, client.width());
    // A, the largest top-level directory, in blue; B, the next, in green; C in red.
    const QPoint a = centre_of(w, 1);
    const QRgb at_a = picture.pixel(a);
    EXPECT_EQ(qRed(at_a), 0);
    EXPECT_EQ(qGreen(at_a), 0);
    EXPECT_GE(qBlue(at_a), 200);
    const QRgb at_b1 = picture.pixel(centre_of(w, 3));
    EXPECT_EQ(qRed(at_b1), 0);
    EXPECT_GE(qGreen(at_b1), 120);
    EXPECT_EQ(qBlue(at_b1), 0);
    const QRgb at_c = picture.pixel(centre_of(w, 5));
    EXPECT_GE(qRed(at_c), 60);
    EXPECT_EQ(qGreen(at_c), 0);
    EXPECT_EQ(qBlue(at_c), 0);
    // A's rectangle holds 6,000 of the 10,560 bytes.
    const PixelRect box = pixels_of(w->layout()->box_of(1)->rect);
    const double share = double(box.right - box.left) * (box.bottom - box.top) /
                         (double(client.width()) * client.height());
    EXPECT_NEAR(share, 6000.0 / 10560, 0.01);

    w->close_window();
    settle();
    EXPECT_EQ(printable_view_count(), before);
}

TEST_F(SpaceMapTest, LargeTilesAreLabelledAndTheLegendNamesTheColours) {
    record_scan();
    SpaceMapWindow* w = open_map();
    const QImage picture = client_picture(w);
    // The map as shaded, without its labels.
    RgbImage shaded;
    shade_space_map(*w->layout(), shaded);
    const auto changed_in = [&](int32_t k) {
        const PixelRect p = pixels_of(w->layout()->box_of(k)->rect);
        int n = 0;
        for (int y = p.top; y < p.bottom; ++y) {
            for (int x = p.left; x < p.right; ++x) {
                n += (picture.pixel(x, y) & 0xFFFFFF) != (shaded.at(x, y) & 0xFFFFFF);
            }
        }
        return n;
    };
    // A is large: "A" and "6,000" in white at its top left. "Ünïcode Ωmega" is too small.
    EXPECT_GT(changed_in(1), 30);
    const PixelRect a = pixels_of(w->layout()->box_of(1)->rect);
    int white = 0;
    for (int y = a.top + 3; y < a.top + 31; ++y) {
        for (int x = a.left + 3; x < a.left + 43; ++x) {
            white += (picture.pixel(x, y) & 0xFFFFFF) == 0xFFFFFFu;
        }
    }
    EXPECT_GT(white, 20);
    EXPECT_EQ(changed_in(6), 0);

    // The legend under the map: each top-level directory in its colour, then the root's files.
    SpaceMapLegend* legend = w->legend();
    ASSERT_NE(legend, nullptr);
    const QRect map_place = w->viewport()->geometry();
    EXPECT_EQ(legend->geometry().top(), map_place.bottom() + 1);
    EXPECT_EQ(legend->geometry().width(), map_place.width());
    EXPECT_EQ(legend->geometry().bottom(), w->height() - 1);
    std::vector<std::pair<int, std::string>> items;
    for (const LegendItem& item : legend->items()) {
        items.emplace_back(item.colour, item.text);
    }
    using Items = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(
        items,
        (Items{{2, "A"}, {3, "B"}, {4, "C"}, {5, "Ünïcode Ωmega"}, {1, "/srv/drive (files)"}}));
    const auto shows = [](const QImage& band, QRgb colour) {
        for (int y = 0; y < band.height(); ++y) {
            for (int x = 0; x < band.width(); ++x) {
                if ((band.pixel(x, y) & 0xFFFFFF) == colour) {
                    return true;
                }
            }
        }
        return false;
    };
    const QImage band = client_picture(legend);
    EXPECT_TRUE(shows(band, 0x0000FF));
    EXPECT_TRUE(shows(band, 0x00FF00));
    EXPECT_TRUE(shows(band, 0xFF0000));
    EXPECT_TRUE(shows(band, 0x00FFFF));
    EXPECT_FALSE(shows(band, 0xFFFF00)) << "a colour that no directory has";

    // Zoomed into B, B1 keeps B's green and the legend says so alone.
    const QRgb b1_before = picture.pixel(centre_of(w, 3));
    w->zoom_in(2);
    wait_for_map(w);
    const QRgb b1_after = client_picture(w).pixel(centre_of(w, 3));
    EXPECT_EQ(qRed(b1_after), 0);
    EXPECT_GE(qGreen(b1_after), 120);
    EXPECT_EQ(qBlue(b1_after), 0);
    EXPECT_EQ(qRed(b1_before), 0);
    EXPECT_EQ(qBlue(b1_before), 0);
    ASSERT_EQ(legend->items().size(), 1u);
    EXPECT_EQ(legend->items()[0].colour, 3);
    EXPECT_EQ(legend->items()[0].text, "B");
    const QImage zoomed_band = client_picture(legend);
    EXPECT_TRUE(shows(zoomed_band, 0x00FF00));
    EXPECT_FALSE(shows(zoomed_band, 0x0000FF));
}

TEST_F(SpaceMapTest, TooltipGivesThePathAndSizes) {
    record_scan();
    SpaceMapWindow* w = open_map();
    const QPoint b1 = centre_of(w, 3);
    EXPECT_EQ(w->tooltip_at(b1.x(), b1.y()),
              "/srv/drive/B/B1\nSize: 2,000 bytes\nOwn files: 2,000 bytes in 1 file\n"
              "Subdirectories: 0");
    // B's own files have a tile of their own inside B; B1 and B2 take the rest.
    std::string found;
    const PixelRect box = pixels_of(w->layout()->box_of(2)->rect);
    for (int y = box.top; y < box.bottom && found.empty(); y += 2) {
        for (int x = box.left; x < box.right; x += 2) {
            const SpaceTile* tile = w->layout()->tile_at(x, y);
            if (tile && tile->files) {
                found = w->tooltip_at(x, y);
                break;
            }
        }
    }
    EXPECT_EQ(found, "/srv/drive/B\nSize: 4,000 bytes\nOwn files: 1,000 bytes in 2 files\n"
                     "Subdirectories: 2");
    // The tooltip event shows the same text.
    QHelpEvent help(QEvent::ToolTip, b1, w->viewport()->mapToGlobal(b1));
    QApplication::sendEvent(w->viewport(), &help);
    EXPECT_EQ(shown_tooltip().text, w->tooltip_at(b1.x(), b1.y()));
    QToolTip::hideText();
}

TEST_F(SpaceMapTest, InUnitsTheTooltipGivesTheSizesInUnits) {
    record_scan();
    SpaceMapWindow* w = open_map();
    const QPoint b1 = centre_of(w, 3);
    shown_size_units() = SizeUnits::binary;
    const std::string tooltip = w->tooltip_at(b1.x(), b1.y());
    shown_size_units() = SizeUnits::bytes;
    EXPECT_EQ(tooltip,
              "/srv/drive/B/B1\nSize: 2.0 KB\nOwn files: 2.0 KB in 1 file\nSubdirectories: 0");
}

TEST_F(SpaceMapTest, ClickSelectsDoubleClickZoomsBackspaceZoomsOut) {
    record_scan();
    SpaceMapWindow* w = open_map();
    const QPoint b1 = centre_of(w, 3);
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, b1);
    settle();
    EXPECT_EQ(w->selected(), 3);
    // The outline: black on B1's edge, white just inside it.
    const PixelRect edge = pixels_of(w->layout()->box_of(3)->rect);
    const QImage selected = client_picture(w);
    EXPECT_EQ(selected.pixel(b1.x(), edge.top) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(selected.pixel(b1.x(), edge.top + 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(selected.pixel(edge.left, b1.y()) & 0xFFFFFF, 0x000000u);

    // A double click on B zooms into B: it fills the map, its children in the colours.
    const SpaceTile* b_files = nullptr;
    for (const SpaceTile& tile : w->layout()->tiles) {
        if (tile.node == 2 && tile.files) {
            b_files = &tile;
        }
    }
    ASSERT_NE(b_files, nullptr);
    const PixelRect files = pixels_of(b_files->rect);
    QTest::mouseDClick(w->viewport(), Qt::LeftButton, {},
                       QPoint((files.left + files.right) / 2, (files.top + files.bottom) / 2));
    wait_for_map(w);
    EXPECT_EQ(w->zoom_root(), 2);
    EXPECT_EQ(title_parts(w->windowTitle()).directory, "/srv/drive/B");
    const SpaceBox& top = w->layout()->boxes.front();
    EXPECT_EQ(top.node, 2);
    EXPECT_EQ(pixels_of(top.rect).right, w->client_rect().width());
    EXPECT_EQ(w->layout()->box_of(1), nullptr);
    // Zoomed in, B's children keep B's colour: B1 is green as before.
    const QRgb at_b1 = client_picture(w).pixel(centre_of(w, 3));
    EXPECT_EQ(qRed(at_b1), 0);
    EXPECT_GE(qGreen(at_b1), 120);
    EXPECT_EQ(qBlue(at_b1), 0);

    QTest::keyClick(w, Qt::Key_Backspace);
    wait_for_map(w);
    EXPECT_EQ(w->zoom_root(), 0);
    EXPECT_EQ(own_title(w->windowTitle()), "Drive C Space Map");
    EXPECT_NE(w->layout()->box_of(1), nullptr);
    // At the top, zooming out does nothing; the command zooms into the selection.
    EXPECT_TRUE(w->commands().send_command(space_map_command::zoom_out));
    EXPECT_EQ(w->zoom_root(), 0);
    w->select(2);
    EXPECT_TRUE(w->commands().send_command(space_map_command::zoom_in));
    wait_for_map(w);
    EXPECT_EQ(w->zoom_root(), 2);
    EXPECT_EQ(title_parts(w->windowTitle()).directory, "/srv/drive/B");
}

TEST_F(SpaceMapTest, ADirectoryWithoutSubdirectoriesIsSelectedNotZoomedInto) {
    record_scan();
    SpaceMapWindow* w = open_map();
    const QImage before = client_picture(w);
    // B1 holds files only: a double click, Enter and the command select it and leave the map.
    QTest::mouseDClick(w->viewport(), Qt::LeftButton, {}, centre_of(w, 3));
    settle();
    EXPECT_EQ(w->selected(), 3);
    EXPECT_FALSE(w->can_zoom_into(3));
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_TRUE(w->commands().send_command(space_map_command::zoom_in));
    settle();
    EXPECT_TRUE(w->map_ready());
    EXPECT_EQ(w->zoom_root(), 0);
    EXPECT_EQ(title_parts(w->windowTitle()).own, "Drive C Space Map");
    // The same map, with B1 outlined.
    const QImage after = client_picture(w);
    const PixelRect b1 = pixels_of(w->layout()->box_of(3)->rect);
    EXPECT_EQ(after.pixel(centre_of(w, 1)), before.pixel(centre_of(w, 1)));
    EXPECT_EQ(after.pixel(b1.left, centre_of(w, 3).y()) & 0xFFFFFF, 0x000000u);
    // B, which has subdirectories, can be zoomed into; the root and the zoomed one cannot.
    EXPECT_TRUE(w->can_zoom_into(2));
    EXPECT_FALSE(w->can_zoom_into(0));
    w->zoom_in(2);
    wait_for_map(w);
    EXPECT_FALSE(w->can_zoom_into(2));
}

TEST_F(SpaceMapTest, TheContextMenuZoomsInAndOut) {
    record_scan();
    SpaceMapWindow* w = open_map();
    // Chooses the item by its mnemonic in the menu the right button opens; the items' texts
    // and states are noted first.
    const auto choose = [w](const QPoint& at, Qt::Key key) {
        std::vector<std::pair<std::string, bool>> items;
        QTimer::singleShot(0, [&items, key] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                return;
            }
            for (QAction* a : menu->actions()) {
                items.emplace_back(a->text().toStdString(), a->isEnabled());
            }
            QTest::keyClick(menu, key);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->viewport()->mapToGlobal(at));
        QApplication::sendEvent(w->viewport(), &event);
        return items;
    };
    const QPoint b1 = centre_of(w, 3);
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, b1);
    using Items = std::vector<std::pair<std::string, bool>>;
    // B1 has no subdirectories: nothing to zoom into.
    EXPECT_EQ(choose(b1, Qt::Key_Escape), (Items{{"Zoom &In", false}, {"Zoom &Out", false}}));
    w->select(2);
    EXPECT_EQ(choose(b1, Qt::Key_I), (Items{{"Zoom &In", true}, {"Zoom &Out", false}}));
    wait_for_map(w);
    EXPECT_EQ(w->zoom_root(), 2);
    EXPECT_EQ(choose(QPoint(5, 5), Qt::Key_O), (Items{{"Zoom &In", false}, {"Zoom &Out", true}}));
    wait_for_map(w);
    EXPECT_EQ(w->zoom_root(), 0);
}

TEST_F(SpaceMapTest, ResizingLaysTheMapOutAgain) {
    record_scan();
    SpaceMapWindow* w = open_map();
    w->resize_client(300, 120);
    wait_for_map(w);
    EXPECT_EQ(w->layout()->width, 300);
    EXPECT_EQ(w->layout()->height, 120);
    const QImage picture = client_picture(w);
    EXPECT_GE(qBlue(picture.pixel(centre_of(w, 1))), 200);
}

TEST_F(SpaceMapTest, DiskUsageIsInTheTitle) {
    record_scan();
    SpaceMapWindow* w = open_map(Measure::disk);
    EXPECT_EQ(w->measure(), Measure::disk);
    EXPECT_EQ(own_title(w->windowTitle()), "Drive C Space Map on disk");
    // On disk the drive holds 32,768 bytes, A 8,192 of them.
    EXPECT_EQ(w->tree()->weight(0), 32768);
    EXPECT_EQ(w->tree()->weight(1), 8192);
}

TEST_F(SpaceMapTest, AScanOfAnotherRootIsNotTheDrives) {
    // The database's scan of drive C is of /srv/drive; drive C now names the fixture's
    // directory, which has a tree file of its own.
    ASSERT_GT(write_scan(database_, 'C', map_drive()), 0);
    drive_.write({{"C:\\", 10}, {"C:\\DOS", 300}});
    SpaceMapWindow* w = open_map();
    EXPECT_EQ(w->tree()->size(), 2);
    const QPoint dos = centre_of(w, 1);
    EXPECT_EQ(w->tooltip_at(dos.x(), dos.y()).substr(0, 7), "C:\\DOS\n");
}

TEST_F(SpaceMapTest, ATreeFileNewerThanTheScanIsMapped) {
    // A scan of the drive's own root that ended 599 seconds ago, and a tree file from before it,
    // then from after it (by a scan that could not record into the database).
    {
        std::string error;
        auto database = ScanDatabase::open_for_writing(database_, error);
        ASSERT_TRUE(database) << error;
        ScanWriter writer(*database);
        const int64_t start_ns = int64_t(std::time(nullptr) - 600) * 1'000'000'000;
        ASSERT_TRUE(writer.begin_scan({'C', drive_.dir().path(), start_ns, "{}"}));
        for (const FixtureDirectory& d : map_drive()) {
            ASSERT_TRUE(writer.add_directory(
                {d.depth, d.name, d.attr, d.own_apparent, d.own_disk, d.files, d.newest_mtime}));
        }
        ASSERT_TRUE(writer.finish_scan(start_ns + 1'000'000'000));
    }
    drive_.write({{"C:\\", 10}, {"C:\\DOS", 300}});
    const std::string tree_file = drive_.dir() / "BRIM/BRV32.TRE";
    const auto set_time = [&tree_file](time_t t) {
        const struct timespec times[2] = {{t, 0}, {t, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, tree_file.c_str(), times, 0), 0);
    };
    set_time(std::time(nullptr) - 700);
    {
        SpaceMapWindow* w = open_map();
        EXPECT_EQ(w->tree()->size(), 7) << "the scan, newer than the tree file";
        w->close_window();
        settle();
    }
    set_time(std::time(nullptr) - 500);
    SpaceMapWindow* w = open_map();
    EXPECT_EQ(w->tree()->size(), 2);
}

TEST_F(SpaceMapTest, WithoutADatabaseScanTheTreeFileIsMapped) {
    drive_.write(
        {{"C:\\", 10}, {"C:\\DOS", 300}, {"C:\\WINDOWS", 100}, {"C:\\WINDOWS\\SYSTEM", 500}});
    SpaceMapWindow* w = open_map(Measure::disk);
    EXPECT_EQ(w->measure(), Measure::apparent);
    EXPECT_EQ(own_title(w->windowTitle()),
              "Drive C Space Map (apparent sizes: the tree file holds no disk usage)");
    // WINDOWS, 600 bytes with SYSTEM below it, is the largest: blue; DOS green.
    EXPECT_EQ(w->tree()->node(3).parent, 2);
    const QImage picture = client_picture(w);
    EXPECT_GE(qBlue(picture.pixel(centre_of(w, 3))), 150);
    EXPECT_GE(qGreen(picture.pixel(centre_of(w, 1))), 150);
    const QPoint dos = centre_of(w, 1);
    EXPECT_EQ(w->tooltip_at(dos.x(), dos.y()),
              "C:\\DOS\nSize: 300 bytes\nOwn files: 300 bytes in 0 files\nSubdirectories: 0");
}

TEST_F(SpaceMapTest, ATreeFileHasNoFileTiles) {
    drive_.write({{"C:\\", 10}, {"C:\\DOS", 300}, {"C:\\WINDOWS", 100}});
    SpaceMapWindow* plain = open_map();
    const QImage without = client_picture(plain);
    auto* w = new SpaceMapWindow(app_.frame, "Drive C Space Map", nullptr, 'C', ScanOptions{},
                                 Measure::apparent, true);
    ASSERT_TRUE(app_.frame->add_child(w));
    wait_for_map(w);
    EXPECT_TRUE(w->file_tiles());
    for (const SpaceTile& tile : w->layout()->tiles) {
        EXPECT_EQ(tile.file, -1);
    }
    EXPECT_EQ(client_picture(w), without);
}

TEST_F(SpaceMapTest, PrintsAHeadingAndTheMap) {
    // The drive of the other tests with a directory below "Ünïcode Ωmega", to zoom into.
    std::vector<FixtureDirectory> directories = map_drive();
    directories.push_back({2, "Ω", 5, 4096, 1, 1'600'000'000});
    ASSERT_GT(write_scan(database_, 'C', directories), 0);
    set_drive_map({{'C', "/srv/drive"}});
    const std::string pdf = db_dir_ / "map.pdf";
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    Printer printer;
    SpaceMapWindow* w = open_map(Measure::apparent, &printer);
    w->zoom_in(2);
    wait_for_map(w);
    EXPECT_TRUE(w->commands().send_command(view_command::print_request));
    settle();
    unsetenv("BRIMVIEW_PRINT_TO");
    ASSERT_EQ(pdf_pages(pdf), 1);
    EXPECT_NE(pdf_info(pdf).find("BRIM Space Map Print"), std::string::npos);
    const std::string text = pdf_text(pdf);
    EXPECT_NE(text.find("Brimview for Windows"), std::string::npos) << text;
    // The scan ended at 1,700,000,001 seconds: 2023-11-14 22:13 UTC.
    EXPECT_NE(text.find("Drive C Space Map, apparent size, scanned 2023-11-14 22:13"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("/srv/drive/B"), std::string::npos) << text;
    // The labels of B's children and the legend under the map.
    EXPECT_NE(text.find("B1"), std::string::npos) << text;
    EXPECT_NE(text.find("2,000"), std::string::npos) << text;
    EXPECT_NE(text.find(legend_shading_note), std::string::npos) << text;

    // A name outside code page 437 is printed as it is.
    const std::string unicode_pdf = db_dir_ / "unicode.pdf";
    setenv("BRIMVIEW_PRINT_TO", unicode_pdf.c_str(), 1);
    w->zoom_in(6);
    wait_for_map(w);
    EXPECT_EQ(title_parts(w->windowTitle()).directory, "/srv/drive/Ünïcode Ωmega");
    EXPECT_TRUE(w->commands().send_command(view_command::print_request));
    settle();
    unsetenv("BRIMVIEW_PRINT_TO");
    const std::string unicode_text = pdf_text(unicode_pdf);
    EXPECT_NE(unicode_text.find("/srv/drive/Ünïcode Ωmega"), std::string::npos) << unicode_text;
}

} // namespace

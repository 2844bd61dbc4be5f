// The Largest Files view of a drive scanned into a scan database: its rows drawn on an offscreen
// image compared with their texts drawn alone, the order in each measure, the clipped path and
// its tooltip, the message without a database scan, and the printout read back from a PDF file.
#include "fixture_texts.h"
#include "gui_test_support.h"
#include "pdf_reading.h"
#include "platform/gui/device_context.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/printer.h"
#include "scan/drive_scan.h"
#include "scan_fixture.h"
#include "shown_text.h"
#include "view_titles.h"
#include "views/common/shown_size_units.h"
#include "views/largest_files/file_rows.h"
#include "views/largest_files/file_table.h"
#include "views/largest_files/files_area.h"
#include "views/largest_files/files_printout.h"
#include "views/largest_files/largest_files_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QToolTip>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <sys/time.h>

// Takes the URLs the desktop would open.
class FolderCatcher : public QObject {
    Q_OBJECT
  public:
    // Filled in order of arrival. The menu test expects exactly one entry, so an action that
    // opened its folder twice would show here.
    std::vector<QUrl> urls;
  public slots:
    // Has to be a slot with one QUrl parameter: QDesktopServices finds it at run time by the name
    // "open" given to setUrlHandler.
    void open(const QUrl& url) { urls.push_back(url); }
};

namespace {

// The tests expect row k with its top at row_height * (k + 1): row 0 at y 15, row 2 at y 45.
constexpr int row_height = 15;

// Makes paint public, so a test can draw the rows into an image without showing a window.
class PaintedFiles : public FilesArea {
  public:
    explicit PaintedFiles(FileTable table) : FilesArea(nullptr, std::move(table)) {
        // The same width as the image of painted(). A test that needs a narrower path column
        // resizes the area afterwards.
        resize(700, 300);
    }
    using FilesArea::paint;
};

QImage painted(PaintedFiles& area, int rows) {
    // One band above the first row and one below the last: 3 rows give 75 pixels, with rows at 15,
    // 30 and 45.
    QImage image(700, row_height * (rows + 2), QImage::Format_RGB32);
    // A new QImage has undefined pixels. Without the fill, two images could differ where nothing
    // was drawn.
    image.fill(Qt::white);
    DeviceContext dc(image);
    area.paint(dc, Rect{0, 0, image.width(), image.height()});
    return image;
}

/// The texts drawn alone at their places on a blank image of the same size.
QImage alone(const QImage& like, const std::vector<std::pair<QPoint, std::string>>& texts) {
    // Same size, format and background as the painted image, so that strips of both compare pixel
    // for pixel. The context keeps its initial state: a row matches only if the view draws it in
    // that font and colour too.
    QImage image(like.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    DeviceContext dc(image);
    for (const auto& [at, text] : texts) {
        dc.text_out_utf8(at.x(), at.y(), text);
    }
    return image;
}

int width_of(const std::string& text) {
    // Text is only measured here, so a single pixel is enough of an image to make a context on.
    QImage probe(1, 1, QImage::Format_RGB32);
    const DeviceContext dc(probe);
    return dc.get_text_extent_utf8(text).cx;
}

/// Sets a file's modification time (seconds since 1970).
void touch(const std::string& path, int64_t mtime) {
    // utimes takes the access time first and the modification time second; both get the same whole
    // second.
    const timeval times[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
    // A failed ASSERT leaves only this helper. The test is marked as failed but runs on.
    ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

/// A file whose bytes are all written, so that it takes its size on the disk.
void solid_file(const std::string& path, size_t size) {
    // The stream closes when the function returns, so a touch() after the call sets a time that no
    // late write changes.
    std::ofstream out(path, std::ios::binary);
    out << std::string(size, 'x');
}

constexpr int64_t jan_2020 = 1577934240; // 2020-01-02 03:04 UTC

// Gives each test its own drive and scan database, with dates in UTC. The environment belongs to
// the whole process, so SetUp keeps the values it found and TearDown puts them back.
class LargestFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // Copied into a string before setenv, which may invalidate the pointer getenv returned. An
        // empty optional means the variable was not set, which differs from set to nothing.
        if (const char* given = std::getenv("BRIMVIEW_DB")) {
            given_db = given;
        }
        setenv("BRIMVIEW_DB", (drive.root() + ".scans.sqlite").c_str(), 1);
        if (const char* tz = std::getenv("TZ")) {
            given_tz = tz;
        }
        setenv("TZ", "UTC", 1);
        // The C library takes a changed TZ for certain only after tzset. The expected date texts
        // hold only in UTC.
        tzset();
    }
    void TearDown() override {
        given_db ? setenv("BRIMVIEW_DB", given_db->c_str(), 1) : unsetenv("BRIMVIEW_DB");
        given_tz ? setenv("TZ", given_tz->c_str(), 1) : unsetenv("TZ");
        tzset();
        // Set by the printing tests only. Clearing it here covers a test that an ASSERT ended
        // early, so a later test does not print to its file.
        unsetenv("BRIMVIEW_PRINT_TO");
    }
    /// A drive with a sparse film, a solid document and a small note, each with its time.
    void make_drive() {
        // More than a signed 32-bit number holds (2,147,483,647), so a size cut to 32 bits
        // anywhere on the way would show.
        drive.file("Videos/film.mkv", 3'000'000'000);
        touch(drive / "Videos/film.mkv", jan_2020);
        // An ofstream creates no directories, so Docs must exist before solid_file writes into it.
        drive.dir("Docs");
        solid_file(drive / "Docs/report.pdf", 300'000);
        touch(drive / "Docs/report.pdf", jan_2020 + 86400);
        drive.file("note.txt", 1234);
        touch(drive / "note.txt", jan_2020 + 60);
        // Comes last, because the scan records the sizes and times as it finds them.
        scan_drive('C', test_scan_options());
    }

    ScanDrive drive;
    std::optional<std::string> given_db;
    std::optional<std::string> given_tz;
};

TEST_F(LargestFiles, RowsShowSizeDateAndPathLargestFirstInEachMeasure) {
    make_drive();
    FileTable apparent = read_file_table('C', Measure::apparent);
    ASSERT_TRUE(apparent.from_database) << apparent.message;
    ASSERT_GE(apparent.rows.size(), 3u);
    EXPECT_EQ(apparent.rows[0].path, drive / "Videos/film.mkv");
    EXPECT_EQ(apparent.rows[0].name(), "film.mkv");
    EXPECT_EQ(apparent.rows[0].size, 3'000'000'000);
    EXPECT_EQ(apparent.rows[1].path, drive / "Docs/report.pdf");
    EXPECT_EQ(apparent.rows[2].path, drive / "note.txt");

    // On the disk the sparse film takes next to nothing: the solid document comes first.
    const FileTable disk = read_file_table('C', Measure::disk);
    ASSERT_GE(disk.rows.size(), 3u);
    EXPECT_EQ(disk.rows[0].path, drive / "Docs/report.pdf");
    // Not an exact size, since disk space is given in whole blocks: with blocks of 4,096 bytes,
    // 300,000 bytes take 74 of them, or 303,104.
    EXPECT_GE(disk.rows[0].size, 300'000);

    // The table is moved into the area, so apparent must not be read from here on.
    PaintedFiles area(std::move(apparent));
    const QImage image = painted(area, 3);
    const FileLayout& layout = area.layout();
    std::vector<std::pair<QPoint, std::string>> texts;
    const std::string sizes[] = {"3,000,000,000", "300,000", "1,234"};
    const std::string dates[] = {"2020-01-02 03:04", "2020-01-03 03:04", "2020-01-02 03:05"};
    for (int k = 0; k < 3; ++k) {
        const int y = row_height * (k + 1);
        // Right-aligned: each text starts its own width to the left of size_right, so all three
        // end at the same x.
        texts.push_back({QPoint(layout.size_right - width_of(sizes[k]), y), sizes[k]});
        texts.push_back({QPoint(layout.date_x, y), dates[k]});
        // Drawn whole, so the row matches only while the path fits its column at this width.
        texts.push_back({QPoint(layout.path_x, y), area.table().rows[static_cast<size_t>(k)].path});
    }
    const QImage expected = alone(image, texts);
    for (int k = 0; k < 3; ++k) {
        const int y = row_height * (k + 1);
        // The strip spans the full width, so a stray mark anywhere in the row fails as well. The
        // band above the rows and any rows after the third are left out.
        EXPECT_EQ(image.copy(0, y, image.width(), row_height),
                  expected.copy(0, y, image.width(), row_height))
            << "row " << k;
    }
}

TEST_F(LargestFiles, InUnitsTheSizesAreRightAlignedInTheSameColumn) {
    make_drive();
    PaintedFiles area(read_file_table('C', Measure::apparent));
    // The setting is shared by the whole program. It goes back to bytes right after painting,
    // before any check, so later tests do not see binary units.
    shown_size_units() = SizeUnits::binary;
    const QImage image = painted(area, 3);
    shown_size_units() = SizeUnits::bytes;
    const FileLayout& layout = area.layout();
    // Divided by powers of 1024 and rounded to one decimal: 3,000,000,000 / 1024^3 is 2.79,
    // 300,000 / 1024 is 292.97 and 1,234 / 1024 is 1.21.
    const std::string sizes[] = {"2.8 GB", "293.0 KB", "1.2 KB"};
    for (int k = 0; k < 3; ++k) {
        const int y = row_height * (k + 1);
        const QImage expected =
            alone(image, {{QPoint(layout.size_right - width_of(sizes[k]), y), sizes[k]}});
        // Ends at date_x, because the expected image holds the sizes alone, without dates or
        // paths.
        EXPECT_EQ(image.copy(0, y, layout.date_x, row_height),
                  expected.copy(0, y, layout.date_x, row_height))
            << "row " << k;
    }
}

TEST_F(LargestFiles, ALongPathKeepsItsNameAfterTheDotsAndIsWholeInTheTooltip) {
    const std::string folder = "a folder with a name much too long to show whole in its column";
    drive.file(folder + "/" + folder + "/big.iso", 5'000'000);
    scan_drive('C', test_scan_options());

    PaintedFiles area(read_file_table('C', Measure::apparent));
    area.resize(500, 300);
    settle();
    const FileRow& row = area.table().rows.at(0);
    QImage probe(1, 1, QImage::Format_RGB32);
    const DeviceContext dc(probe);
    // The expected text comes from the view's own function, so the image below proves only that
    // the view draws this text. The checks in between prove the text itself: its start, the whole
    // name after the dots, and its width.
    const std::string shown = shown_file_path(dc, row, area.layout().path_width);
    EXPECT_TRUE(shown.ends_with(".../big.iso")) << shown;
    EXPECT_TRUE(shown.starts_with(drive.root())) << shown;
    EXPECT_LE(dc.get_text_extent_utf8(shown).cx, area.layout().path_width);
    const QImage image = painted(area, 1);
    const QImage expected = alone(image, {{QPoint(area.layout().path_x, row_height), shown}});
    EXPECT_EQ(
        image.copy(area.layout().path_x, row_height, 500 - area.layout().path_x, row_height),
        expected.copy(area.layout().path_x, row_height, 500 - area.layout().path_x, row_height));

    // The whole path is the tooltip of its row, anywhere along it; nothing below the last.
    EXPECT_EQ(area.path_at(20, row_height + 7), row.path);
    // The middle of the first band past the last row. With 2 rows, the last covers y 30 to 44 and
    // this is 52.
    const int below = static_cast<int>(row_height * (area.count() + 1)) + 7;
    EXPECT_EQ(area.path_at(20, below), "");
    QHelpEvent hover(
        QEvent::ToolTip, QPoint(area.layout().path_x + 4, row_height + 7),
        area.viewport()->mapToGlobal(QPoint(area.layout().path_x + 4, row_height + 7)));
    // Sent to the viewport, where a scroll area gets its mouse events. sendEvent returns once the
    // event is handled, so the tooltip can be read at once.
    QApplication::sendEvent(area.viewport(), &hover);
    EXPECT_EQ(shown_tooltip().text, row.path);
    QToolTip::hideText();
}

TEST_F(LargestFiles, WithoutADatabaseScanTheViewSaysSoOnScreenAndOnPaper) {
    drive.file("note.txt", 10);
    ScanOptions unrecorded = test_scan_options();
    // The drive is still scanned, but the database gets no record of it, which is the case the
    // message is for.
    unrecorded.record_in_database = false;
    scan_drive('C', unrecorded);

    const FileTable table = read_file_table('C', Measure::apparent);
    EXPECT_FALSE(table.from_database);
    EXPECT_TRUE(table.rows.empty());
    EXPECT_EQ(table.message, "No scan of drive C is in the scan database.\n"
                             "Regen Tree scans the drive and records it.");
    PaintedFiles area(table);
    const QImage image = painted(area, 2);
    // The whole image is compared, not strips: without a scan the view draws these two lines and
    // nothing else, no column captions either.
    EXPECT_EQ(
        image,
        alone(image, {{QPoint(5, row_height), "No scan of drive C is in the scan database."},
                      {QPoint(5, 2 * row_height), "Regen Tree scans the drive and records it."}}));

    TempDir out;
    const std::string pdf = out / "none.pdf";
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    MdiFrame frame("Brimview", MenuDescription{});
    frame.show_frame();
    Printer printer;
    FilesPrintout printout("BRIM Print", area.table());
    // An ASSERT, since the checks below read the PDF that this call writes.
    ASSERT_TRUE(printer.print(&frame, printout));
    EXPECT_EQ(pdf_pages(pdf), 1);
    const std::string text = pdf_text(pdf, 1);
    EXPECT_NE(text.find("Largest Files of drive C"), std::string::npos) << text;
    EXPECT_NE(text.find("No scan of drive C is in the scan database."), std::string::npos) << text;
    EXPECT_NE(text.find("Regen Tree scans the drive and records it."), std::string::npos) << text;
}

TEST_F(LargestFiles, TheWindowPrintsEveryFileOverAsManyPagesAsTheyTake) {
    // More files than a page holds: 120 files of distinct sizes.
    for (int i = 1; i <= 120; ++i) {
        // Counting from 1001 gives every name four digits, so no path is the beginning of another.
        // With f1 and f10, the search for a second copy below would find f10 when looking for f1.
        drive.file("many/f" + std::to_string(1000 + i), 1000 * i);
    }
    scan_drive('C', test_scan_options());

    TempDir out;
    const std::string pdf = out / "files.pdf";
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    MdiFrame frame("Brimview", MenuDescription{});
    frame.show_frame();
    Printer printer;
    auto* window = new LargestFilesWindow(&frame, "Drive C Largest Files", &printer, 'C',
                                          ScanOptions{}, Measure::disk);
    // The title was passed without the measure; the window adds "on disk" itself.
    EXPECT_EQ(own_title(window->windowTitle()), "Drive C Largest Files on disk");
    // The 120 and the tree file that the scan was writing.
    ASSERT_GE(window->files_area()->count(), 120);
    FilesPrintout printout("BRIM Print", window->files_area()->table());
    ASSERT_TRUE(printer.print(&frame, printout));
    const int per_page = printout.lines_per_page();
    // Guarantees at least two pages; on a single page the test would say nothing about page
    // breaks.
    ASSERT_LT(per_page, 120);
    const int64_t rows = window->files_area()->count();
    // Division rounded up: 121 rows at 50 a page give (121 + 49) / 50 = 3 pages.
    EXPECT_EQ(pdf_pages(pdf), (rows + per_page - 1) / per_page);
    const std::string first = pdf_text(pdf, 1);
    EXPECT_NE(first.find("Brimview for Windows - Largest Files of drive C - sizes on disk"),
              std::string::npos)
        << first;
    for (const char* caption : {"Size", "Modified", "Path"}) {
        EXPECT_NE(first.find(caption), std::string::npos) << caption;
    }
    // Every file is printed once, each on its own line with its path.
    const std::string all = pdf_text(pdf);
    for (int i = 1; i <= 120; ++i) {
        const std::string path = drive / ("many/f" + std::to_string(1000 + i));
        const size_t at = all.find(path);
        EXPECT_NE(at, std::string::npos) << path;
        // Searches on from just after the first hit, so a file repeated at a page break is found.
        EXPECT_EQ(all.find(path, at + 1), std::string::npos) << path;
    }
    // Deleted by hand so that it goes before the printer it was given, a local destroyed at the
    // end of the test.
    delete window;
}

} // namespace

// The file menu: Copy Path and Open Containing Folder for the selected file, greyed without a
// selection and for a name that is not UTF-8, whose path could not be given back byte for byte.
TEST_F(LargestFiles, TheFileMenuCopiesThePathAndOpensTheFolderOfTheSelectedFile) {
    make_drive();
    // The byte 0xff never occurs in UTF-8. The second scan is needed because make_drive has
    // already scanned without this file.
    drive.file("odd\xff/name.bin", 2000);
    scan_drive('C', test_scan_options());
    PaintedFiles area(read_file_table('C', Measure::apparent));
    ASSERT_GE(area.count(), 4);
    QMenu* menu = area.file_menu();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Open Containing &Folder");
    EXPECT_EQ(menu->actions()[1]->text(), "&Copy Path");
    for (QAction* action : menu->actions()) {
        EXPECT_FALSE(action->isEnabled()) << "nothing selected";
    }

    // Selecting changes which actions are enabled, so the menu is asked for again after each
    // selection instead of keeping the earlier pointer.
    area.select(1); // Docs/report.pdf
    for (QAction* action : area.file_menu()->actions()) {
        EXPECT_TRUE(action->isEnabled());
    }
    // Emptied first, so the path found afterwards can only come from the action.
    QGuiApplication::clipboard()->clear();
    area.file_menu()->actions()[1]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), drive / "Docs/report.pdf");

    FolderCatcher catcher;
    // Sends file URLs to the catcher, so no file manager opens. The handler is removed before the
    // ASSERT that could leave the test, as the catcher is a local.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    area.file_menu()->actions()[0]->trigger();
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.urls.size(), 1u);
    // The folder's URL, not that of the file in it.
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(QString::fromStdString(drive / "Docs")));

    // Found by name instead of a fixed row, since the scan may list files of its own between the
    // known ones.
    int64_t odd = -1;
    for (int64_t k = 0; k < area.count(); ++k) {
        if (area.table().rows[static_cast<size_t>(k)].name() == "name.bin") {
            odd = k;
        }
    }
    ASSERT_GE(odd, 0);
    area.select(odd);
    for (QAction* action : area.file_menu()->actions()) {
        EXPECT_FALSE(action->isEnabled()) << "a name that is not UTF-8";
    }
}

#include "largest_files_test.moc"

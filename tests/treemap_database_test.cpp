// The tree map of a drive scanned into a scan database, and of a tree file alone: rows drawn on
// an offscreen image compared column by column with their texts drawn alone, the tooltip's path,
// the title for the measure, and the printout read back from a PDF file.
#include "fixture_texts.h"
#include "gui_test_support.h"
#include "pdf_reading.h"
#include "platform/drives.h"
#include "platform/gui/device_context.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/printer.h"
#include "platform/gui/scroller.h"
#include "scan/drive_scan.h"
#include "scan/recorded_scan_source.h"
#include "scan/tree_file_drive_source.h"
#include "scan_fixture.h"
#include "shown_text.h"
#include "treefile/tree_file.h"
#include "treemap_fixture.h"
#include "view_titles.h"
#include "views/treemap/data_area.h"
#include "views/treemap/heading_area.h"
#include "views/treemap/listing_source.h"
#include "views/treemap/tree_map_window.h"
#include "views/treemap/tree_printout.h"
#include "views/treemap/tree_row.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QThread>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The painted images, the resized areas and the heading images are sized from this width. The
// column edges handed to same_in_row have to lie inside it, because pixels outside a QImage cannot
// be compared.
constexpr int image_width = 700;

/// The data area with its paint open to the test.
class ListedArea : public DataArea {
  public:
    // Takes no parent and lists drive C. The tests read listing() straight after construction, so
    // the scan or the installed tree file has to be in place before one of these is made.
    explicit ListedArea(Measure measure = Measure::apparent)
        : DataArea(nullptr, "Data Area", 'C', ScanOptions{}, measure) {}
    using DataArea::paint;
};

/// The listing from its top, rows 0 to rows − 1, as the window paints it.
QImage painted(ListedArea& area, int rows) {
    // Two bands more than the rows asked for: one above row 0, since row k starts at (k + 1) row
    // heights, and one spare below the last. For 9 rows that is 11 bands, with row 8 in the tenth.
    QImage image(image_width, screen_row_height * (rows + 2), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the fill is what makes the blank parts of a column
    // comparable.
    image.fill(Qt::white);
    DeviceContext dc(image);
    area.paint(dc, Rect{0, 0, image.width(), image.height()});
    return image;
}

/// The text drawn alone at (x, y) on a blank image of the same size.
QImage alone(const QImage& like, int x, int y, const std::string& utf8_text) {
    // The same size as the painted image lets one pair of coordinates address both, so a text
    // placed at a column's x can be compared without any offset.
    QImage image(like.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    DeviceContext dc(image);
    dc.text_out_utf8(x, y, utf8_text);
    return image;
}

/// True when the two images agree on the band of row k between x = left and right.
bool same_in_row(const QImage& a, const QImage& b, int64_t k, int left, int right) {
    // The comparison is exact, and blank pixels count: stray ink anywhere in the band fails it,
    // not just a wrong letter. The left edge is inclusive and the right one exclusive, so the next
    // column's x can be passed as the right edge.
    const int top = static_cast<int>(screen_row_height * (k + 1));
    for (int y = top; y < top + screen_row_height; ++y) {
        for (int x = left; x < right; ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return false;
            }
        }
    }
    return true;
}

// The top of row k's band, by the same arithmetic as same_in_row: one row height stays free above
// row 0. The two have to change together, or expected texts are drawn in one band and compared in
// another.
int row_y(int64_t k) {
    return static_cast<int>(screen_row_height * (k + 1));
}

// Splits on runs of white space, so a printed line can be compared without regard to the width of
// its column gaps. A blank line gives an empty vector.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

/// The listing's rows by name (the name after the glyphs, whole), with their figures.
struct Row {
    // The row's index in the listing, which row_y turns into a place on the image.
    int64_t k;
    // How many bytes of the tree line come before the name.
    int prefix;
    int64_t own, own_disk, cumulative;
};
// The names are copied into the keys. Directories of the same name share one entry and the last
// one read wins: a chain of five equal names leaves just its deepest row here, so a test that
// needs a particular one of them has to know its index.
std::map<std::string, Row> rows_of(ListingSource& listing) {
    std::map<std::string, Row> rows;
    listing.read(0, listing.count(), [&](int64_t k, const Directory& d) {
        const int j = shown_prefix(d);
        rows[std::string(d.tree_line.substr(static_cast<size_t>(j)))] =
            Row{k, j, d.own_size, d.own_disk, d.cumulative_size};
        return true;
    });
    return rows;
}

// Points the scan database at a file of the test's own, so scans recorded by one test are not
// mixed with the user's, and puts the environment back afterwards.
class DatabaseTreeMap : public ::testing::Test {
  protected:
    void SetUp() override {
        // The value is copied into a string before the setenv below, which may invalidate the
        // pointer getenv returned.
        if (const char* given = std::getenv("BRIMVIEW_DB")) {
            given_db = given;
        }
        // The suffix is appended to the root's path without a slash, so the database lies beside
        // the scanned directory and not in it, where it would be counted among the drive's files.
        setenv("BRIMVIEW_DB", (drive.root() + ".scans.sqlite").c_str(), 1);
    }
    void TearDown() override {
        // An empty optional means the variable was not set, which differs from set to an empty
        // text: the first is unset again, the second is restored as it was.
        given_db ? setenv("BRIMVIEW_DB", given_db->c_str(), 1) : unsetenv("BRIMVIEW_DB");
        unsetenv("BRIMVIEW_PRINT_TO");
    }
    // Counts the records by opening the tree file itself, independently of any listing, so a test
    // can tell which of the two sources a listing came from. A failed open is reported, but the
    // count is still returned.
    int64_t tree_file_records() {
        TreeFile file;
        EXPECT_EQ(file.open('C', true), 0);
        return file.count();
    }

    ScanDrive drive;
    std::optional<std::string> given_db;
};

// 44 ASCII characters, so its bytes are the same in UTF-8 and in code page 437 and one constant
// serves both sources. The clipping checks rely on its beginning, "a directory".
const std::string long_name = "a directory name far too long for its column";

} // namespace

TEST_F(DatabaseTreeMap, EveryDirectoryOfADeepTreeHasItsRowAndUtf8NamesShowWhole) {
    // The literal is split before the e because a hex escape takes in every hex digit that
    // follows: unsplit, the last escape would be read as 9FE, which does not fit in a char.
    drive.file("Sch\xC3\xB6ne Gr\xC3\xBC\xC3\x9F"
               "e/f",
               1234);
    // C:\deep is 7 characters and each level adds 15: 22, 37, 52, 67, 82. The last two levels of
    // the chain are therefore the ones past 66.
    std::string deep = "deep";
    for (int i = 0; i < 5; ++i) {
        deep += "/abcdefghijklmn";
    }
    drive.file(deep + "/bottom", 7000); // C:\deep\abcdefghijklmn\... passes 66 characters
    scan_drive('C', test_scan_options());

    ListedArea area;
    ASSERT_TRUE(area.listing().source().recorded_scan() != nullptr);
    EXPECT_EQ(area.count(), 9); // the root, BRIM, the UTF-8 one, deep and its chain of 5
    // Fewer records in the tree file than rows in the listing shows that the nine rows cannot have
    // come from the tree file.
    EXPECT_LT(tree_file_records(), 9);
    const std::map<std::string, Row> rows = rows_of(area.listing());
    const QImage image = painted(area, 9);
    const RowLayout& layout = area.layout();
    EXPECT_EQ(layout.own_x, screen_own_size_x); // the deepest prefix leaves room for a name

    const Row& utf8 = rows.at("Sch\xC3\xB6ne Gr\xC3\xBC\xC3\x9F"
                              "e");
    // A first-level name starts at x 21: the left margin of 5 plus two glyph columns of 8 pixels.
    // The expected text includes the blank after the name, and the comparison runs up to the own
    // size column, so leftover bytes of a badly decoded name would show.
    EXPECT_TRUE(same_in_row(image,
                            alone(image, 21, row_y(utf8.k),
                                  "Sch\xC3\xB6ne Gr\xC3\xBC\xC3\x9F"
                                  "e "),
                            utf8.k, 21, layout.own_x));

    // The deepest directory, at level 6 below deep (row 2) and its chain: its corner glyph in
    // the 11th of its 12 prefix columns (x 85), the upper half of the vertical joined to the
    // horizontal; its own size where it belongs.
    EXPECT_EQ(rows.at("deep").k, 2);
    // Row 2 is deep and its chain of five takes rows 3 to 7. The index is written out because the
    // chain's names are equal and share one entry in the map.
    const int64_t bottom = 7;
    const int y = row_y(bottom);
    // Black near the top and white near the bottom tell a corner from a branch, whose vertical
    // line would run on down to a next sibling. The third pixel, four to the right, lies on the
    // stroke towards the name.
    EXPECT_EQ(image.pixel(8 * 10 + 5, y + 3), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(8 * 10 + 5, y + 12), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(8 * 10 + 9, y + 8), qRgb(0, 0, 0));
    EXPECT_TRUE(same_in_row(image, alone(image, layout.own_x, y, screen_size_text(7000)), bottom,
                            layout.own_x, layout.cum_x));
}

TEST_F(DatabaseTreeMap, SizesBeyond32BitsShowInFullOnScreenAndOnPaper) {
    // More than 2,147,483,647, the largest signed 32-bit value, so a size narrowed anywhere on the
    // way to the screen or the page would be seen.
    drive.file("BIG/sparse", 3'000'000'000);
    drive.file("small/f", 10);
    scan_drive('C', test_scan_options());

    ListedArea area;
    ASSERT_TRUE(area.listing().source().recorded_scan() != nullptr);
    const std::map<std::string, Row> rows = rows_of(area.listing());
    const Row& big = rows.at("BIG");
    EXPECT_EQ(big.own, 3'000'000'000);
    const QImage image = painted(area, static_cast<int>(area.count()));
    const RowLayout& layout = area.layout();
    EXPECT_TRUE(same_in_row(image, alone(image, layout.own_x, row_y(big.k), "3,000,000,000"), big.k,
                            layout.own_x, layout.cum_x));

    TempDir out;
    const std::string pdf = out / "tree.pdf";
    // Names the file the print job goes to, so it has to be set before print is called.
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    MdiFrame frame("Brimview", MenuDescription{});
    frame.show_frame();
    Printer printer;
    TreePrintout printout("BRIM Print", area);
    ASSERT_TRUE(printer.print(&frame, printout));
    const std::string text = pdf_text(pdf, 1);
    bool big_row = false;
    for (const std::string& line : lines_of(text)) {
        // The whole line has to match. Three words mean that the name, own size and file count are
        // printed while the cumulative size and subdirectory columns stay blank for a directory
        // without subdirectories.
        big_row =
            big_row || words_of(line) == std::vector<std::string>{"BIG", "3,000,000,000", "1"};
    }
    EXPECT_TRUE(big_row) << text;
    // The limit of a signed 32-bit size must not appear: the tree file gives that figure for such
    // a file, so finding it would mean the printout had used the capped size.
    EXPECT_EQ(text.find("2,147,483,647"), std::string::npos);
    EXPECT_EQ(text.find("on disk"), std::string::npos);
}

TEST_F(DatabaseTreeMap, DiskUsageSaysSoInTheTitleAndShowsTheBlocks) {
    drive.file("BIG/sparse", 3'000'000'000);
    scan_drive('C', test_scan_options());

    MdiFrame frame("Brimview", MenuDescription{});
    frame.show_frame();
    // Both windows show the same drive and scan and differ only in the measure, so a difference
    // between their titles comes from the measure alone.
    auto* apparent = new TreeMapWindow(&frame, "Tree Map (C)", nullptr, 'C', ScanOptions{});
    auto* disk =
        new TreeMapWindow(&frame, "Tree Map (C)", nullptr, 'C', ScanOptions{}, Measure::disk);
    EXPECT_EQ(own_title(apparent->windowTitle()), "Tree Map (C)");
    EXPECT_EQ(own_title(disk->windowTitle()), "Tree Map (C) on disk");

    DataArea* area = disk->data_area();
    const std::map<std::string, Row> rows = rows_of(area->listing());
    const Row& big = rows.at("BIG");
    // Makes sure that the disk figure is far from the apparent 3,000,000,000, as otherwise the
    // comparison below could not tell which of the two was drawn. Where the file system stores
    // every block, the test stops here.
    ASSERT_LT(big.own_disk, 1'000'000); // sparse: next to nothing on the disk
    QImage image(image_width, row_y(big.k + 2), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The block ends the device context before the image's pixels are read.
        DeviceContext dc(image);
        // Reads the half-open range of just this one row and draws it with draw_row directly,
        // since paint is opened to the tests through ListedArea and this area belongs to a real
        // window.
        area->listing().read(big.k, big.k + 1, [&](int64_t k, const Directory& d) {
            draw_row(dc, d, row_y(k), area->layout());
            return true;
        });
    }
    EXPECT_TRUE(same_in_row(
        image, alone(image, area->layout().own_x, row_y(big.k), screen_size_text(big.own_disk)),
        big.k, area->layout().own_x, area->layout().cum_x));

    TempDir out;
    const std::string pdf = out / "disk.pdf";
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    Printer printer;
    TreePrintout printout("BRIM Print", *area);
    ASSERT_TRUE(printer.print(&frame, printout));
    EXPECT_NE(pdf_text(pdf, 1).find("Brimview for Windows - sizes on disk"), std::string::npos);
    // The windows are deleted by hand while the frame they were created with still exists.
    delete apparent;
    delete disk;
}

TEST_F(DatabaseTreeMap, ALongNameIsClippedWithDotsAndItsWholePathIsTheTooltip) {
    drive.file(long_name + "/f", 10);
    scan_drive('C', test_scan_options());

    ListedArea area;
    // path_at and the hover event below work in the area's own coordinates, so it is given a
    // definite size first.
    area.resize(image_width, 300);
    const std::map<std::string, Row> rows = rows_of(area.listing());
    const Row& row = rows.at(long_name);
    const QImage image = painted(area, static_cast<int>(area.count()));
    const int own_x = area.layout().own_x;
    // A one-pixel image is enough here: the context only measures text and draws nothing.
    QImage probe(1, 1, QImage::Format_RGB32);
    const DeviceContext dc(probe);
    // The room for the name runs from x 21 to the own size column, less the width of the blank
    // that follows it. Clipping to the full width would let that blank reach into the figures.
    const std::string shown = dc.clipped_utf8(long_name, own_x - 21 - dc.get_text_extent(" ").cx);
    // These two guard the comparison that follows: if the name fitted whole, or were clipped to
    // dots alone, matching pixels would prove nothing about clipping.
    ASSERT_TRUE(shown.ends_with("...")) << shown;
    ASSERT_TRUE(shown.starts_with("a directory")) << shown;
    EXPECT_TRUE(same_in_row(image, alone(image, 21, row_y(row.k), shown + " "), row.k, 21, own_x));

    // Over the name: the whole path; over the numbers or below the last row: nothing.
    const std::string path = drive.root() + "/" + long_name;
    // x 60 is inside the name column and 7 pixels down is inside the row. own_x + 4 falls on the
    // own size, and the row index count() is the first band past the last row.
    EXPECT_EQ(area.path_at(60, row_y(row.k) + 7), path);
    EXPECT_EQ(area.path_at(own_x + 4, row_y(row.k) + 7), "");
    EXPECT_EQ(area.path_at(60, row_y(area.count()) + 7), "");
    // The event is built and sent directly, so the test does not wait for the hover delay.
    // sendEvent returns after the event is handled, which is why the tooltip can be read on the
    // next line.
    QHelpEvent hover(QEvent::ToolTip, QPoint(60, row_y(row.k) + 7),
                     area.viewport()->mapToGlobal(QPoint(60, row_y(row.k) + 7)));
    QApplication::sendEvent(area.viewport(), &hover);
    // The tooltip starts with the whole path, then the directory's figures.
    EXPECT_EQ(shown_tooltip().text,
              path + "\nOwn: 10 bytes\nCumulative: 10 bytes\nFiles: 1\nSubdirectories: 0");
    // Takes the tooltip down so that it does not stay up into a later test.
    QToolTip::hideText();

    TempDir out;
    const std::string pdf = out / "clipped.pdf";
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    MdiFrame frame("Brimview", MenuDescription{});
    frame.show_frame();
    Printer printer;
    TreePrintout printout("BRIM Print", area);
    ASSERT_TRUE(printer.print(&frame, printout));
    const std::string text = pdf_text(pdf, 1);
    // The whole name must be missing as well as the clipped one present, or a page that printed
    // both would pass.
    EXPECT_EQ(text.find(long_name), std::string::npos);
    EXPECT_NE(text.find("a directory..."), std::string::npos) << text;
}

TEST_F(DatabaseTreeMap, WithoutADatabaseScanTheTreeFileIsListedInApparentSizes) {
    drive.file(long_name + "/f", 10);
    ScanOptions unrecorded = test_scan_options();
    // The scan then writes the tree file without recording anything in the database, which leaves
    // the tree file as the only source even though the window asks for disk usage.
    unrecorded.record_in_database = false;
    scan_drive('C', unrecorded);

    MdiFrame frame("Brimview", MenuDescription{});
    frame.show_frame();
    auto* window =
        new TreeMapWindow(&frame, "Tree Map (C)", nullptr, 'C', ScanOptions{}, Measure::disk);
    EXPECT_EQ(own_title(window->windowTitle()),
              "Tree Map (C) (apparent sizes: the tree file holds no disk usage)");
    DataArea* area = window->data_area();
    EXPECT_FALSE(area->listing().source().recorded_scan() != nullptr);
    EXPECT_EQ(area->count(), tree_file_records());
    // The tree file's code page 437 name is clipped too, and its DOS path is the tooltip.
    const std::map<std::string, Row> rows = rows_of(area->listing());
    const Row& row = rows.at(long_name);
    // A tree file listing gives the path in DOS form, from the drive letter, and not below the
    // real root as a database listing does.
    EXPECT_EQ(area->path_at(60, row_y(row.k) + 7), "C:\\" + long_name);
    QImage image(image_width, row_y(row.k + 2), QImage::Format_RGB32);
    image.fill(Qt::white);
    DeviceContext dc(image);
    area->listing().read(row.k, row.k + 1, [&](int64_t k, const Directory& d) {
        draw_row(dc, d, row_y(k), area->layout());
        return true;
    });
    const std::string shown =
        dc.clipped_utf8(long_name, screen_own_size_x - 21 - dc.get_text_extent(" ").cx) + " ";
    EXPECT_TRUE(
        same_in_row(image, alone(image, 21, row_y(row.k), shown), row.k, 21, screen_own_size_x));

    TempDir out;
    const std::string pdf = out / "fallback.pdf";
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    Printer printer;
    TreePrintout printout("BRIM Print", *area);
    ASSERT_TRUE(printer.print(&frame, printout));
    const std::string text = pdf_text(pdf, 1);
    EXPECT_NE(text.find("Brimview for Windows (apparent sizes: the tree file holds no disk usage)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("a directory..."), std::string::npos) << text;
    delete window;
}

TEST(TreeFileColumns, ATotalOf10GBWidensTheCumulativeColumnOnScreenAndOnPaper) {
    TempDir root;
    std::vector<FixtureRow> rows = example_drive();
    QImage probe(1, 1, QImage::Format_RGB32);
    const DeviceContext measure(probe);
    // Every digit of a total of 10 GB and more shows, before the files begin.
    for (const std::string total : {"10,000,000,000", "99,999,999,999"}) {
        // Only the text of the root's total is replaced. The file is installed again on each
        // round, before the area is made, so the area lays out its columns for this total.
        rows[0].cum_size_text = total;
        install_tree_file(root, rows);
        ListedArea area;
        const RowLayout& layout = area.layout();
        const int width = measure.get_text_extent(total).cx;
        // A cum_right of 0 means that the column keeps its usual place and texts start at cum_x.
        // Otherwise the figures are right-aligned, and a text starts at cum_right less its own
        // width.
        const int x = layout.cum_right == 0 ? layout.cum_x : layout.cum_right - width;
        EXPECT_LE(x + width, layout.files_x) << total;
        const QImage image = painted(area, 6);
        EXPECT_TRUE(
            same_in_row(image, alone(image, x, row_y(0), total), 0, layout.cum_x, layout.files_x))
            << total;
    }
    rows[0].cum_size_text = "999,999,999,999";
    install_tree_file(root, rows);
    ListedArea area;
    const RowLayout& layout = area.layout();
    // The widest total sets the column's right edge, so it starts exactly at cum_x, while a
    // narrower figure such as 1,300,000 in row 2 starts further right and ends at the same edge.
    const int total = measure.get_text_extent("999,999,999,999").cx;
    // The columns before it stay; the total ends a cell before the files begin.
    EXPECT_EQ(layout.own_x, screen_own_size_x);
    EXPECT_EQ(layout.cum_x, screen_cum_size_x);
    EXPECT_EQ(layout.cum_right, screen_cum_size_x + total);
    EXPECT_EQ(layout.files_x, layout.cum_right + screen_cell_width);
    const QImage image = painted(area, 6);
    EXPECT_TRUE(same_in_row(image, alone(image, layout.cum_x, row_y(0), "999,999,999,999"), 0,
                            layout.cum_x, layout.files_x));
    // The other figures of the column end where the total ends.
    const std::string windows = screen_size_text(1'300'000);
    EXPECT_TRUE(same_in_row(
        image,
        alone(image, layout.cum_right - measure.get_text_extent(windows).cx, row_y(2), windows), 2,
        layout.cum_x, layout.files_x));
    // The heading's Files caption moved with its column, the band still grey under it.
    HeadingArea usual(nullptr, "Heading Area", nullptr, 'C');
    // Without an area the heading puts its captions at their usual places; with one it follows
    // that area's layout. The pair gives a picture before and after the shift.
    HeadingArea moved(nullptr, "Heading Area", &area, 'C');
    for (HeadingArea* heading : {&usual, &moved}) {
        // 100 pixels wider than the painted rows, to leave room for the caption that moves right.
        heading->resize(image_width + 100, 20);
    }
    const QImage usual_band = usual.viewport()->grab().toImage();
    const QImage moved_band = moved.viewport()->grab().toImage();
    // Where Files starts in the unshifted heading: 1 pixel plus the width of the captions and
    // blanks before it. The runs of 17, 8 and 9 blanks have to match the heading's own text, or
    // the wrong strip is cut out.
    const int files_caption =
        1 + measure
                .get_text_extent("Drive C Directory" + std::string(17, ' ') + "Directory Size" +
                                 std::string(8, ' ') + "Cum. Size" + std::string(9, ' '))
                .cx;
    const int shift = layout.files_x - screen_files_x;
    const int caption_width = measure.get_text_extent("Files").cx;
    // Cutting the full height of 20 compares the band behind the letters as well as the letters.
    EXPECT_EQ(moved_band.copy(files_caption + shift, 0, caption_width, 20),
              usual_band.copy(files_caption, 0, caption_width, 20));

    // On paper the total fits before the files as it is.
    TempDir out;
    const std::string pdf = out / "total.pdf";
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    MdiFrame frame("Brimview", MenuDescription{});
    frame.show_frame();
    Printer printer;
    TreePrintout printout("BRIM Print", area);
    ASSERT_TRUE(printer.print(&frame, printout));
    // This test has no fixture whose TearDown would clear the variable, so it is cleared here.
    unsetenv("BRIMVIEW_PRINT_TO");
    EXPECT_NE(pdf_text(pdf, 1).find("999,999,999,999"), std::string::npos);
}

TEST_F(DatabaseTreeMap, WidestFiguresFoundInTheBackgroundAreThoseFoundAtOnce) {
    drive.file("BIG/sparse", 3'000'000'000);
    std::string deep = "deep";
    for (int i = 0; i < 5; ++i) {
        deep += "/d";
    }
    drive.file(deep + "/f", 12);
    scan_drive('C', test_scan_options());
    // The record count and the modification time are taken once and the file closed, so that the
    // sources built below describe the same written state.
    TreeFile file;
    ASSERT_EQ(file.open('C', true), 0);
    const int64_t records = file.count();
    const int64_t written = file.modified_ns();
    file.close();

    for (bool database : {true, false}) {
        SCOPED_TRACE(database ? "database" : "tree file");
        std::string problem;
        // Makes a new source on each call, because each ListingSource takes ownership of its own.
        const auto view = [&]() -> std::unique_ptr<DriveSource> {
            if (database) {
                return open_recorded_scan('C', written, Measure::apparent, problem);
            }
            return std::make_unique<TreeFileDriveSource>('C', Measure::apparent, records, written);
        };
        ListingSource at_once(view());
        // With 0 as its second argument the listing does not look for the widest figures while
        // being built: ready() stays false until find_figures has finished.
        ListingSource later(view(), 0);
        ASSERT_EQ(later.source().recorded_scan() != nullptr, database);
        ASSERT_TRUE(at_once.ready());
        ASSERT_FALSE(later.ready());
        // Until then only the root's figures are in.
        EXPECT_EQ(later.figures().own, 0);
        EXPECT_EQ(later.figures().cumulative, at_once.figures().cumulative);

        bool called = false;
        later.find_figures([&] { called = true; });
        // Waits for at most 500 rounds of 2 ms, about a second of sleep. Events are processed in
        // each round so that a completion queued to this thread can be delivered; sleeping alone
        // could hold it up.
        for (int i = 0; i < 500 && !called; ++i) {
            QApplication::processEvents();
            QThread::msleep(2);
        }
        ASSERT_TRUE(called);
        ASSERT_TRUE(later.ready());
        // The same sparse file gives two figures: the database keeps the full size, while the tree
        // file's stops at the signed 32-bit maximum. Each is the right answer for its own source.
        EXPECT_EQ(later.figures().own, database ? 3'000'000'000 : 2'147'483'647);
        EXPECT_EQ(later.figures().own, at_once.figures().own);
        EXPECT_EQ(later.figures().files, at_once.figures().files);
        EXPECT_EQ(later.figures().deepest_prefix, at_once.figures().deepest_prefix);
        EXPECT_EQ(at_once.figures().deepest_prefix, 12); // level 6, two glyphs a level
    }
}

TEST_F(DatabaseTreeMap, ADeepTreeKeepsItsFiguresOnThePrintedPage) {
    std::string deep = "deep";
    // The numbered names keep the levels apart, so finding level15 on the page shows that the
    // deepest one was printed. It is at level 16, which makes 32 glyph cells before its name.
    for (int i = 1; i <= 15; ++i) {
        deep += "/level" + std::to_string(i);
    }
    drive.file(deep + "/f", 12);
    scan_drive('C', test_scan_options());
    ListedArea area;
    ASSERT_EQ(area.count(), 18); // the root, BRIM, deep and its chain of 15
    // On the screen the figures move right of the deepest name instead.
    EXPECT_EQ(area.layout().own_x, 5 + 8 * (2 * 16 + RowLayout::name_room_cells));

    TempDir out;
    const std::string pdf = out / "deep.pdf";
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    MdiFrame frame("Brimview", MenuDescription{});
    frame.show_frame();
    Printer printer;
    TreePrintout printout("BRIM Print", area);
    ASSERT_TRUE(printer.print(&frame, printout));
    const std::string info = pdf_info(pdf);
    const size_t size_at = info.find("Page size:");
    ASSERT_NE(size_at, std::string::npos) << info;
    // Reads the first number after the label as the width: for a line such as "Page size: 595 x
    // 842 pts" the parse stops at the blank and gives 595.
    const double page_width = std::stod(info.substr(info.find_first_of("0123456789", size_at)));
    // -1 stands for a word not found on the page. If both are missing, the strict comparison below
    // fails; if only the caption is missing, the check that it is above 0 fails.
    double subdirs_caption = -1;
    double root_subdirs = -1;
    for (const PdfWord& word : pdf_words(pdf, 1)) {
        // The start of every word has to lie at least 20 units inside the page's right edge, so
        // figures pushed off the paper by the deep names are caught.
        EXPECT_LT(word.x_min, page_width - 20) << word.text;
        if (word.text == "Subdirs") {
            subdirs_caption = word.x_min;
        }
        if (word.text == "18") {
            root_subdirs = word.x_min;
        }
    }
    EXPECT_GT(root_subdirs, subdirs_caption);
    EXPECT_GT(subdirs_caption, 0);
    EXPECT_NE(pdf_text(pdf, 1).find("level15"), std::string::npos);
}

// The title names the drive's root and when the scan shown ended: the tree file's time for a
// tree file, the recorded scan's end for a database scan; a reload follows a newer one.
TEST_F(DatabaseTreeMap, TheTitleNamesTheRootAndTheTimeOfTheScanShown) {
    // Copied before TZ is changed, with an empty optional for a variable that was not set, so that
    // the end of the test can restore either case.
    const std::optional<std::string> zone =
        std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
    // The titles show local time, so the zone is fixed to make the expected texts the same on any
    // machine. tzset makes the C library take up the change.
    setenv("TZ", "UTC", 1);
    tzset();
    drive.file("A/f", 10);
    ScanOptions unrecorded = test_scan_options();
    unrecorded.record_in_database = false;
    scan_drive('C', unrecorded);
    const std::string tree_file = native_path(tree_file_path('C'));
    // Sets the access and modification times to a whole second. It has to be called after a scan,
    // which writes the file again and gives it the current time.
    const auto written_at = [&](time_t seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, tree_file.c_str(), times, 0), 0);
    };
    written_at(1'798'006'400); // 2026-12-23 06:13:20 UTC

    MdiFrame frame("Brimview", MenuDescription{});
    frame.show_frame();
    auto* window = new TreeMapWindow(&frame, "Tree Map (C)", nullptr, 'C', ScanOptions{});
    EXPECT_EQ(window->windowTitle().toStdString(),
              "Tree Map (C) - " + drive.root() + " - 2026-12-23 06:13");

    // A newer tree file: the reload names its time.
    scan_drive('C', unrecorded);
    // 86,400 is one day and the 39 seconds take 06:13:20 to 06:13:59. The title still has to say
    // 06:13, so the minute is cut off and not rounded.
    written_at(1'798'006'400 + 86'400 + 39); // a day later, 06:13:59
    window->reload(ScanOptions{});
    EXPECT_EQ(window->windowTitle().toStdString(),
              "Tree Map (C) - " + drive.root() + " - 2026-12-24 06:13");

    // A recorded scan newer than the tree file: its root and its end.
    scan_drive('C', test_scan_options());
    std::string problem;
    const std::unique_ptr<RecordedScanSource> scan =
        open_recorded_scan('C', -1, Measure::apparent, problem);
    ASSERT_NE(scan, nullptr) << problem;
    // Nanoseconds divided down to whole seconds, the fraction dropped. Formatting with gmtime_r
    // agrees with the title's local time because TZ is UTC here.
    const time_t ended = static_cast<time_t>(scan->recorded_scan()->finished_ns / 1'000'000'000);
    std::tm utc{};
    gmtime_r(&ended, &utc);
    char minute[32];
    std::strftime(minute, sizeof minute, "%Y-%m-%d %H:%M", &utc);
    window->reload(ScanOptions{});
    // Shows that the reload changed the source from the tree file to the recorded scan; the title
    // alone could not tell them apart if both ended in the same minute.
    EXPECT_NE(window->data_area()->listing().source().recorded_scan(), nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(),
              "Tree Map (C) - " + drive.root() + " - " + minute);

    // Puts the zone back, or removes it if there was none, and calls tzset again so that later
    // tests in this process do not go on in UTC.
    zone ? setenv("TZ", zone->c_str(), 1) : unsetenv("TZ");
    tzset();
}

// The pies and the bar graph drawn from a database scan of a real drive: 64-bit sizes, whole
// UTF-8 names cut with "..." to the legend's and the labels' lengths, the measure in the title,
// and the tree file as before when the database holds no scan of the drive.
#include "pdf_reading.h"
#include "platform/gui/device_context.h"
#include "platform/gui/printer.h"
#include "platform/gui/scroller.h"
#include "scan/drive_scan.h"
#include "scan_fixture.h"
#include "view_test_app.h"
#include "view_titles.h"
#include "views/bar/bar_window.h"
#include "views/pie/pie_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

// 27 characters, then more: the legend keeps the first 27 and "...".
const std::string long_name = "r\xC3\xA9pertoire des donn\xC3\xA9"
                              "es d'\xC3\xA9t\xC3\xA9 2026 et la suite";
// Both ends count in characters: 27 kept plus the three dots make 30, though each "é" takes two
// bytes. The literal is split after \xA9 because a hex escape swallows every hex digit that
// follows, and the next letter is an "e".
const std::string long_name_shown = "r\xC3\xA9pertoire des donn\xC3\xA9"
                                    "es d'\xC3\xA9t...";

// Each test fills the drive, scans it and only then opens windows on it. The process environment
// carries the database path and the print path, so both are put back after every test.
class ChartDatabase : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* given = std::getenv("BRIMVIEW_DB")) {
            // Copied into a string, because the pointer from getenv need not stay good once setenv
            // changes the variable.
            given_db = given;
        }
        // The database lies beside the drive's root, not under it, so the scan never counts it
        // among the drive's files.
        setenv("BRIMVIEW_DB", (drive.root() + ".scans.sqlite").c_str(), 1);
    }
    void TearDown() override {
        // The optional tells a variable that was unset from one that was set but empty, and each
        // comes back as it was.
        given_db ? setenv("BRIMVIEW_DB", given_db->c_str(), 1) : unsetenv("BRIMVIEW_DB");
        unsetenv("BRIMVIEW_PRINT_TO");
    }

    PieWindow* open_pie(Weighing weighing, Measure measure, Printer* printer = nullptr) {
        auto* w = new PieWindow(app.frame, "Drive C Largest 16 Directories", printer, 'C',
                                test_scan_options(), weighing, measure);
        EXPECT_TRUE(app.frame->add_child(w));
        settle();
        return w;
    }
    BarWindow* open_bar(Measure measure) {
        auto* w = new BarWindow(app.frame, "Drive C All Directories", nullptr, 'C',
                                test_scan_options(), measure);
        EXPECT_TRUE(app.frame->add_child(w));
        settle();
        return w;
    }
    // The printed page's text.
    std::string printed(PieWindow* w) {
        const std::string pdf = drive.root() + ".pie.pdf";
        // A page left from an earlier call in the same test must not be read as this one's; the
        // weighing loop prints twice to the same path.
        std::filesystem::remove(pdf);
        // The path is in the environment from before the command until after settle(), and gone
        // again before the page is read.
        setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
        EXPECT_TRUE(w->commands().send_command(510));
        settle();
        unsetenv("BRIMVIEW_PRINT_TO");
        return pdf_text(pdf);
    }

    // Declared before app, so it is destroyed after it: the drive's root outlasts the application
    // that shows it.
    ScanDrive drive;
    std::optional<std::string> given_db;
    ViewTestApp app;
};

// Both large sizes pass 2,147,483,647, the most a signed 32-bit number holds. Their shares are 5
// and 3 parts of 8, so 62.50 % and 37.50 %; the 1000 bytes of the third directory are too few to
// move them.
TEST_F(ChartDatabase, PiesShowSizesBeyond2GiBInFullAndCutLongNamesWithDots) {
    drive.file("THREE/sparse", 3'000'000'000);
    drive.file("FIVE/sparse", 5'000'000'000);
    drive.file(long_name + "/small", 1000);
    scan_drive('C', test_scan_options());
    Printer printer;
    // Each file lies directly in a top-level directory, so own and cumulative sizes agree for
    // these three. FIVE leading in both cases also shows that the root, whose cumulative size is
    // larger, is not ranked.
    for (Weighing weighing : {Weighing::own_size, Weighing::cumulative}) {
        PieWindow* w = open_pie(weighing, Measure::apparent, &printer);
        EXPECT_TRUE(w->source().recorded_scan() != nullptr);
        EXPECT_EQ(own_title(w->windowTitle()), "Drive C Largest 16 Directories");
        EXPECT_EQ(w->rows().names[0], "FIVE");
        EXPECT_EQ(w->rows().names[1], "THREE");
        EXPECT_EQ(w->rows().byte_counts[0], 5'000'000'000);
        const std::string text = printed(w);
        for (const std::string& want :
             {std::string("Brimview for Windows\n"), std::string("FIVE"), std::string("62.50 %"),
              std::string("5,000,000,000"), std::string("THREE"), std::string("37.50 %"),
              std::string("3,000,000,000")}) {
            EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
        }
        // This is what a size held down to the signed 32-bit limit would print as.
        EXPECT_EQ(text.find("2,147,483,647"), std::string::npos) << text;
        // The legend keeps 30 characters; on paper the name is clipped again short of the
        // percentages, so the columns never run into each other.
        EXPECT_EQ(w->rows().names[2], long_name_shown);
        // Only the beginning is searched for, since the paper's name is cut sooner than the
        // legend's.
        const size_t row = text.find("r\xC3\xA9pertoire des");
        ASSERT_NE(row, std::string::npos) << text;
        // The row is cut out up to its line's end, so the dots and the percentage compared below
        // belong to the same name.
        const std::string line = text.substr(row, text.find('\n', row) - row);
        EXPECT_NE(line.find("... "), std::string::npos) << line;
        EXPECT_GT(line.find("0.00 %"), line.find("... ")) << line;
        w->close_window();
        settle();
    }
}

// One directory is large only in apparent size, the other only in blocks, so the two measures must
// put different names first.
TEST_F(ChartDatabase, DiskUsageWeighsBlocksAndSaysSoInTitleAndPrint) {
    drive.file("SPARSE/hole", 5'000'000'000);
    std::filesystem::create_directories(drive / "REAL");
    // The 262,144 bytes are really written, not left as a hole. The unnamed stream closes at the
    // end of the statement, so the data is out before the scan starts.
    std::ofstream(drive / "REAL/filled", std::ios::binary) << std::string(64 * 4096, 'x');
    scan_drive('C', test_scan_options());
    Printer printer;
    PieWindow* apparent = open_pie(Weighing::own_size, Measure::apparent);
    EXPECT_EQ(apparent->rows().names[0], "SPARSE");
    PieWindow* disk = open_pie(Weighing::own_size, Measure::disk, &printer);
    EXPECT_EQ(own_title(disk->windowTitle()), "Drive C Largest 16 Directories on disk");
    EXPECT_EQ(disk->shown_measure(), Measure::disk);
    EXPECT_EQ(disk->rows().names[0], "REAL");
    // A lower bound, because how much a file system allocates beyond the data is its own affair.
    EXPECT_GE(disk->rows().byte_counts[0], 64 * 4096);
    EXPECT_NE(printed(disk).find("Brimview for Windows - sizes on disk"), std::string::npos);

    BarWindow* bar = open_bar(Measure::disk);
    EXPECT_EQ(own_title(bar->windowTitle()), "Drive C All Directories on disk");
    EXPECT_TRUE(bar->source().recorded_scan() != nullptr);
    EXPECT_GE(bar->bar_table()[0].size, 64 * 4096);
    // The ceiling keeps out the hole's apparent 5,000,000,000 bytes, which would otherwise satisfy
    // the lower bound too.
    EXPECT_LT(bar->bar_table()[0].size, 1'000'000);
}

TEST_F(ChartDatabase, BarGraphDrawsFullSizesAndWholeCharactersOfItsLabels) {
    drive.file("FIVE/sparse", 5'000'000'000);
    drive.file("THREE/sparse", 3'000'000'000);
    const std::string deep = "caf\xC3\xA9/" + std::string(70, 'x');
    drive.file(deep + "/f", 2'000'000'000);
    scan_drive('C', test_scan_options());
    BarWindow* w = open_bar(Measure::apparent);
    ASSERT_TRUE(w->source().recorded_scan() != nullptr);
    EXPECT_EQ(own_title(w->windowTitle()), "Drive C All Directories");
    // Fatal, because the table is indexed up to 2 right after.
    ASSERT_GE(w->bar_count(), 3);
    EXPECT_EQ(w->bar_table()[0].size, 5'000'000'000);
    EXPECT_EQ(w->bar_table()[1].size, 3'000'000'000);
    EXPECT_EQ(w->bar_table()[2].size, 2'000'000'000);

    // Tall enough for the longest label, which ends near y = 726, with room left below to see that
    // nothing follows.
    w->resize_client(200, 900);
    w->scroller()->scroll_to(0, 0);
    const QImage shown = client_picture(w);
    EXPECT_EQ(w->reference_size(), 5'000'000'000);
    // Bar 0 stands 150 pixels, bar 1 three fifths of that, bar 2 two fifths.
    const QColor background = shown.pixelColor(5, 2);
    for (auto [bar, height] : {std::pair{0, 150}, std::pair{1, 90}, std::pair{2, 60}}) {
        // Bars stand 20 pixels apart, so x = 9, 29 and 49 fall inside the three of them.
        const int x = 20 * bar + 9;
        // With the foot at y = 155 the tops lie at 5, 65 and 95; two pixels higher must already be
        // background, which pins each height closely.
        EXPECT_NE(shown.pixelColor(x, 155 - height), background) << bar;
        EXPECT_EQ(shown.pixelColor(x, 155 - height - 2), background) << bar;
    }
    // "café/" is 5 characters, 55 more and the dots make 63 in all; the whole path has 75.
    EXPECT_EQ(bar_label_utf8(w->bar_table()[2].record, "caf\xC3\xA9/" + std::string(70, 'x')),
              "caf\xC3\xA9/" + std::string(55, 'x') + "...");
    // The deep directory's label runs 63 characters down from y = 159 (one for the two bytes of
    // "é"), its last three dots, and nothing below them.
    const auto ink = [&](int x_left, int top, int bottom) {
        for (int y = top; y < bottom && y < shown.height(); ++y) {
            for (int x = x_left + 5; x < x_left + 15; ++x) {
                if (shown.pixelColor(x, y) != background) {
                    return true;
                }
            }
        }
        return false;
    };
    // The fourth character's cell starts at 150 + 9 * 4 = 186.
    EXPECT_TRUE(ink(40, 150 + 9 * 4, 150 + 9 * 5)); // é
    EXPECT_TRUE(ink(40, 150 + 9 * 63, 150 + 9 * 64 + 3));
    EXPECT_FALSE(ink(40, 150 + 9 * 65, shown.height()));
    EXPECT_TRUE(ink(0, 150 + 9 * 4, 150 + 9 * 5)); // the "E" of FIVE
}

TEST_F(ChartDatabase, ATreeFileAloneIsShownInApparentSizesAndSaysSo) {
    drive.file("ONE/f", 4000);
    drive.file(std::string(40, 'L') + "/f", 3000);
    ScanOptions unrecorded = test_scan_options();
    // The scan then leaves the tree file only, and the views must fall back on it.
    unrecorded.record_in_database = false;
    scan_drive('C', unrecorded);
    PieWindow* pie = open_pie(Weighing::own_size, Measure::disk);
    EXPECT_FALSE(pie->source().recorded_scan() != nullptr);
    // The window was asked for disk usage; it reports the measure it really shows, and the title
    // gives the reason.
    EXPECT_EQ(pie->shown_measure(), Measure::apparent);
    EXPECT_EQ(own_title(pie->windowTitle()),
              "Drive C Largest 16 Directories (apparent sizes: the tree file holds no disk usage)");
    EXPECT_EQ(pie->rows().names[0], "ONE");
    EXPECT_EQ(pie->rows().byte_counts[0], 4000);
    EXPECT_EQ(pie->rows().names[1], std::string(27, 'L') + "...");
    BarWindow* bar = open_bar(Measure::disk);
    EXPECT_FALSE(bar->source().recorded_scan() != nullptr);
    EXPECT_EQ(own_title(bar->windowTitle()),
              "Drive C All Directories (apparent sizes: the tree file holds no disk usage)");
    EXPECT_EQ(bar->bar_table()[0].size, 4000);
    // The apparent title stays as it was.
    EXPECT_EQ(own_title(open_pie(Weighing::cumulative, Measure::apparent)->windowTitle()),
              "Drive C Largest 16 Directories");
}

} // namespace

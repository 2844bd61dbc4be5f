// The growth printout read back from the PDF: its heading and list wrapped within the page, its
// bars as the view draws them, and the list running on over pages.
#include "views/growth/growth_printout.h"

#include "pdf_reading.h"
#include "platform/gui/printer.h"
#include "temp_dir.h"
#include "views/growth/growth_graph.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int dpi = 100;

const std::string rate_line = "Growth +31,000,000,000 bytes a day over 12 scans; at that rate the "
                              "drive is full about 2027-01-06 (an estimate)";

// Sixty directories: the first grew most, every third shrank, the second is new and the third
// removed; one has a path far wider than the page.
GrowthGraph many_changes(const std::string& long_path) {
    GrowthGraph graph;
    graph.older_time = "2026-12-01 10:00:00";
    graph.newer_time = "2026-12-18 10:00:00";
    graph.heading = {"Drive C growth since 2026-12-01 10:00:00 to 2026-12-18 10:00:00 (apparent "
                     "sizes)",
                     "Whole drive +12,345,678 bytes, +3 files, +1 directory", rate_line};
    graph.change_width = 11;
    graph.own_width = 11;
    for (int i = 0; i < 60; ++i) {
        GrowthBar bar;
        bar.name = "dir" + std::to_string(i);
        bar.path = i == 5 ? long_path : "/srv/" + bar.name;
        bar.change = (i % 3 == 2 ? -1 : 1) * (6'000'000 - 90'000 * i);
        bar.own_change = bar.change;
        bar.kind = i == 1 ? GrowthKind::added : i == 2 ? GrowthKind::removed : GrowthKind::changed;
        graph.longest_label = std::max(graph.longest_label, growth_label(bar).size());
        graph.bars.push_back(bar);
    }
    return graph;
}

// Every run of white space (line ends and indents included) as one space.
std::string flowing(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        const bool space = ch == ' ' || ch == '\n' || ch == '\f';
        if (!space) {
            out += ch;
        } else if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    }
    return out;
}

std::string without_spaces(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        if (ch != ' ' && ch != '\n' && ch != '\f') {
            out += ch;
        }
    }
    return out;
}

bool is_red(QRgb p) {
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}

bool is_blue(QRgb p) {
    return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) > 200;
}

TEST(GrowthPrintout, WrapsItsLinesWithinThePageAndPrintsTheBars) {
    TempDir temp;
    std::string long_path = "/srv";
    for (int i = 0; i < 12; ++i) {
        long_path += "/a_rather_long_directory_name_" + std::to_string(i);
    }
    const GrowthGraph graph = many_changes(long_path);
    const std::string pdf = temp / "growth.pdf";
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    Printer printer;
    GrowthPrintout printout("BRIM Growth Print", graph);
    EXPECT_TRUE(printer.print(nullptr, printout));
    unsetenv("BRIMVIEW_PRINT_TO");

    // The whole sentence and the whole path, over as many lines as they need; the list runs
    // on to later pages, each headed by its number.
    const int pages = pdf_pages(pdf);
    EXPECT_GE(pages, 2);
    EXPECT_EQ(printout.page_count(), pages);
    const std::string text = pdf_text(pdf);
    EXPECT_NE(flowing(text).find(rate_line), std::string::npos) << text;
    EXPECT_NE(without_spaces(text).find(without_spaces(long_path)), std::string::npos) << text;
    EXPECT_NE(flowing(text).find("Whole drive +12,345,678 bytes, +3 files, +1 directory Scale "
                                 "6,000,000"),
              std::string::npos)
        << text;
    EXPECT_NE(flowing(text).find("+5,910,000 +5,910,000 new /srv/dir1"), std::string::npos);
    EXPECT_NE(flowing(text).find("-5,820,000 -5,820,000 removed /srv/dir2"), std::string::npos);
    for (int i = 0; i < 60; ++i) {
        if (i == 5) {
            continue; // the long path
        }
        EXPECT_NE(text.find("/srv/dir" + std::to_string(i) + "\n"), std::string::npos) << i;
    }
    EXPECT_NE(flowing(pdf_text(pdf, 2))
                  .find("Growth since 2026-12-01 10:00:00 to 2026-12-18 10:00:00 "
                        "page 2"),
              std::string::npos)
        << pdf_text(pdf, 2);

    const QRect printable = pdf_printable_area(dpi);
    for (int page = 1; page <= pages; ++page) {
        const QImage image = pdf_page_image(pdf, page, dpi);
        ASSERT_FALSE(image.isNull()) << page;
        QRect ink;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) < 250 || qGreen(p) < 250 || qBlue(p) < 250) {
                    ink |= QRect(x, y, 1, 1);
                }
            }
        }
        EXPECT_TRUE(printable.adjusted(-1, -1, 1, 1).contains(ink))
            << "page " << page << " ink " << ink.left() << "," << ink.top() << " to " << ink.right()
            << "," << ink.bottom() << " printable " << printable.right() << ","
            << printable.bottom();
    }

    // The bars at scale factor 3 (a bar 60 units apart, 450 at full height): at 100 dots per
    // inch bar i is 18 pixels wide from 20 × i pixels, the first 150 pixels tall and red, the
    // third hanging blue below the zero line.
    ASSERT_EQ(printout.bar_scale(), 3);
    EXPECT_EQ(printout.printed_bars(), printable.width() * 3 / 60);
    const QImage first = pdf_page_image(pdf, 1, dpi);
    const auto run = [&](int x, bool (*colour)(QRgb)) {
        int length = 0;
        for (int y = 0; y < first.height(); ++y) {
            length += colour(first.pixel(printable.left() + x, y)) ? 1 : 0;
        }
        return length;
    };
    EXPECT_NEAR(run(9, is_red), 150, 2);
    EXPECT_NEAR(run(29, is_red), (6'000'000 - 90'000) * 150 / 6'000'000, 2);
    EXPECT_NEAR(run(49, is_blue), (6'000'000 - 180'000) * 150 / 6'000'000, 2);
    EXPECT_EQ(run(19, is_red) + run(19, is_blue), 0) << "the gap between two bars";
}

} // namespace

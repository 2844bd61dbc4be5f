// Printing through the printer object to a PDF file (BRIMVIEW_PRINT_TO), read back with
// pdftotext and pdfinfo.
#include "gui_test_support.h"
#include "pdf_reading.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/message_box.h"
#include "platform/gui/printer.h"
#include "platform/gui/printout.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Lines of text on every page; page p holds "page p line k" for k up to its line count.
class ListPrintout : public Printout {
  public:
    ListPrintout(int pages, int last_page)
        : Printout("BRIM Test Print With A Very Long Title"), pages_(pages), last_page_(last_page) {
    }
    void set_print_params(DeviceContext* d, Size size) override {
        Printout::set_print_params(d, size);
        TextMetrics tm = d->get_text_metrics();
        char_width = tm.tmAveCharWidth;
        line_height = tm.tmHeight;
        dpi = d->get_device_caps(LOGPIXELSY);
        page = size;
    }
    bool get_dialog_info(int& min_page, int& max_page, int& from, int& to) override {
        min_page = from = 1;
        max_page = to = pages_;
        return true;
    }
    void print_page(int p) override {
        printed.push_back(p);
        dc->text_out(28 * char_width, 0, "Brimview for Windows");
        for (int k = 1; k <= 3; ++k)
            dc->text_out(6, (k + 1) * line_height,
                         "page " + std::to_string(p) + " line " + std::to_string(k));
    }
    bool has_next_page(int p) override { return p < last_page_; }

    int char_width = 0, line_height = 0, dpi = 0;
    Size page;
    std::vector<int> printed;

  private:
    int pages_, last_page_;
};

// The left edge, in points, of the first word on page 1 that reads `word`; −1 when none does.
double word_x(const QString& pdf, const std::string& word) {
    for (const PdfWord& w : pdf_words(pdf.toStdString(), 1))
        if (w.text == word)
            return w.x_min;
    return -1;
}

class PrintTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        pdf = dir.filePath(QStringLiteral("out.pdf"));
        setenv("BRIMVIEW_PRINT_TO", pdf.toLocal8Bit().constData(), 1);
        set_message_box_answerer([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            return IDOK;
        });
    }
    void TearDown() override {
        unsetenv("BRIMVIEW_PRINT_TO");
        set_message_box_answerer({});
    }
    QTemporaryDir dir;
    QString pdf;
    std::vector<MessageBoxRequest> boxes;
};

TEST_F(PrintTest, TwoPagesReachThePdfWithTheirTextAndTheJobTitle) {
    Printer printer;
    ListPrintout out(2, 2);
    ASSERT_TRUE(printer.print(nullptr, out));
    EXPECT_TRUE(boxes.empty());

    // 300 dots per inch, a 10-pitch font: 30 device units a character.
    EXPECT_EQ(out.dpi, 300);
    EXPECT_EQ(out.char_width, 30);
    EXPECT_GT(out.line_height, 40);
    EXPECT_GT(out.page.cx, 2000);
    EXPECT_GT(out.page.cy, 3000);
    // Each page is drawn once, whole.
    EXPECT_EQ(out.printed, (std::vector<int>{1, 2}));

    EXPECT_EQ(pdf_pages(pdf.toStdString()), 2);
    // The job title keeps 32 characters.
    std::string info = pdf_info(pdf.toStdString());
    EXPECT_NE(info.find("BRIM Test Print With A Very Long\n"), std::string::npos) << info;

    for (int p = 1; p <= 2; ++p) {
        std::string text = pdf_text(pdf.toStdString(), p);
        SCOPED_TRACE(text);
        EXPECT_NE(text.find("Brimview for Windows"), std::string::npos);
        for (int k = 1; k <= 3; ++k)
            EXPECT_NE(text.find("page " + std::to_string(p) + " line " + std::to_string(k)),
                      std::string::npos);
        EXPECT_EQ(text.find("page " + std::to_string(3 - p)), std::string::npos);
    }
    // The heading starts 28 characters in, 28 × 30 device units; the lines start at 6. At 300
    // dots per inch that is (840 − 6) / 300 × 72 points apart.
    double heading = word_x(pdf, "Brimview"), lines = word_x(pdf, "page");
    ASSERT_GE(heading, 0);
    ASSERT_GE(lines, 0);
    EXPECT_NEAR(heading - lines, (840 - 6) / 300.0 * 72, 0.5);
}

TEST_F(PrintTest, HasNextPageEndsTheJobBeforeTheLastPageOfTheRange) {
    // The page count says 3, the printout runs out after 2 (a record count that is an exact
    // multiple of the lines per page).
    Printer printer;
    ListPrintout out(3, 2);
    ASSERT_TRUE(printer.print(nullptr, out));
    EXPECT_EQ(out.printed, (std::vector<int>{1, 2}));
    EXPECT_EQ(pdf_pages(pdf.toStdString()), 2);
}

TEST_F(PrintTest, ParentIsDisabledWhileTheJobRunsAndEnabledAfter) {
    class Parent : public ChildWindow {
      public:
        Parent() : ChildWindow(nullptr, "") {}
    } parent;
    class Probe : public ListPrintout {
      public:
        explicit Probe(QWidget* w) : ListPrintout(1, 1), window(w) {}
        void print_page(int p) override {
            enabled_while_printing = window->isEnabled();
            ListPrintout::print_page(p);
        }
        QWidget* window;
        bool enabled_while_printing = true;
    } out(&parent);
    Printer printer;
    ASSERT_TRUE(printer.print(&parent, out));
    EXPECT_FALSE(out.enabled_while_printing);
    EXPECT_TRUE(parent.isEnabled());
}

TEST_F(PrintTest, AFileThatCannotBeWrittenIsReportedByThePrinter) {
    setenv("BRIMVIEW_PRINT_TO",
           dir.filePath(QStringLiteral("missing/dir/out.pdf")).toLocal8Bit().constData(), 1);
    Printer printer;
    ListPrintout out(1, 1);
    {
        // Qt says so itself when the painter cannot begin on the file.
        const ExpectedPaintingWarning cannot_begin("QPainter::begin(): Returned false");
        EXPECT_FALSE(printer.print(nullptr, out));
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Printer Error");
    EXPECT_NE(boxes[0].text.find("BRIM Test Print"), std::string::npos);
    EXPECT_TRUE(out.printed.empty());
}

TEST_F(PrintTest, SetupIsAnsweredWithItsDefaultsAndKeepsTheDevice) {
    Printer printer;
    printer.setup(nullptr);
    EXPECT_EQ(printer.device_name(), pdf.toStdString());
}

} // namespace

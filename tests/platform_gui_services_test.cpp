// The text output window and the help window.
#include "platform/gui/application.h"
#include "platform/gui/help_window.h"
#include "platform/gui/message_box.h"
#include "platform/gui/pump_state.h"
#include "platform/gui/text_output_window.h"
#include "platform/text_output.h"
#include "platform/window_services.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

TEST(TextOutputWindow, LinesGoToTheWindowAndStandardError) {
    // The hooks go in before anything is written; the test then expects each line in two places,
    // the window and standard error.
    install_platform_hooks();
    testing::internal::CaptureStderr();
    text_output_write_line("Error opening C:\\BRIM\\BRV32.TRE");
    // The space after \xB3 also ends the hex escape: c, a and f are hex digits and would otherwise
    // be taken into it.
    text_output_write_line("\xB3 caf\x82"); // code page 437: a box line, "café"
    std::string err = testing::internal::GetCapturedStderr();
    // (the offscreen platform writes its own notes to standard error too)
    EXPECT_NE(err.find("Error opening C:\\BRIM\\BRV32.TRE\n"), std::string::npos) << err;
    // Byte 0xB3 comes out as U+2502 and 0x82 as U+00E9, here in UTF-8 and with a newline after
    // each line.
    EXPECT_NE(err.find("\u2502 caf\u00e9\n"), std::string::npos) << err;
    QWidget* w = text_output_window().window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    auto* text = w->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    // Newlines stand between the lines here, with none after the last. The comparison is exact, so
    // text already in the window would fail it.
    EXPECT_EQ(text->toPlainText().toStdString(),
              "Error opening C:\\BRIM\\BRV32.TRE\n\u2502 caf\u00e9");
}

TEST(TextOutputWindow, ReadingOnTheOffscreenPlatformNeverWaits) {
    install_platform_hooks();
    // The first read uses up the queued answer. The second finds nothing queued and must return an
    // empty string instead of blocking the test.
    text_output_window().queue_input("y");
    EXPECT_EQ(text_output_read_line(), "y");
    EXPECT_EQ(text_output_read_line(), ""); // nobody at the screen: the end of the input
}

TEST(TextOutputWindowDeathTest, EndingWithoutADisplayEndsAtOnceWithTheCode) {
    // The threadsafe style runs the test binary again for the child, so the child does not inherit
    // a forked copy of whatever Qt state and threads earlier tests left.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child, which must exit by itself with the 5 given to text_output_end.
    // The pattern allows other output between the two texts but fixes their order: the message
    // first, then the hook's line.
    EXPECT_EXIT(
        {
            install_platform_hooks();
            // The hook runs even where nobody could close the window.
            text_output_window().set_before_hold([] { std::fputs("stepping aside\n", stderr); });
            text_output_write_line("cannot create the tree file");
            text_output_end(5);
        },
        testing::ExitedWithCode(5), "cannot create the tree file\n(.|\n)*stepping aside");
}

// A watcher's rescans run on a thread of their own and call the pump and the message box there:
// no window is made off the GUI thread, the message goes to standard error.
TEST(WindowServices, OffTheGuiThreadThePumpAndTheMessageBoxMakeNoWindow) {
    install_platform_hooks();
    std::vector<MessageBoxRequest> asked;
    // The answerer records each request it gets, so an empty list after the thread has ended means
    // that no box was asked for there.
    set_message_box_answerer([&](const MessageBoxRequest& r) {
        asked.push_back(r);
        return IDOK;
    });
    testing::internal::CaptureStderr();
    std::thread rescan([] {
        pump_messages();
        show_message_box("cannot write the tree file", "Brimview");
        pump_messages();
    });
    // Joining first means that the thread has finished with standard error and the list before
    // either is looked at.
    rescan.join();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(gui_pump_active());
    EXPECT_NE(err.find("Brimview: cannot write the tree file\n"), std::string::npos) << err;
    // On the GUI thread the box is asked for as before.
    show_message_box("cannot write the tree file", "Brimview");
    // Exactly one request, from this thread, shows that the answerer was in place all along and
    // that the thread made the difference.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "cannot write the tree file");
    // The answerer refers to the local list, so it must not stay installed after the test returns.
    set_message_box_answerer({});
}

// Each test starts in an empty temporary directory with a PATH that leads to no help file, so the
// search can find just what the test itself puts in place. The working directory and PATH belong
// to the whole process and are put back afterwards.
class HelpTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        old_cwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // A std::string cannot be made from a null pointer, so an unset PATH is kept as empty
        // text. The copy is needed because setenv may invalidate what getenv returned.
        old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", "/nonexistent", 1);
    }
    void TearDown() override {
        // The process leaves the temporary directory before QTemporaryDir removes it, which
        // happens after TearDown, when the fixture is destroyed.
        QDir::setCurrent(old_cwd);
        setenv("PATH", old_path.c_str(), 1);
        // The window outlives the call that showed it; deleting it keeps one test's page out of
        // the next test.
        if (QWidget* w = HelpWindow::window())
            delete w;
    }
    // A failed ASSERT in here leaves just this helper, and the calling test goes on. The file is
    // flushed and closed when f goes out of scope, so it can be read as soon as the helper
    // returns.
    void write(const QString& path, const char* html) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(html);
    }
    QTemporaryDir dir;
    QString old_cwd;
    std::string old_path;
};

TEST_F(HelpTest, HelpFileInTheWorkingDirectoryOpensAtItsIndex) {
    std::string filler;
    // 200 paragraphs before the index push it below the first screenful, and the same 200 after it
    // leave room to scroll it up.
    for (int i = 0; i < 200; ++i)
        filler += "<p>filler line</p>";
    std::string html = "<html><body><h1>Brimview Help</h1>" + filler +
                       "<h2><a name=\"index\">Index</a></h2><p>Tree Map</p>" + filler +
                       "</body></html>";
    write(dir.filePath("BRVW.HLP"), html.c_str());
    EXPECT_EQ(HelpWindow::find_help_file(), QDir(dir.path()).filePath("BRVW.HLP").toStdString());
    HelpWindow::show_index(nullptr);
    QWidget* w = HelpWindow::window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(HelpWindow::shown_file(), HelpWindow::find_help_file());
    auto* browser = w->findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_NE(browser->toPlainText().indexOf(QStringLiteral("Tree Map")), -1);
    EXPECT_GT(browser->verticalScrollBar()->value(), 0); // scrolled down to the index
}

TEST_F(HelpTest, HelpFileOnThePathIsFound) {
    QDir(dir.path()).mkdir(QStringLiteral("bin"));
    write(dir.filePath("bin/BRVW.HLP"), "<html><body>help</body></html>");
    // With the working directory elsewhere, only PATH leads to the file. Its first entry holds no
    // help file, so the search has to go on to the second.
    QDir::setCurrent(QDir::tempPath());
    setenv("PATH", ("/nonexistent:" + dir.filePath("bin").toStdString()).c_str(), 1);
    EXPECT_EQ(HelpWindow::find_help_file(),
              QDir(dir.path()).filePath("bin/BRVW.HLP").toStdString());
}

TEST_F(HelpTest, MissingHelpFileIsReportedByTheHelpWindow) {
    // Nothing was written, so the window must still open, with a page that names the file it
    // looked for, while shown_file stays empty.
    HelpWindow::show_index(nullptr);
    QWidget* w = HelpWindow::window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(HelpWindow::shown_file(), "");
    auto* browser = w->findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_NE(browser->toPlainText().indexOf(QStringLiteral("BRVW.HLP")), -1);
    EXPECT_NE(browser->toPlainText().indexOf(QStringLiteral("was not found")), -1);
}

TEST_F(HelpTest, PlacesOfTheMissingHelpFileShowTheirNamesLiterally) {
    // Put into HTML unescaped, the tags would vanish from the plain text and &amp; would shrink to
    // &, so the paths searched for below would not be found.
    const QString odd = QStringLiteral("<b>x</b>&amp;"); // "<b>x<" holding "b>&amp;"
    ASSERT_TRUE(QDir(dir.path()).mkpath(odd));
    QDir::setCurrent(dir.filePath(odd));
    const std::string on_path = dir.filePath(QStringLiteral("<i>bin</i>")).toStdString();
    // This directory is never created; a PATH entry must be listed whether or not it exists.
    setenv("PATH", on_path.c_str(), 1);
    HelpWindow::show_index(nullptr);
    ASSERT_NE(HelpWindow::window(), nullptr);
    auto* browser = HelpWindow::window()->findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    const QString text = browser->toPlainText();
    EXPECT_NE(text.indexOf(QDir::currentPath()), -1) << text.toStdString();
    EXPECT_NE(text.indexOf(QString::fromStdString(on_path)), -1) << text.toStdString();
}

} // namespace

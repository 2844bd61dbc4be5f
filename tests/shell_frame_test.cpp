// The main frame window: its creation attributes, the size handling that places the ribbon
// and the MDI client, Print with no active window, About and the view titles.

#include "platform/brim_version.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/help_window.h"
#include "platform/gui/message_box.h"
#include "platform/gui/text_output_window.h"
#include "platform/text_output.h"
#include "shell/ribbon.h"
#include "shell/shared_state.h"
#include "shell_fixture.h"
#include "view_titles.h"
#include "views/pie/pie_window.h"

#include <QDir>
#include <QImage>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

TEST(ShellFrame, CreatedAsTheBrimviewFrame) {
    ShellFixture shell;
    MainFrame* f = shell.frame();
    EXPECT_EQ(f->windowTitle(), "Brimview");
    EXPECT_EQ(f->objectName(), "BrvWindow");
    EXPECT_EQ(f->ribbon()->objectName(), "Ribbon");
    // Left 15 and top 20, with a width of 605 and a height of 400 plus the caption: a caption of
    // 20 would put the bottom edge at 440.
    EXPECT_EQ(f->frame_geometry(),
              (Rect{15, 20, 15 + 605, 20 + 400 + get_system_metrics(SM_CYCAPTION)}));
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->icon(), 1102);
}

// The ribbon reaches one pixel past the left, top and right edges, and the client starts at its
// bottom, 47. A 600x300 frame leaves the client 253 rows; at a height of 30 its bottom stays at
// 47, which makes it empty instead of negative.
TEST(ShellFrame, SizeHandlingPlacesRibbonAndClient) {
    struct Case {
        int w, h;
        Rect ribbon, client;
    };
    const Case cases[] = {
        {600, 300, {-1, -1, 601, 47}, {0, 47, 600, 300}},
        {800, 500, {-1, -1, 801, 47}, {0, 47, 800, 500}},
        {400, 30, {-1, -1, 401, 47}, {0, 47, 400, 47}}, // too low: the client is clamped to 0
    };
    ShellFixture shell;
    for (const Case& c : cases) {
        shell.frame()->resize_client(c.w, c.h);
        settle();
        // Fatal, because the rectangles below mean nothing if the frame did not take the requested
        // size.
        ASSERT_EQ(shell.frame()->client_rect(), (Rect{0, 0, c.w, c.h}));
        EXPECT_EQ(window_rect(shell.frame()->ribbon()), c.ribbon) << c.w << "x" << c.h;
        EXPECT_EQ(window_rect(shell.frame()->mdi_client()), c.client) << c.w << "x" << c.h;
    }
}

TEST(ShellFrame, PrintWithoutActiveWindowShowsInfoAndNothingElse) {
    ShellFixture shell;
    std::vector<MessageBoxRequest> asked;
    // Answers in place of a user and records each request, so the number of boxes can be checked
    // as well as their content.
    set_message_box_answerer([&asked](const MessageBoxRequest& r) {
        asked.push_back(r);
        return IDOK;
    });
    shell.frame()->enable_menu_item(1026, true); // reach the handler as the menu would
    shell.frame()->commands().send_command(1026);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "This option prints the ACTIVE Window. Currently no window is open.");
    EXPECT_EQ(asked[0].caption, "INFO");
    EXPECT_EQ(asked[0].type, MB_OK);
    EXPECT_EQ(asked[0].owner, shell.frame());
    EXPECT_TRUE(shell.frame()->mdi_children().empty());
    EXPECT_EQ(printable_view_count(), 0);
}

TEST(ShellFrame, PrintGoesToTheActiveView) {
    ShellFixture shell;
    shell.frame()->commands().send_command(1021); // a bar graph, then the gauges on top
    shell.frame()->commands().send_command(1022);
    settle();
    MdiChild* active = shell.frame()->active_child();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->windowTitle(), "Free Space by Drive");
    int requests = 0;
    // The frame's Print, 1026, reaches the active view as that view's command 510. The handler
    // installed here counts the arrivals, and exactly one is expected.
    active->commands().on_command(510, [&requests] { ++requests; });
    // With a view open the "no window" information must not appear, so any box is a failure.
    set_message_box_answerer([](const MessageBoxRequest& r) {
        ADD_FAILURE() << "unexpected box " << r.text;
        return IDOK;
    });
    shell.frame()->commands().send_command(1026);
    EXPECT_EQ(requests, 1);
}

TEST(ShellFrame, PieChartWeighsByOwnSizeAndCumPieChartBySubtrees) {
    ShellFixture shell;
    shell.drive_c().make_file("A/B/big", 5000); // the largest directory of its own
    shell.drive_c().make_file("X/x", 3000);     // but A holds more in its subtree
    // The scan the first view runs is in the database too, which names directories natively.
    const std::pair<int, const char*> charts[] = {{1024, "A/B"}, {1025, "A"}};
    for (const auto& [command, largest] : charts) {
        shell.frame()->commands().send_command(command);
        settle();
        auto* pie = dynamic_cast<PieWindow*>(shell.frame()->active_child());
        ASSERT_NE(pie, nullptr) << command;
        // By own size A/B leads with 5000 against 3000 for X. By subtree A and A/B both hold 5000,
        // and the parent is expected first. The drive's root holds at least 8000, yet it must not
        // take the first row.
        EXPECT_EQ(pie->rows().names[0], largest) << command;
        EXPECT_EQ(pie->rows().byte_counts[0], 5000) << command;
    }
}

TEST(ShellFrame, ViewCommandsTitleTheirWindowsWithTheDriveLetter) {
    ShellFixture shell;
    // The letter is set directly, without the drive dialog; the commands below must pick it up
    // when they run. Free Space by Drive has no letter in its title.
    shared_state().current_drive_letter = "D";
    const std::pair<int, const char*> views[] = {
        {1024, "Drive D Largest 16 Directories"},
        {1025, "Drive D Largest Cumulative Directories"},
        {1023, "Tree Map (D)"},
        {1021, "Drive D All Directories"},
        {1022, "Free Space by Drive"},
    };
    for (const auto& [command, title] : views) {
        // The views stay open and pile up, so each step compares with the count just before it.
        // After five views the extra one below makes six.
        const size_t before = shell.frame()->mdi_children().size();
        shell.frame()->commands().send_command(command);
        settle();
        ASSERT_EQ(shell.frame()->mdi_children().size(), before + 1) << title;
        EXPECT_EQ(own_title(shell.frame()->active_child()->windowTitle()), title);
    }
    // Every command opens a new window, also for a kind that is open already.
    shell.frame()->commands().send_command(1022);
    EXPECT_EQ(shell.frame()->mdi_children().size(), 6u);
    EXPECT_FALSE(shared_state().wait_dialog_shown);
}

TEST(ShellFrame, AboutShowsVersionAndClosesWithEsc) {
    ShellFixture shell;
    std::string version;
    std::string release;
    std::string caption;
    QRect version_box;
    QRect release_box;
    QRect dip_box;
    int dark_in_release = 0;
    // Texts, boxes and pixels are all collected while the dialog is open and are checked after the
    // command returns.
    answer_next_modal([&](QWidget* modal) {
        caption = modal->windowTitle().toStdString();
        auto* d = dynamic_cast<Dialog*>(modal);
        ASSERT_NE(d, nullptr);
        version = d->item_text(1201);
        release = d->item_text(1202);
        QWidget* version_line = d->item<QWidget>(1201);
        QWidget* release_line = d->item<QWidget>(1202);
        QWidget* dip = d->item<QWidget>(102);
        // The three controls are checked together before the first geometry() call, which would
        // dereference a null pointer for a missing one.
        ASSERT_TRUE(version_line != nullptr && release_line != nullptr && dip != nullptr);
        // geometry() is relative to the parent widget, so these boxes fit the dialog's picture as
        // long as the lines are its direct children.
        version_box = version_line->geometry();
        release_box = release_line->geometry();
        dip_box = dip->geometry();
        // The release line is drawn: dark text pixels inside its box.
        const QImage picture = d->grab().toImage();
        // QRect's bottom() and right() are the last row and column inside the box, hence <= in
        // both loops. A grey value below 96 counts as dark.
        for (int y = release_box.top(); y <= release_box.bottom(); ++y)
            for (int x = release_box.left(); x <= release_box.right(); ++x)
                dark_in_release += qGray(picture.pixel(x, y)) < 96 ? 1 : 0;
        // Esc is the only thing that ends the dialog here; no button is clicked.
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    shell.frame()->commands().send_command(1100);
    EXPECT_EQ(caption, "Brimview");
    EXPECT_EQ(version, "Brimview Version 1.01");
    EXPECT_EQ(release, std::string("Release ") + brim_version);
    // Below the version line, above the dip line, overlapping neither.
    EXPECT_GT(release_box.top(), version_box.bottom());
    EXPECT_LT(release_box.bottom(), dip_box.top());
    // A low bound and not an exact count, since the number of dark pixels depends on the font and
    // its smoothing.
    EXPECT_GT(dark_in_release, 20);
}

// Nothing opens the output window explicitly, so writing a line has to be enough for it to exist.
TEST(ShellFrame, TextOutputGoesToItsWindow) {
    ShellFixture shell;
    text_output_write_line("Fatal error trying to create TREE MAP FILE. Error code 150");
    EXPECT_NE(text_output_window().text().find("Error code 150"), std::string::npos);
    ASSERT_NE(text_output_window().window(), nullptr);
}

TEST(ShellFrame, HelpOpensTheHelpFileAtItsIndex) {
    ShellFixture shell;
    const QString before = QDir::currentPath();
    // The help file is found through the current directory, so that is moved just for the command.
    // It is restored before the first assertion, because a fatal one leaves the test and the
    // directory applies to the whole process.
    QDir::setCurrent(QString(BRIM_TEST_DATA) + "/../../resources"); // where BRVW.HLP lives
    shell.frame()->commands().send_command(1027);
    QDir::setCurrent(before);
    ASSERT_NE(HelpWindow::window(), nullptr);
    EXPECT_TRUE(HelpWindow::window()->isVisible());
    const std::string shown = HelpWindow::shown_file();
    // Only the last 8 characters are compared, as the path before them varies: "/x/BRVW.HLP" has
    // 11, so the comparison starts at 3. For a shorter text size() - 8 would wrap around, and the
    // whole text is taken instead.
    EXPECT_EQ(shown.substr(shown.size() >= 8 ? shown.size() - 8 : 0), "BRVW.HLP") << shown;
    // The window is reached through a static and not through the shell, so the test closes it
    // itself.
    HelpWindow::window()->close();
}

// The print state machine: pri&Nt and the ribbon's print button slot follow the printable
// view count through command 1104, and always agree.

#include "platform/gui/controls.h"
#include "shell/ribbon.h"
#include "shell/shared_state.h"
#include "shell_fixture.h"
#include "view_titles.h"
#include "views/common/view_protocol.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The visible print state: the menu item and the button in the slot must tell the same story.
void expect_print_state(ShellFixture& shell, bool printable, const std::string& step) {
    MainFrame* f = shell.frame();
    // The ribbon button raises command 1026 too, as the last test here counts, so this item and
    // the slot are two ways to the same action.
    EXPECT_EQ(f->menu_item_enabled(1026), printable) << step;
    // A failed ASSERT leaves only this helper, before the pointer is used below; the calling test
    // goes on with its next line.
    ASSERT_NE(f->ribbon()->print_button(), nullptr) << step;
    // 214 is the button that prints, 219 the grey one that stands in while there is nothing to
    // print.
    EXPECT_EQ(f->ribbon()->print_button()->id(), printable ? 214 : 219) << step;
    EXPECT_EQ(f->ribbon()->print_button()->text_cp437(), printable ? "Print1" : "Print2") << step;
    EXPECT_TRUE(f->ribbon()->print_button()->isVisible()) << step;
    EXPECT_EQ(window_rect(f->ribbon()->print_button()), (Rect{455, 3, 520, 43})) << step;
    // exactly one button in the slot
    int in_slot = 0;
    // A button swapped out but left showing would make this 2. isHidden() is used because it is
    // true only for a widget hidden itself, whatever its parents' state.
    for (QWidget* w : f->ribbon()->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (auto* b = dynamic_cast<BitmapButton*>(w);
            b != nullptr && !b->isHidden() && (b->id() == 214 || b->id() == 219))
            ++in_slot;
    EXPECT_EQ(in_slot, 1) << step;
}

// Gives the first child whose own title matches, or null. Titles need not be unique: with two pie
// charts open, the first in the frame's list is found.
MdiChild* child_titled(MainFrame* f, const std::string& title) {
    for (MdiChild* c : f->mdi_children())
        if (own_title(c->windowTitle()) == title)
            return c;
    return nullptr;
}

void close_child(MainFrame* f, const std::string& title) {
    MdiChild* c = child_titled(f, title);
    ASSERT_NE(c, nullptr) << title;
    c->close_window();
    settle();
}

} // namespace

TEST(ShellPrintState, FollowsPrintableViewsOpeningAndClosing) {
    ShellFixture shell;
    MainFrame* f = shell.frame();
    expect_print_state(shell, false, "start");

    f->commands().send_command(1024);
    settle();
    expect_print_state(shell, true, "first pie chart");
    EXPECT_EQ(printable_view_count(), 1);

    // The count goes from 1 to 3 with printing already on, so the slot must neither switch back
    // nor gain a second button.
    f->commands().send_command(1024);
    f->commands().send_command(1022);
    settle();
    expect_print_state(shell, true, "second pie and gauges");
    EXPECT_EQ(printable_view_count(), 3);

    close_child(f, "Free Space by Drive");
    // Both pie charts bear this title, so the same call is made twice: here the count drops from 2
    // to 1 and printing stays on, below it reaches 0.
    close_child(f, "Drive C Largest 16 Directories");
    expect_print_state(shell, true, "one pie left");
    close_child(f, "Drive C Largest 16 Directories");
    expect_print_state(shell, false, "all printable views closed");
    EXPECT_EQ(printable_view_count(), 0);
    EXPECT_EQ(shared_state().last_printable_view_count, 0);

    // The bar graph prints too.
    f->commands().send_command(1021);
    settle();
    expect_print_state(shell, true, "bar graph only");
    EXPECT_EQ(printable_view_count(), 1);
    close_child(f, "Drive C All Directories");
    expect_print_state(shell, false, "bar graph closed");
    EXPECT_TRUE(f->mdi_children().empty());

    f->commands().send_command(1023);
    settle();
    expect_print_state(shell, true, "tree map after all closed");
    f->commands().send_command(24338); // close all
    settle();
    expect_print_state(shell, false, "close all");
}

TEST(ShellPrintState, NegativeCountIsPutBackToZero) {
    ShellFixture shell;
    printable_view_count() = -1;
    // The count was changed behind the shell's back; this command makes it look at the count
    // again.
    shell.frame()->commands().send_command(1104);
    // Left at -1, the count would only reach 0 with the next printable view, and printing would
    // stay grey with that view open.
    EXPECT_EQ(printable_view_count(), 0);
    EXPECT_EQ(shared_state().last_printable_view_count, 0);
    expect_print_state(shell, false, "after a negative count");
    // and the next printable view still switches printing on
    shell.frame()->commands().send_command(1022);
    settle();
    expect_print_state(shell, true, "gauges after the repair");
}

TEST(ShellPrintState, BluePrinterPrintsTheActivePieChart) {
    ShellFixture shell;
    shell.drive_c().make_dirs("music/old");
    const std::string pdf = shell.drive_d() / "pie.pdf";
    // Set before the click, since printing reads its target file from here.
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    shell.frame()->commands().send_command(1024);
    settle();
    QTest::mouseClick(shell.frame()->ribbon()->print_button(), Qt::LeftButton);
    settle();
    unsetenv("BRIMVIEW_PRINT_TO");
    std::ifstream in(pdf, std::ios::binary);
    // Four zero bytes: if no file was written the read fails, head stays unequal to the PDF
    // signature and the test fails with its message.
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF") << "nothing printed to " << pdf;
}

TEST(ShellPrintState, SpaceMapIsPrintableAndPrintsAtOnce) {
    ShellFixture shell;
    MainFrame* f = shell.frame();
    shell.drive_c().make_file("music/old/song.ogg", 4000);
    const std::string pdf = shell.drive_d() / "map.pdf";
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    f->commands().send_command(1045);
    // No settle() after the command: the view must exist and count as printable before its map is
    // there.
    ASSERT_NE(child_titled(f, "Drive C Space Map"), nullptr);
    expect_print_state(shell, true, "space map");
    // Printed before the first map is shown: the print waits for it.
    QTest::mouseClick(f->ribbon()->print_button(), Qt::LeftButton);
    settle();
    // Cleared only after settle(), because the waiting print runs in there and still needs the
    // target.
    unsetenv("BRIMVIEW_PRINT_TO");
    std::ifstream in(pdf, std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF") << "nothing printed to " << pdf;
    close_child(f, "Drive C Space Map");
    expect_print_state(shell, false, "space map closed");
}

TEST(ShellPrintState, GreyPrinterDoesNothingBluePrinterPrints) {
    ShellFixture shell;
    MainFrame* f = shell.frame();
    int print_commands = 0;
    f->commands().on_command(1026, [&print_commands] { ++print_commands; });
    QTest::mouseClick(f->ribbon()->print_button(), Qt::LeftButton);
    EXPECT_EQ(print_commands, 0);

    f->commands().send_command(1022);
    settle();
    // The button is asked for again, as opening the gauges has put 214 in the place of 219.
    QTest::mouseClick(f->ribbon()->print_button(), Qt::LeftButton);
    EXPECT_EQ(print_commands, 1);
}

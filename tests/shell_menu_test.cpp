// The main frame window's menu bar: every popup and item in order with its command number,
// the greyed print item, the window list at the bottom of "&File", the standard keys shown
// beside their items, and the keys that close the active view.

#include "platform/gui/message_box.h"
#include "shell_fixture.h"
#include "view_titles.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Both texts carry their & marks, since they are compared with the action's full text and also
// serve to look the item up.
struct MenuRow {
    const char* popup;
    const char* item;
    int command;
};

// The order of the rows counts: the first test walks the menus and this table in step, so a new
// item needs its row at the same place. Separators have no row. Number 1027 stands twice, as two
// items send the same command.
const std::vector<MenuRow> menu_table = {
    {"&File", "Open &Directory...", 1070},
    {"&File", "Print &Setup", 1103},
    {"&File", "&Exit", 101},
    {"&Window", "&Cascade", 24337},
    {"&Window", "&Tile", 24336},
    {"&Window", "Arrange &Icons", 24335},
    {"&Window", "Close &all", 24338},
    {"&Options", "&Pie Chart", 1024},
    {"&Options", "&Cum. Pie Chart", 1025},
    {"&Options", "&Tree Map", 1023},
    {"&Options", "&Regen Tree", 1031},
    {"&Options", "Bar &Graph", 1021},
    {"&Options", "&Disk Gauges", 1022},
    {"&Options", "&Largest Files", 1046},
    {"&Options", "&Space Map", 1045},
    {"&Options", "Gro&wth...", 1040},
    {"&Options", "Chang&e Column...", 1049},
    {"&Options", "pri&Nt", 1026},
    {"&Options", "&Help", 1027},
    {"&Options", "&Apparent Sizes", 1041},
    {"&Options", "Disk &Usage", 1042},
    {"&Options", "Largest &First", 1047},
    {"&Options", "Sizes in &KB, MB, GB", 1056},
    {"&Options", "Files in Space &Map", 1057},
    {"&Options", "Tree File &on the Drive", 1059},
    {"&Options", "E&xcluded Directories...", 1058},
    {"&Options", "Li&ve Updates", 1060},
    {"&Options", "Scan Data&base...", 1066},
    {"&Directory", "&Open in File Manager", 1061},
    {"&Directory", "&Copy Path", 1062},
    {"&Directory", "C&hart This Directory", 1063},
    {"&Directory", "&Rescan This Directory", 1064},
    {"&Directory", "Move to &Trash", 1065},
    {"&Help", "Help &Index", 1027},
    {"&Help", "&About", 1100},
};

// Greyed at the start: print, and the Directory items while nothing is selected.
bool starts_greyed(int command) {
    // Six commands in all: 1026 is "pri&Nt", and 1061 to 1065 are the five rows of "&Directory".
    return command == 1026 || (command >= 1061 && command <= 1065);
}

// The popup's actions in menu order without the separators, so that positions here match rows of
// the table.
std::vector<QAction*> items_of(QMenu* m) {
    std::vector<QAction*> items;
    for (QAction* a : m->actions())
        if (!a->isSeparator())
            items.push_back(a);
    return items;
}

} // namespace

TEST(ShellMenu, PopupsItemsAndCommandsInOrder) {
    ShellFixture shell;
    std::vector<QString> popups;
    for (QAction* a : shell.frame()->menu()->actions())
        popups.push_back(a->text());
    EXPECT_EQ(popups,
              (std::vector<QString>{"&File", "&Window", "&Options", "&Directory", "&Help"}));

    // Each item, in order, sends its number: the frame's handler is replaced by one that notes
    // what arrived.
    std::vector<int> sent;
    // This has to come before the first trigger: with the handlers replaced, "&Exit" or "Move to
    // &Trash" only adds its number to sent. The number is copied into the lambda, because row ends
    // with the loop. For 1027 the second registration notes the same number as the first.
    for (const MenuRow& row : menu_table)
        shell.frame()->commands().on_command(row.command,
                                             [&sent, c = row.command] { sent.push_back(c); });
    // A disabled action does not emit its signal when triggered, so the items that start greyed
    // would send nothing.
    for (const MenuRow& row : menu_table)
        shell.frame()->enable_menu_item(row.command, true);

    // A single index runs on across all popups: after the three items of "&File" it is 3, the row
    // of "&Cascade".
    size_t row = 0;
    for (const QString& p : popups) {
        for (QAction* a : items_of(shell.popup(p))) {
            // Stops before the table is read past its end when the menus hold more items than it
            // has rows; the check after the loops catches the opposite case, rows left over.
            ASSERT_LT(row, menu_table.size()) << "extra item " << a->text().toStdString();
            EXPECT_EQ(p, menu_table[row].popup);
            EXPECT_EQ(a->text(), menu_table[row].item);
            // Emptied before every trigger, so the comparison demands exactly one number: an item
            // that sent its command twice would fail as well.
            sent.clear();
            a->trigger();
            EXPECT_EQ(sent, std::vector<int>{menu_table[row].command}) << menu_table[row].item;
            ++row;
        }
    }
    EXPECT_EQ(row, menu_table.size());
}

TEST(ShellMenu, PrintStartsGreyedAndOnlyPrintDoes) {
    ShellFixture shell;
    // No view is open and nothing is selected, so this is the starting state. Each item is checked
    // both ways: the six of starts_greyed must be disabled and the others enabled.
    for (const MenuRow& row : menu_table) {
        QAction* a = shell.menu_item(row.popup, row.item);
        ASSERT_NE(a, nullptr) << row.item;
        EXPECT_EQ(a->isEnabled(), !starts_greyed(row.command)) << row.item;
    }
}

TEST(ShellMenu, OpenViewsAreListedAtTheBottomOfFile) {
    ShellFixture shell;
    // The gauges are opened first and the bar graph second, and the list is expected in that
    // order.
    shell.frame()->commands().send_command(1022);
    shell.frame()->commands().send_command(1021);
    settle();
    std::vector<QString> file;
    for (QAction* a : items_of(shell.popup("&File")))
        file.push_back(a->text());
    // Three fixed items and two views make five; the assertion also guards the indexes below.
    // Separators are already left out by items_of.
    ASSERT_EQ(file.size(), 5u);
    EXPECT_EQ(file[0], "Open &Directory...");
    EXPECT_EQ(file[1], "Print &Setup");
    EXPECT_EQ(file[2], "&Exit");
    // Only the end of the text is compared, which leaves open what the list puts before the title.
    EXPECT_TRUE(file[3].endsWith("Free Space by Drive")) << file[3].toStdString();
    EXPECT_TRUE(own_title(file[4]).ends_with("Drive C All Directories")) << file[4].toStdString();
    // None of the fixed "&Window" items contains "Drive", while both view titles do, so a hit can
    // only be a view listed in the wrong popup.
    for (QAction* a : items_of(shell.popup("&Window")))
        EXPECT_FALSE(a->text().contains("Drive")) << "window list under &Window";
}

TEST(ShellMenu, NoTwoItemsOfAPopupShareAMnemonic) {
    ShellFixture shell;
    for (QAction* popup : shell.frame()->menu()->actions()) {
        // Begun anew for each popup, as the same letter may serve in two different popups.
        std::vector<QChar> keys;
        for (QAction* a : items_of(shell.popup(popup->text()))) {
            const QString text = a->text();
            const qsizetype amp = text.indexOf(QLatin1Char('&'));
            // indexOf gives -1 when there is no &, and an & at the very end has no letter after
            // it; neither item has a key that could clash.
            if (amp < 0 || amp + 1 >= text.size())
                continue;
            // Case is dropped because a mnemonic works without regard to it: "pri&Nt" counts as n
            // and would clash with an "&n" elsewhere in "&Options".
            const QChar key = text[amp + 1].toLower();
            EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 0)
                << popup->text().toStdString() << ": " << text.toStdString();
            // Added only after the count, so an item is compared with the ones before it and not
            // with itself.
            keys.push_back(key);
        }
    }
}

TEST(ShellMenu, TheStandardKeysShowInTheMenusAndSendTheirCommands) {
    ShellFixture shell;
    struct Key {
        const char* popup;
        const char* item;
        const char* shown; // the shortcut's text in the menu
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int command;
    };
    const Key keys[] = {
        {"&File", "&Exit", "Ctrl+Q", Qt::Key_Q, Qt::ControlModifier, 101},
        {"&Options", "pri&Nt", "Ctrl+P", Qt::Key_P, Qt::ControlModifier, 1026},
        {"&Options", "&Regen Tree", "F5", Qt::Key_F5, Qt::NoModifier, 1031},
        {"&Help", "Help &Index", "F1", Qt::Key_F1, Qt::NoModifier, 1027},
    };
    std::vector<int> sent;
    for (const Key& k : keys) {
        // Replacing the handlers keeps Ctrl+Q from closing the frame in mid-test. Enabling matters
        // for print, which starts greyed: the shortcut of a disabled action does not fire.
        shell.frame()->commands().on_command(k.command,
                                             [&sent, c = k.command] { sent.push_back(c); });
        shell.frame()->enable_menu_item(k.command, true);
    }
    shell.frame()->activateWindow();
    // Qt matches shortcuts against the active window, so the frame has to be active before keys
    // are sent to it.
    QApplication::setActiveWindow(shell.frame());
    settle();
    for (const Key& k : keys) {
        QAction* a = shell.menu_item(k.popup, k.item);
        ASSERT_NE(a, nullptr) << k.item;
        EXPECT_EQ(a->shortcut().toString(QKeySequence::NativeText), k.shown) << k.item;
        sent.clear();
        // The key goes to the frame itself and not to the action, so the shortcut's whole way to
        // the command is tested.
        QTest::keyClick(shell.frame(), k.key, k.modifiers);
        settle();
        EXPECT_EQ(sent, std::vector<int>{k.command}) << k.shown;
    }
}

TEST(ShellMenu, CtrlF4AndCtrlWCloseTheActiveView) {
    ShellFixture shell;
    // Each key gets a full round of its own: open two views, close one by the key, then clear the
    // frame.
    for (const QKeyCombination key :
         {QKeyCombination(Qt::CTRL, Qt::Key_W), QKeyCombination(Qt::CTRL, Qt::Key_F4)}) {
        shell.frame()->commands().send_command(1022);
        shell.frame()->commands().send_command(1021);
        settle();
        ASSERT_EQ(shell.frame()->mdi_children().size(), 2u);
        // The view opened first is the one that must survive. The assertion that it is not the
        // active one makes the outcome telling: closing the wrong view would leave the other
        // pointer in front.
        MdiChild* kept = shell.frame()->mdi_children().front();
        ASSERT_NE(shell.frame()->active_child(), kept);
        // The focus is on the frame, outside the view, as after a click on the ribbon.
        shell.frame()->activateWindow();
        QApplication::setActiveWindow(shell.frame());
        shell.frame()->setFocus();
        settle();
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
        settle();
        ASSERT_EQ(shell.frame()->mdi_children().size(), 1u)
            << QKeySequence(key).toString().toStdString();
        EXPECT_EQ(shell.frame()->mdi_children().front(), kept);
        // Closes the surviving view, so that the next round again counts exactly two.
        shell.frame()->close_children();
        settle();
    }
}

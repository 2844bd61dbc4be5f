// The main frame window's menu bar: every popup and item in order with its command number,
// the greyed print item and the window list at the bottom of "&File".

#include "platform/gui/message_box.h"
#include "shell_fixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct MenuRow {
    const char* popup;
    const char* item;
    int command;
};

const std::vector<MenuRow> menu_table = {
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
    {"&Options", "Gro&wth...", 1040},
    {"&Options", "pri&Nt", 1026},
    {"&Options", "&Help", 1027},
    {"&Options", "&Apparent Sizes", 1041},
    {"&Options", "Disk &Usage", 1042},
    {"&Help", "Help &Index", 1027},
    {"&Help", "&About", 1100},
};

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
    EXPECT_EQ(popups, (std::vector<QString>{"&File", "&Window", "&Options", "&Help"}));

    // Each item, in order, sends its number: the frame's handler is replaced by one that notes
    // what arrived.
    std::vector<int> sent;
    for (const MenuRow& row : menu_table)
        shell.frame()->commands().on_command(row.command,
                                             [&sent, c = row.command] { sent.push_back(c); });
    shell.frame()->enable_menu_item(1026, true);

    size_t row = 0;
    for (const QString& p : popups) {
        for (QAction* a : items_of(shell.popup(p))) {
            ASSERT_LT(row, menu_table.size()) << "extra item " << a->text().toStdString();
            EXPECT_EQ(p, menu_table[row].popup);
            EXPECT_EQ(a->text(), menu_table[row].item);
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
    for (const MenuRow& row : menu_table) {
        QAction* a = shell.menu_item(row.popup, row.item);
        ASSERT_NE(a, nullptr) << row.item;
        EXPECT_EQ(a->isEnabled(), row.command != 1026) << row.item;
    }
}

TEST(ShellMenu, OpenViewsAreListedAtTheBottomOfFile) {
    ShellFixture shell;
    shell.frame()->commands().send_command(1022);
    shell.frame()->commands().send_command(1021);
    settle();
    std::vector<QString> file;
    for (QAction* a : items_of(shell.popup("&File")))
        file.push_back(a->text());
    ASSERT_EQ(file.size(), 4u);
    EXPECT_EQ(file[0], "Print &Setup");
    EXPECT_EQ(file[1], "&Exit");
    EXPECT_TRUE(file[2].endsWith("Free Space by Drive")) << file[2].toStdString();
    EXPECT_TRUE(file[3].endsWith("Drive C All Directories")) << file[3].toStdString();
    for (QAction* a : items_of(shell.popup("&Window")))
        EXPECT_FALSE(a->text().contains("Drive")) << "window list under &Window";
}

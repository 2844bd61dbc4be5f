// The ribbon: its nine buttons with their ids, texts, places and faces, and what pressing each
// one sends to the frame.

#include "platform/gui/controls.h"
#include "shell/ribbon.h"
#include "shell_fixture.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QImage>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One row drives both table tests: the first checks place and faces, the second clicks the button
// and compares what arrives. `x` is the left edge, and `focus_face` says whether a bitmap numbered
// 5000 + id must exist.
struct ButtonRow {
    int id;
    const char* text;
    int x;
    int command; // what the frame receives; 0 for nothing
    bool focus_face;
};

// Rows run left to right in steps of 65, the button width, so neighbours touch. The last breaks
// the step: 455 + 65 = 520, but it starts at 530, leaving a gap of 10.
const std::vector<ButtonRow> buttons = {
    {218, "Pie", 0, 1028, false},     {201, "Pie1", 65, 1024, true},
    {211, "Pie2", 130, 1025, true},   {202, "Tree1", 195, 1023, true},
    {213, "Tree2", 260, 0, false},    {203, "Bar", 325, 1021, true},
    {204, "Gauge", 390, 1022, true},  {219, "Print2", 455, 0, false},
    {216, "Help1", 530, 1027, false},
};

// Gives null both when no control has the id and when the control found is not a BitmapButton, so
// a null result can also prove a button absent.
BitmapButton* button(Ribbon* r, int id) {
    return dynamic_cast<BitmapButton*>(find_control(r->viewport(), id));
}

} // namespace

TEST(ShellRibbon, ButtonsInOrderWithTheirPlacesAndFaces) {
    ShellFixture shell;
    Ribbon* r = shell.frame()->ribbon();
    // The row checks below look buttons up by id and would pass in any order, so the order of the
    // children is collected and compared separately.
    std::vector<int> order;
    for (QWidget* w : r->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (auto* b = dynamic_cast<BitmapButton*>(w))
            order.push_back(b->id());
    EXPECT_EQ(order, (std::vector<int>{218, 201, 211, 202, 213, 203, 204, 219, 216}));
    EXPECT_TRUE(r->isVisible());
    EXPECT_EQ(r->frameShape(), QFrame::Box); // the one-pixel border
    EXPECT_TRUE(r->windowTitle().isEmpty());

    for (const ButtonRow& row : buttons) {
        BitmapButton* b = button(r, row.id);
        ASSERT_NE(b, nullptr) << row.id;
        EXPECT_EQ(b->text_cp437(), row.text);
        EXPECT_EQ(window_rect(b), (Rect{row.x, 3, row.x + 65, 43})) << row.text;
        EXPECT_FALSE(b->is_default()) << row.text;
        EXPECT_TRUE(b->has_faces()) << row.text;
        EXPECT_TRUE(b->isVisible()) << row.text;
        EXPECT_EQ(b->focusPolicy(), Qt::StrongFocus) << row.text; // a tab stop
        // A face's file number is the offset plus the button's id: 1218, 3218 and 5218 for button
        // 218. A missing resource loads as a null image, which is how an absent focus face is
        // recognised.
        for (int face : {1000, 3000, 5000}) {
            QImage img(QString(":/bitmaps/%1.png").arg(row.id + face));
            if (face == 5000 && !row.focus_face) {
                EXPECT_TRUE(img.isNull()) << row.id + face;
                continue;
            }
            ASSERT_FALSE(img.isNull()) << row.id + face;
            EXPECT_EQ(img.size(), QSize(63, 39)) << row.id + face;
            EXPECT_LE(img.colorCount(), 16) << row.id + face;
        }
    }
    EXPECT_EQ(button(r, 214), nullptr) << "Print1 is made only with the first printable view";
    for (int face : {1214, 3214, 5214})
        EXPECT_EQ(QImage(QString(":/bitmaps/%1.png").arg(face)).size(), QSize(63, 39));
}

TEST(ShellRibbon, EachButtonSendsItsMenuCommand) {
    ShellFixture shell;
    MainFrame* f = shell.frame();
    std::vector<int> sent;
    // 1026 and 1031 belong to no row; listening for them too makes a button that sends one by
    // mistake fail.
    for (int c : {1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028, 1031})
        f->commands().on_command(c, [&sent, c] { sent.push_back(c); });
    for (const ButtonRow& row : buttons) {
        if (row.id == 213)
            continue; // Tree2 runs the regenerate flow: its own tests
        // Emptied before each click, so the whole-vector comparison also catches a command sent
        // twice.
        sent.clear();
        QTest::mouseClick(button(f->ribbon(), row.id), Qt::LeftButton);
        if (row.command == 0)
            EXPECT_TRUE(sent.empty()) << row.text;
        else
            EXPECT_EQ(sent, std::vector<int>{row.command}) << row.text;
    }
}

// The menu item's text (without its mnemonic mark) of the first item that sends the command.
QString menu_name(MainFrame* f, int command) {
    for (QAction* popup : f->menuBar()->actions())
        if (popup->menu() != nullptr)
            for (QAction* a : popup->menu()->actions())
                if (a->data().toInt() == command)
                    return a->text().remove(QLatin1Char('&'));
    return {};
}

TEST(ShellRibbon, ButtonsSpeakTheNamesOfTheirMenuCommands) {
    ShellFixture shell;
    MainFrame* f = shell.frame();
    struct Speech {
        int id;
        int command; // the menu command whose item names the button; 0: none
        const char* name;
    };
    const std::vector<Speech> table = {
        {218, 0, "Select Drive"},   {201, 1024, "Pie Chart"},  {211, 1025, "Cum. Pie Chart"},
        {202, 1023, "Tree Map"},    {213, 1031, "Regen Tree"}, {203, 1021, "Bar Graph"},
        {204, 1022, "Disk Gauges"}, {219, 1026, "Print"},      {216, 1027, "Help"},
        {214, 1026, "Print"},
    };
    for (const Speech& row : table) {
        if (row.id == 214)
            f->ribbon()->show_print1();
        BitmapButton* b = button(f->ribbon(), row.id);
        ASSERT_NE(b, nullptr) << row.id;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
        ASSERT_NE(a, nullptr) << row.id;
        EXPECT_EQ(a->role(), QAccessible::Button) << row.id;
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(row.name)) << row.id;
        if (row.command != 0) {
            EXPECT_EQ(a->text(QAccessible::Name).toLower(), menu_name(f, row.command).toLower())
                << row.id;
        }
        // The tooltip names the command and says what it does; so does the description.
        const QString does = a->text(QAccessible::Description);
        EXPECT_GT(does.size(), 10) << row.id;
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(row.name) + QStringLiteral(": ") + does)
            << row.id;
        // The window text is still the face's name.
        EXPECT_NE(b->text_cp437(), row.name) << row.id;
    }
}

TEST(ShellRibbon, IconsAndDriveBitmapAreThere) {
    for (int icon : {1102, 1103, 1104, 1105, 1108}) {
        QImage img(QString(":/icons/%1.png").arg(icon));
        ASSERT_FALSE(img.isNull()) << icon;
        EXPECT_EQ(img.size(), QSize(32, 32)) << icon;
        EXPECT_LE(img.colorCount(), 17) << icon; // 16 colours and transparency
    }
    QImage drive(":/bitmaps/103.png");
    // A missing bitmap fails here too, since a null image has size 0 by 0.
    EXPECT_EQ(drive.size(), QSize(18, 18));
    EXPECT_LE(drive.colorCount(), 16);
}

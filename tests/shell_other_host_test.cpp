// Another machine's drive in Brimview: the drive dialog lists web01:/srv below the drives here,
// its views show web01's scan under a letter of its own with the host in their titles, and what
// would act on this machine's files is grey with the reason.

#include "charts/gauge_table.h"
#include "db/scan_database.h"
#include "db/scan_writer.h"
#include "platform/drives.h"
#include "platform/gui/controls.h"
#include "shell/drive_dialog.h"
#include "shell/shared_state.h"
#include "shell_fixture.h"
#include "views/treemap/data_area.h"
#include "views/treemap/tree_map_window.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr int select_drive_command = 1028;
constexpr int regen_tree_command = 1031;
constexpr int tree_map_command = 1023;
constexpr int disk_gauges_command = 1022;

// web01's /srv as its export gave it: www (1,200 bytes) and logs (50,000) below the root.
void record_web01_scan() {
    std::string error;
    const std::unique_ptr<ScanDatabase> database =
        ScanDatabase::open_for_writing(scan_database_path(), error);
    ASSERT_TRUE(database) << error;
    ScanWriter writer(*database);
    const int64_t started = 1'700'000'000'000'000'000;
    bool ok = writer.begin_scan({'C', "/srv", started, R"({"imported":"web01.json"})", "web01"});
    ok = ok && writer.add_directory({0, "", 0, 0, 4096, 0, 1'700'000'000, 0});
    ok = ok && writer.add_directory({1, "logs", 0x10, 50000, 53248, 1, 1'700'000'000, 0});
    ok = ok && writer.add_directory({1, "www", 0x10, 1200, 8192, 1, 1'700'000'000, 0});
    ok = ok && writer.finish_scan(started + 1'000'000'000);
    ASSERT_TRUE(ok) << writer.error();
}

ListBox* list_of(QWidget* modal) {
    auto* d = dynamic_cast<DriveDialog*>(modal);
    return d == nullptr ? nullptr : d->drive_list();
}

void click_entry(ListBox* list, int index) {
    const Rect r = list->item_rect(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(r.left + 40, (r.top + r.bottom) / 2));
    settle();
}

// What the item of the command says: enabled or grey, and its tooltip (empty when it is only
// the item's text, which the menus do not show as a tooltip).
std::pair<bool, QString> item_state(MainFrame* frame, int command) {
    for (QAction* popup : frame->menuBar()->actions())
        if (popup->menu() != nullptr)
            for (QAction* a : popup->menu()->actions())
                if (a->data().toInt() == command) {
                    const QString tip = a->toolTip();
                    return {a->isEnabled(), tip == QString(a->text())
                                                        .remove(QLatin1Char('&'))
                                                        .remove(QStringLiteral("..."))
                                                ? QString()
                                                : tip};
                }
    return {false, QStringLiteral("(no item)")};
}

class OtherHostShell : public ::testing::Test {
  protected:
    void SetUp() override { record_web01_scan(); }

    // Chooses entry index of the Select Drive dialog with OK; the dialog's entries as shown.
    std::vector<std::string> select_drive(int index) {
        std::vector<std::string> shown;
        answer_next_modal([&](QWidget* modal) {
            auto* dialog = dynamic_cast<DriveDialog*>(modal);
            ListBox* list = list_of(modal);
            for (int i = 0; i < list->count(); ++i)
                shown.push_back(dialog->entry_text(i));
            click_entry(list, index);
            click_dialog_button(modal, 1);
        });
        shell.frame()->commands().send_command(select_drive_command);
        return shown;
    }

    ShellFixture shell;
};

} // namespace

TEST_F(OtherHostShell, ItsViewsShowItsScanReadOnlyUnderALetterOfItsOwn) {
    const std::vector<std::string> shown = select_drive(2);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "  c : " + shell.drive_c().path());
    EXPECT_EQ(shown[2], "  web01:/srv");
    // C and D are this machine's: web01's drive takes the first free letter.
    EXPECT_EQ(shared_state().current_drive_letter, "E");
    EXPECT_FALSE(drive_root('E'));

    const QString why = QStringLiteral("web01:/srv is a scan of another machine");
    EXPECT_EQ(item_state(shell.frame(), 1060), std::make_pair(false, why)) << "Live Updates";
    EXPECT_EQ(item_state(shell.frame(), 1058), std::make_pair(false, why)) << "Excluded";
    EXPECT_EQ(item_state(shell.frame(), 1059), std::make_pair(false, why)) << "on the Drive";

    OpenView tree(shell.frame(), tree_map_command);
    auto* window = dynamic_cast<TreeMapWindow*>(tree.window());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Tree Map (E) - web01:/srv - ")))
        << window->windowTitle().toStdString();
    window->data_area()->select(1);
    ASSERT_TRUE(window->selected_directory());
    EXPECT_EQ(window->selected_directory()->native_path, "/srv/logs");
    for (const int command : {1061, 1064, 1065}) // Open in File Manager, Rescan, Move to Trash
        EXPECT_EQ(item_state(shell.frame(), command), std::make_pair(false, why)) << command;
    EXPECT_EQ(item_state(shell.frame(), 1063), std::make_pair(true, QString())) << "Chart";
    shell.frame()->commands().send_command(1062);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("web01:/srv/logs"));
    // Sent all the same, the commands refuse: no local /srv/logs is touched.
    std::string refusal;
    answer_next_modal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        refusal = box->text().toStdString();
        QTest::keyClick(box, Qt::Key_Return);
    });
    shell.frame()->commands().send_command(1064);
    EXPECT_EQ(refusal, "web01:/srv is a scan of another machine.");

    // Every view of the drive reads web01's scan and names the host.
    for (const int command : {1024, 1025, 1021, 1045, 1046}) {
        OpenView view(shell.frame(), command);
        ASSERT_NE(view.window(), nullptr) << command;
        EXPECT_TRUE(view.window()->windowTitle().contains(QStringLiteral(" - web01:/srv - ")))
            << view.window()->windowTitle().toStdString();
    }

    // The gauges know no free space of web01: it has a line of text below this machine's
    // gauges, and no gauge.
    OpenView gauges(shell.frame(), disk_gauges_command);
    ASSERT_NE(gauges.window(), nullptr);
    const QString text =
        QAccessible::queryAccessibleInterface(gauges.window())->text(QAccessible::Name);
    EXPECT_TRUE(text.contains(QStringLiteral("Drive C "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(
        QStringLiteral(", Drive E  web01:/srv: another machine, its free space is not known here")))
        << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("% free")), gauge_table().gauge_count);
    EXPECT_FALSE(text.contains(QStringLiteral("Drive E 0"))) << text.toStdString();

    // Back on a drive here, Live Updates may be turned again.
    select_drive(0);
    EXPECT_EQ(shared_state().current_drive_letter, "C");
    for (const int command : {1058, 1059, 1060})
        EXPECT_EQ(item_state(shell.frame(), command), std::make_pair(true, QString())) << command;
    // Chosen again, it keeps its letter.
    select_drive(2);
    EXPECT_EQ(shared_state().current_drive_letter, "E");
}

TEST_F(OtherHostShell, RegenTreeOffersItGreyAndCannotChooseIt) {
    bool ok_enabled = true;
    QString ok_tip;
    QString list_tip;
    QImage grey_entry;
    QImage local_entry;
    answer_next_modal([&](QWidget* modal) {
        ListBox* list = list_of(modal);
        ASSERT_EQ(list->count(), 3);
        settle();
        const QImage picture = list->viewport()->grab().toImage();
        const Rect local = list->item_rect(1);
        const Rect other = list->item_rect(2);
        local_entry = picture.copy(local.left + 30, local.top, 60, local.bottom - local.top);
        grey_entry = picture.copy(other.left + 30, other.top, 60, other.bottom - other.top);
        click_entry(list, 2);
        QWidget* ok = find_control(modal, IDOK);
        ok_enabled = ok->isEnabled();
        ok_tip = ok->toolTip();
        list_tip = list->toolTip();
        // A double-click chooses nothing either: Cancel ends the dialog.
        const Rect r = list->item_rect(2);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                           QPoint(r.left + 40, (r.top + r.bottom) / 2));
        settle();
        click_dialog_button(modal, IDCANCEL);
    });
    shell.frame()->commands().send_command(regen_tree_command);
    EXPECT_FALSE(ok_enabled);
    const QString why =
        QStringLiteral("web01:/srv is a scan of another machine: it cannot be scanned here");
    EXPECT_EQ(ok_tip, why);
    EXPECT_EQ(list_tip, why);
    EXPECT_EQ(shared_state().current_drive_letter, "C");
    // The local entry's text is black, web01's grey.
    const auto has = [](const QImage& image, QRgb colour) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(has(local_entry, qRgb(0, 0, 0)));
    EXPECT_FALSE(has(grey_entry, qRgb(0, 0, 0)));
    EXPECT_TRUE(has(grey_entry, qRgb(128, 128, 128)));
}

TEST_F(OtherHostShell, OpenDirectoryTakesTheHostsNameAndTellsOfOneWithoutAScan) {
    shell.frame()->open_directory("web01:/srv");
    settle();
    ASSERT_NE(shell.frame()->active_child(), nullptr);
    EXPECT_TRUE(shell.frame()->active_child()->windowTitle().startsWith(
        QStringLiteral("Tree Map (E) - web01:/srv - ")));

    std::string told;
    answer_next_modal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        told = box->windowTitle().toStdString() + ": " + box->text().toStdString();
        QTest::keyClick(box, Qt::Key_Return);
    });
    shell.frame()->open_directory("web02:/srv");
    settle();
    EXPECT_EQ(told,
              "Open Directory: web02:/srv has no complete scan in " + scan_database_path() + ".");
    EXPECT_EQ(shared_state().current_drive_letter, "E");
}

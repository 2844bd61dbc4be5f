// Options > Scan Database...: the address the user gives is kept in the settings and becomes
// the scan database, unless the environment named one; an address with a password is refused.
#include "own_settings_test.h"
#include "platform/gui/message_box.h"
#include "shell/scan_database_dialog.h"
#include "shell_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class ShellScanDatabase : public OwnSettingsTest {};

// Runs the dialog through the menu item with answer, which must close it.
void run_dialog(ShellFixture& shell, const std::function<void(QWidget*)>& answer) {
    bool shown = false;
    answer_next_modal(
        [&](QWidget* modal) {
            shown = true;
            EXPECT_EQ(modal->windowTitle().toStdString(), "Scan Database");
            answer(modal);
        },
        nullptr);
    QAction* item = shell.menu_item("&Options", "Scan Data&base...");
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_TRUE(shown);
}

void give(QWidget* modal, const std::string& address) {
    auto* line = modal->findChild<QLineEdit*>(QStringLiteral("address"));
    ASSERT_NE(line, nullptr);
    line->clear();
    QTest::keyClicks(line, QString::fromStdString(address));
}

std::string database_in_use() {
    const char* db = std::getenv("BRIMVIEW_DB");
    return db != nullptr ? db : "";
}

TEST_F(ShellScanDatabase, AnAddressIsKeptAndUsedAndOneWithAPasswordIsRefused) {
    ShellFixture shell;
    // The tests name their database in the environment, which comes before the choice.
    const std::string given = database_in_use();
    ASSERT_NE(given, "");
    std::vector<std::string> told;
    set_message_box_answerer([&](const MessageBoxRequest& request) {
        told.push_back(request.text);
        return IDOK;
    });
    const std::string server = "postgresql://scans.example.com/brimview";
    run_dialog(shell, [&](QWidget* modal) {
        auto* line = modal->findChild<QLineEdit*>(QStringLiteral("address"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text().toStdString(), "");
        for (const std::string& refused :
             {std::string("postgresql://ann:s3cret@scans.example.com/brimview"),
              std::string("host=scans.example.com password=s3cret dbname=brimview"),
              std::string("relative/scans.sqlite")}) {
            give(modal, refused);
            click_dialog_button(modal, 1);
            EXPECT_TRUE(modal->isVisible()) << refused << " was taken";
        }
        give(modal, server);
        click_dialog_button(modal, 1);
    });
    set_message_box_answerer(nullptr);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_NE(told[0].find("put it in ~/.pgpass instead"), std::string::npos) << told[0];
    EXPECT_EQ(told[1], told[0]);
    EXPECT_NE(told[2].find("absolute path"), std::string::npos) << told[2];
    for (const std::string& text : told) {
        EXPECT_EQ(text.find("s3cret"), std::string::npos);
    }
    EXPECT_EQ(QSettings("brimview", "brimview").value("database/address").toString().toStdString(),
              server);
    EXPECT_EQ(database_in_use(), given);

    // Cancel keeps it.
    run_dialog(shell, [&](QWidget* modal) {
        give(modal, "/elsewhere/scans.sqlite");
        click_dialog_button(modal, 2);
    });
    EXPECT_EQ(stored_scan_database(), server);
    // A program started without BRIMVIEW_DB uses it, as the frame does as it starts.
    unsetenv("BRIMVIEW_DB");
    use_stored_scan_database(false);
    EXPECT_EQ(database_in_use(), server);
    // An empty line goes back to the user's own file.
    run_dialog(shell, [&](QWidget* modal) {
        give(modal, "");
        click_dialog_button(modal, 1);
    });
    EXPECT_FALSE(QSettings("brimview", "brimview").contains("database/address"));
    use_stored_scan_database(false);
    EXPECT_EQ(database_in_use(), "");
}

TEST_F(ShellScanDatabase, TheEnvironmentComesFirst) {
    const std::string given = settings_dir / "given.sqlite";
    setenv("BRIMVIEW_DB", given.c_str(), 1);
    QSettings("brimview", "brimview").setValue("database/address", "/stored/scans.sqlite");
    ShellFixture shell;
    EXPECT_EQ(database_in_use(), given);
    run_dialog(shell, [&](QWidget* modal) {
        auto* line = modal->findChild<QLineEdit*>(QStringLiteral("address"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text().toStdString(), "/stored/scans.sqlite");
        give(modal, "/other/scans.sqlite");
        click_dialog_button(modal, 1);
    });
    EXPECT_EQ(database_in_use(), given);
    EXPECT_EQ(stored_scan_database(), "/other/scans.sqlite");
}

} // namespace

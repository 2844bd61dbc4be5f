// Options > Excluded Directories...: the dialog of the current drive's patterns, kept in the
// user's settings per drive, and the scans that follow it.
#include "db/scan_reader.h"
#include "shell/exclusion_dialog.h"
#include "shell_fixture.h"
#include "views/treemap/data_area.h"
#include "views/treemap/listing_source.h"
#include "views/treemap/tree_map_window.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Points the user-scope settings at a temporary directory for each test, so stored patterns
// neither come from nor reach the settings of the user running it. The shell lives in the test
// body and is gone before TearDown, so its own settings clean-up also lands in the temporary
// directory.
class ShellExclusion : public ::testing::Test {
  protected:
    void SetUp() override {
        // setPath wants the directory above the organisation's, so two levels are stripped:
        // "/home/u/.config/brimview/brimview.conf" gives "/home/u/.config/brimview" here and
        // "/home/u/.config" in the next step.
        given_location = QFileInfo(QSettings("brimview", "brimview").fileName()).dir().path();
        given_location = QFileInfo(given_location).dir().path();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(settings_dir.path()));
    }
    void TearDown() override {
        // Must come before the path is put back; afterwards the same constructor would open the
        // user's real settings and clear those.
        QSettings("brimview", "brimview").clear();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, given_location);
    }
    TempDir settings_dir;
    QString given_location;
};

// The entries of the dialog's list, as it shows them.
std::vector<std::string> listed(QWidget* modal) {
    std::vector<std::string> entries;
    auto* dialog = dynamic_cast<ExclusionDialog*>(modal);
    if (dialog == nullptr || dialog->pattern_list() == nullptr) {
        // A fatal assertion needs a void function, so the failure is recorded and an empty list
        // returned.
        ADD_FAILURE() << "not the Excluded Directories dialog";
        return entries;
    }
    for (int i = 0; i < dialog->pattern_list()->count(); ++i) {
        entries.push_back(dialog->pattern_list()->get_string(i));
    }
    return entries;
}

// Nothing is cleared first: adding several patterns in a row relies on the Add button leaving the
// field ready for the next one.
void type_pattern(QWidget* modal, const QString& pattern) {
    auto* line = modal->findChild<QLineEdit*>(QStringLiteral("pattern"));
    ASSERT_NE(line, nullptr);
    line->setFocus();
    QTest::keyClicks(line, pattern);
}

// Runs the dialog through the menu item with answer, which must close it.
void run_dialog(ShellFixture& shell, std::function<void(QWidget*)> answer) {
    // Catches a menu item that opens no dialog; without the flag the expectations inside answer
    // would be skipped silently.
    bool shown = false;
    answer_next_modal(
        [&](QWidget* modal) {
            shown = true;
            EXPECT_EQ(modal->windowTitle().toStdString(), "Excluded Directories");
            answer(modal);
        },
        nullptr);
    // The texts are compared literally, so the ampersands of the mnemonics belong to them.
    QAction* item = shell.menu_item("&Options", "E&xcluded Directories...");
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_TRUE(shown);
}

TEST_F(ShellExclusion, PatternsAddedAreKeptPerDriveAndTheNextScanListsTheDirectoryEmpty) {
    ShellFixture shell;
    const std::string db = settings_dir / "scans.sqlite";
    // Set before the first view opens, so that its scan goes into the file this test reads back
    // below.
    setenv("BRIMVIEW_DB", db.c_str(), 1);
    shell.drive_c().make_file("keep/a", 10);
    shell.drive_c().make_file("node_modules/pkg/index.js", 5000);
    shell.drive_c().make_file("node_modules/top.json", 300);

    run_dialog(shell, [](QWidget* modal) {
        EXPECT_TRUE(listed(modal).empty());
        type_pattern(modal, "node_modules");
        click_dialog_button(modal, exclusion_add_id);
        type_pattern(modal, "*.tmp");
        click_dialog_button(modal, exclusion_add_id);
        type_pattern(modal, "node_modules"); // listed already
        click_dialog_button(modal, exclusion_add_id);
        EXPECT_EQ(listed(modal), (std::vector<std::string>{"node_modules", "*.tmp"}));
        click_dialog_button(modal, 1);
    });
    EXPECT_EQ(stored_exclusions('C'), (std::vector<std::string>{"node_modules", "*.tmp"}));
    EXPECT_TRUE(stored_exclusions('D').empty()) << "kept per drive";

    // The tree map scans the drive first: node_modules is there, with nothing below it.
    {
        // The enclosing block closes the view before the test opens the database itself.
        OpenView view(shell.frame(), 1023);
        auto* map = dynamic_cast<TreeMapWindow*>(view.window());
        ASSERT_NE(map, nullptr);
        ListingSource& listing = map->data_area()->listing();
        std::vector<std::string> names;
        listing.read(0, listing.count(), [&](int64_t, const Directory& d) {
            names.emplace_back(d.name());
            if (d.name() == "node_modules") {
                // Without the pattern the directory would have 300 bytes of its own and 5300 with
                // pkg. The subtree count of 1 is the directory itself.
                EXPECT_EQ(d.own_size, 0);
                EXPECT_EQ(d.cumulative_size, 0);
                EXPECT_EQ(d.file_count, 0);
                EXPECT_EQ(d.subtree_count, 1);
            }
            return true;
        });
        // The root's name is empty. pkg must be missing, since nothing below an excluded directory
        // is listed.
        EXPECT_EQ(names, (std::vector<std::string>{"", "BRIM", "keep", "node_modules"}));
    }
    std::string error;
    auto database = ScanDatabase::open_for_reading(db, error);
    ASSERT_NE(database, nullptr) << error;
    const auto scan = newest_complete_scan(*database, 'C', error);
    ASSERT_TRUE(scan) << error;
    // The patterns are kept with the scan as JSON, in the order they were added. A substring is
    // searched because other options may surround them.
    EXPECT_NE(scan->options.find(R"("exclude":["node_modules","*.tmp"])"), std::string::npos)
        << scan->options;

    // A new frame's dialog lists them again; Remove takes the selected one out, Cancel keeps
    // what was stored.
    run_dialog(shell, [](QWidget* modal) {
        EXPECT_EQ(listed(modal), (std::vector<std::string>{"node_modules", "*.tmp"}));
        // Nothing is selected by the test, so the dialog must open with its first entry selected
        // for node_modules to go.
        click_dialog_button(modal, exclusion_remove_id);
        EXPECT_EQ(listed(modal), (std::vector<std::string>{"*.tmp"}));
        click_dialog_button(modal, 2);
    });
    EXPECT_EQ(stored_exclusions('C'), (std::vector<std::string>{"node_modules", "*.tmp"}));
    run_dialog(shell, [](QWidget* modal) {
        click_dialog_button(modal, exclusion_remove_id);
        // The second click works only if the selection moved on to the remaining entry after the
        // first.
        click_dialog_button(modal, exclusion_remove_id);
        EXPECT_TRUE(listed(modal).empty());
        click_dialog_button(modal, 1);
    });
    EXPECT_TRUE(stored_exclusions('C').empty());
    // The variable belongs to the whole process and would otherwise send later tests to this
    // database.
    unsetenv("BRIMVIEW_DB");
}

} // namespace

// Options > Tree File on the Drive: a check item for the current drive, off until the user asks,
// kept in the user's settings for each drive's root. Off, the views' scans keep the tree file in
// the per-user place and leave the drive as it was; on, Regen Tree writes it in the drive's own
// BRIM. BRIMVIEW_TREE_ON_DRIVE=1 asks for every drive, and the item shows it greyed.
#include "own_settings_test.h"
#include "platform/brim_dir.h"
#include "shell/drive_dialog.h"
#include "shell/shared_state.h"
#include "shell_fixture.h"
#include "tree_snapshot.h"
#include "views/treemap/data_area.h"
#include "views/treemap/listing_source.h"
#include "views/treemap/tree_map_window.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The user's settings, the scan database and the per-user cache in directories of the test's
// own.
class ShellTreePlace : public OwnSettingsTest {
  protected:
    void SetUp() override {
        OwnSettingsTest::SetUp();
        setenv("XDG_CACHE_HOME", (settings_dir / "cache").c_str(), 1);
    }
    void TearDown() override {
        OwnSettingsTest::TearDown();
        unsetenv("XDG_CACHE_HOME");
        unsetenv("BRIMVIEW_TREE_ON_DRIVE");
        shared_state().current_drive_letter = "C";
    }
};

// The names of the top-level rows of the frame's active tree map.
std::vector<std::string> top_level_names(MdiChild* view) {
    std::vector<std::string> names;
    auto* tree_map = dynamic_cast<TreeMapWindow*>(view);
    if (tree_map == nullptr) {
        return names;
    }
    ListingSource& listing = tree_map->data_area()->listing();
    listing.read(0, listing.count(), [&](int64_t, const Directory& d) {
        if (d.level == 1) {
            names.emplace_back(d.name());
        }
        return true;
    });
    return names;
}

// What the menu shows once the Options popup opens.
void open_options(ShellFixture& shell) {
    QMenu* options = shell.popup("&Options");
    ASSERT_NE(options, nullptr);
    emit options->aboutToShow();
}

QStringList asked_roots() {
    return QSettings("brimview", "brimview").value("drives/tree_file_on_drive").toStringList();
}

} // namespace

TEST_F(ShellTreePlace, TreeFileOnTheDriveIsAskedForEachDriveAndRemembered) {
    TempDir c;
    TempDir d;
    c.make_file("docs/a.txt", 1000);
    c.make_file("src/b.c", 200);
    age_tree(c.path());
    const std::string before = tree_snapshot(c.path());
    const DriveMap drives{{'C', c.path()}, {'D', d.path()}};
    const QString c_root = QString::fromStdString(c.path());
    {
        ShellFixture shell(drives, ShellFixture::TreeFiles::as_settings_hold);
        QAction* item = shell.menu_item("&Options", "Tree File &on the Drive");
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isCheckable());
        EXPECT_FALSE(item->isChecked());
        EXPECT_TRUE(item->isEnabled());
        {
            OpenView view(shell.frame(), 1023); // no tree file yet: the drive is scanned
            EXPECT_EQ(top_level_names(view.window()), (std::vector<std::string>{"docs", "src"}));
        }
        EXPECT_EQ(tree_snapshot(c.path()), before) << "the scan left drive C as it was";
        EXPECT_TRUE(std::filesystem::exists(per_user_brim_dir(c.path()) + "/BRV32.TRE"));

        item->trigger();
        EXPECT_TRUE(item->isChecked());
        EXPECT_EQ(asked_roots(), QStringList{c_root});
        answer_next_modal([](QWidget* modal) {
            auto* dialog = dynamic_cast<DriveDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->drive_list()->set_sel_index(0); // C
            click_dialog_button(modal, 1);
        });
        shell.frame()->commands().send_command(1031); // Regen Tree
        EXPECT_TRUE(std::filesystem::exists(c / "BRIM/BRV32.TRE"));
        EXPECT_EQ(top_level_names(shell.frame()->active_child()),
                  (std::vector<std::string>{"BRIM", "docs", "src"}));

        // The wish is the current drive's: D has none.
        shared_state().current_drive_letter = "D";
        open_options(shell);
        EXPECT_FALSE(item->isChecked());
        shared_state().current_drive_letter = "C";
        open_options(shell);
        EXPECT_TRUE(item->isChecked());
    }
    {
        ShellFixture shell(drives, ShellFixture::TreeFiles::as_settings_hold);
        QAction* item = shell.menu_item("&Options", "Tree File &on the Drive");
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isChecked()) << "the next frame remembers";
        EXPECT_TRUE(tree_file_on_drive_asked('C'));
        EXPECT_FALSE(tree_file_on_drive_asked('D'));
        item->trigger();
        EXPECT_FALSE(item->isChecked());
        EXPECT_TRUE(asked_roots().isEmpty());
        EXPECT_FALSE(tree_file_on_drive_asked('C'));
    }
    setenv("BRIMVIEW_TREE_ON_DRIVE", "1", 1);
    ShellFixture shell(drives, ShellFixture::TreeFiles::as_settings_hold);
    QAction* item = shell.menu_item("&Options", "Tree File &on the Drive");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isChecked());
    EXPECT_FALSE(item->isEnabled()) << "every drive is asked for: nothing to turn";
}

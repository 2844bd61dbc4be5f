// The measure the views weigh by: a pair of radio items at the bottom of Options, the choice
// kept in the user's settings for the next frame, and the titles of the views opened after it.
#include "own_settings_test.h"
#include "shell_fixture.h"
#include "view_titles.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The user's settings in a directory of the test's own; the measure back to apparent sizes and
// the settings location back to the test program's after it.
class ShellMeasure : public OwnSettingsTest {};

std::string title_of_view(ShellFixture& shell, int command) {
    OpenView view(shell.frame(), command);
    return view.window() ? own_title(view.window()->windowTitle()) : "";
}

TEST_F(ShellMeasure, RadioItemsChooseTheMeasureAndTheNextFrameRemembersIt) {
    {
        ShellFixture shell;
        QAction* apparent = shell.menu_item("&Options", "&Apparent Sizes");
        QAction* disk = shell.menu_item("&Options", "Disk &Usage");
        ASSERT_NE(apparent, nullptr);
        ASSERT_NE(disk, nullptr);
        EXPECT_TRUE(apparent->isCheckable());
        EXPECT_TRUE(disk->isCheckable());
        EXPECT_TRUE(apparent->isChecked());
        EXPECT_FALSE(disk->isChecked());
        EXPECT_EQ(shell.frame()->measure(), Measure::apparent);
        EXPECT_EQ(title_of_view(shell, 1024), "Drive C Largest 16 Directories");

        disk->trigger();
        EXPECT_TRUE(disk->isChecked());
        EXPECT_FALSE(apparent->isChecked());
        EXPECT_EQ(shell.frame()->measure(), Measure::disk);
        // The tree file and the database scan of the first view: disk usage from now on.
        EXPECT_EQ(title_of_view(shell, 1024), "Drive C Largest 16 Directories on disk");
        EXPECT_EQ(title_of_view(shell, 1025), "Drive C Largest Cumulative Directories on disk");
        EXPECT_EQ(title_of_view(shell, 1021), "Drive C All Directories on disk");
        EXPECT_EQ(title_of_view(shell, 1023), "Tree Map (C) on disk");
        EXPECT_EQ(title_of_view(shell, 1022), "Free Space by Drive");
    }
    EXPECT_TRUE(std::string(QSettings("brimview", "brimview").fileName().toStdString())
                    .starts_with(settings_dir.path()));
    {
        ShellFixture shell;
        EXPECT_EQ(shell.frame()->measure(), Measure::disk);
        EXPECT_TRUE(shell.menu_item("&Options", "Disk &Usage")->isChecked());
        EXPECT_FALSE(shell.menu_item("&Options", "&Apparent Sizes")->isChecked());
        shell.menu_item("&Options", "&Apparent Sizes")->trigger();
    }
    ShellFixture shell;
    EXPECT_EQ(shell.frame()->measure(), Measure::apparent);
    EXPECT_TRUE(shell.menu_item("&Options", "&Apparent Sizes")->isChecked());
}

} // namespace

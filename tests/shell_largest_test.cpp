// The two Options items of the largest: "Largest Files" opens the printable table of the
// drive's largest files, and "Largest First" is a check item, kept in the user's settings, that
// the tree maps opened after it follow.
#include "own_settings_test.h"
#include "shell_fixture.h"
#include "view_titles.h"
#include "views/common/view_protocol.h"
#include "views/largest_files/files_area.h"
#include "views/largest_files/largest_files_window.h"
#include "views/treemap/data_area.h"
#include "views/treemap/listing_source.h"
#include "views/treemap/tree_map_window.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The user's settings and the scan database in a directory of the test's own.
class ShellLargest : public OwnSettingsTest {};

/// The names of the tree map's top-level rows, in their order.
std::vector<std::string> top_level_names(MdiChild* view) {
    // The cast gives null both for no view and for a view of another kind; the list is then empty,
    // so the caller's comparison fails instead of the test crashing.
    auto* tree_map = dynamic_cast<TreeMapWindow*>(view);
    std::vector<std::string> names;
    if (tree_map == nullptr) {
        return names;
    }
    ListingSource& listing = tree_map->data_area()->listing();
    // The whole listing is read, but only rows of level 1, the root's own children, are kept. Each
    // name goes into a string of its own, so the result can be used after the view is closed.
    listing.read(0, listing.count(), [&](int64_t, const Directory& d) {
        if (d.level == 1) {
            names.emplace_back(d.name());
        }
        return true;
    });
    return names;
}

TEST_F(ShellLargest, LargestFirstOrdersTheNextTreeMapsAndTheNextFrameRemembersIt) {
    {
        // One block is the life of one frame: it must be gone before the next is built, so that
        // the choice can pass between them only through the kept settings.
        ShellFixture shell;
        // The sizes are opposed to the names: zulu, with 100,000 bytes against alpha's 10, comes
        // last by name and first by size.
        shell.drive_c().make_file("alpha/a", 10);
        shell.drive_c().make_file("zulu/z", 100000);
        QAction* item = shell.menu_item("&Options", "Largest &First");
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isCheckable());
        EXPECT_FALSE(item->isChecked());
        {
            // The inner scope closes this view before the item is triggered. BRIM between alpha
            // and zulu fits an order that ignores case, as a capital B sorts before a small a by
            // character code.
            OpenView view(shell.frame(), 1023);
            EXPECT_EQ(top_level_names(view.window()),
                      (std::vector<std::string>{"alpha", "BRIM", "zulu"}));
        }
        item->trigger();
        EXPECT_TRUE(item->isChecked());
        EXPECT_EQ(shell.frame()->ordering(), ListingOrdering::largest_first);
        OpenView view(shell.frame(), 1023);
        const std::vector<std::string> names = top_level_names(view.window());
        // Checked first because front() needs a non-empty vector. The order of alpha and BRIM
        // behind zulu is left open.
        ASSERT_EQ(names.size(), 3u);
        EXPECT_EQ(names.front(), "zulu");
    }
    {
        ShellFixture shell;
        // Asked before anything is triggered here, so the value can only come from what the first
        // frame kept.
        EXPECT_EQ(shell.frame()->ordering(), ListingOrdering::largest_first);
        QAction* item = shell.menu_item("&Options", "Largest &First");
        EXPECT_TRUE(item->isChecked());
        item->trigger();
        EXPECT_FALSE(item->isChecked());
    }
    // A third frame shows that turning the option off is kept too, not just turning it on.
    ShellFixture shell;
    EXPECT_EQ(shell.frame()->ordering(), ListingOrdering::file_system);
    EXPECT_FALSE(shell.menu_item("&Options", "Largest &First")->isChecked());
}

TEST_F(ShellLargest, LargestFilesOpensAPrintableTableOfTheDrivesFiles) {
    ShellFixture shell;
    shell.drive_c().make_file("docs/big.bin", 50000);
    // The count is compared with its value before the view opened, so the test does not rely on it
    // starting at zero.
    const int16_t before = printable_view_count();
    QAction* item = shell.menu_item("&Options", "&Largest Files");
    ASSERT_NE(item, nullptr);
    {
        OpenView view(shell.frame(), 1046);
        auto* files = dynamic_cast<LargestFilesWindow*>(view.window());
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(own_title(files->windowTitle()), "Drive C Largest Files");
        EXPECT_EQ(printable_view_count(), before + 1);
        EXPECT_TRUE(shell.menu_item("&Options", "pri&Nt")->isEnabled());
        // Guards rows[0] below. Other files may be in the table as well; the 50,000-byte one has
        // to lead it.
        ASSERT_GE(files->files_area()->count(), 1);
        EXPECT_EQ(files->files_area()->table().rows[0].path, shell.drive_c() / "docs/big.bin");
    }
    EXPECT_EQ(printable_view_count(), before);
}

} // namespace

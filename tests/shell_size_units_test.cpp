// Options > Sizes in KB, MB, GB: a check item, kept in the user's settings for the next frame,
// that has the open views write their byte counts in 1,024-based units on the screen, in their
// tooltips and on paper.
#include "own_settings_test.h"
#include "pdf_reading.h"
#include "platform/gui/device_context.h"
#include "shell_fixture.h"
#include "views/common/shown_size_units.h"
#include "views/treemap/data_area.h"
#include "views/treemap/listing_source.h"
#include "views/treemap/tree_map_window.h"
#include "views/treemap/tree_row.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void sized_file(const std::string& path, uintmax_t size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).close();
    std::filesystem::resize_file(path, size);
}

// The user's settings in a directory of the test's own, and the units back to bytes after it.
class ShellSizeUnits : public OwnSettingsTest {
  protected:
    void TearDown() override {
        OwnSettingsTest::TearDown();
        unsetenv("BRIMVIEW_PRINT_TO");
        shown_size_units() = SizeUnits::bytes;
    }
};

// The row of the listing whose name is name, or −1.
int64_t row_named(DataArea& data, const std::string& name) {
    int64_t found = -1;
    data.listing().read(0, data.count(), [&](int64_t k, const Directory& d) {
        if (d.name() == name) {
            found = k;
        }
        return true;
    });
    return found;
}

// The own size's cell of row k on the screen: from 16 pixels before the column to the next
// column, one row high.
constexpr int cell_left = screen_own_size_x - 16;
constexpr int cell_right = screen_cum_size_x;
QImage own_cell(DataArea& data, int64_t k) {
    const QImage shown = data.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int y = static_cast<int>(15 * (k + 1));
    return shown.copy(cell_left, y, cell_right - cell_left, 15);
}

// The same cell holding text alone, drawn by the system font from x (in the listing's pixels)
// or, when right_aligned, ending at x.
QImage cell_with(const std::string& text, int x, bool right_aligned) {
    QImage cell(cell_right - cell_left, 15, QImage::Format_RGB32);
    cell.fill(Qt::white);
    DeviceContext dc(cell);
    const int at = right_aligned ? x - dc.get_text_extent(text).cx : x;
    dc.text_out(at - cell_left, 0, text);
    return cell;
}

// Where unit texts end in the own size column: where the figure of eight digits ends.
int unit_right_edge() {
    QImage probe(1, 1, QImage::Format_RGB32);
    const DeviceContext dc(probe);
    return screen_own_size_x + dc.get_text_extent(screen_size_text(10'000'000)).cx;
}

TEST_F(ShellSizeUnits, OpenTreeMapShowsUnitsInItsRowsTooltipAndPrintoutAndTheFrameRemembers) {
    {
        ShellFixture shell;
        sized_file(shell.drive_c() / "big/film", 3 * 1024 * 1024);
        sized_file(shell.drive_c() / "small/note", 1536);
        QAction* item = shell.menu_item("&Options", "Sizes in &KB, MB, GB");
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isCheckable());
        EXPECT_FALSE(item->isChecked());

        OpenView view(shell.frame(), 1023);
        auto* window = dynamic_cast<TreeMapWindow*>(view.window());
        ASSERT_NE(window, nullptr);
        window->resize_client(600, 200);
        settle();
        DataArea& data = *window->data_area();
        const int64_t big = row_named(data, "big");
        const int64_t small = row_named(data, "small");
        ASSERT_GE(big, 0);
        ASSERT_GE(small, 0);
        EXPECT_EQ(own_cell(data, big), cell_with(screen_size_text(3145728), 190, false));

        item->trigger();
        settle();
        EXPECT_TRUE(item->isChecked());
        EXPECT_EQ(QSettings("brimview", "brimview").value("views/sizes_in_units").toBool(), true);
        // The open view shows the units at once, right-aligned where eight digits end.
        EXPECT_EQ(own_cell(data, big), cell_with("3.0 MB", unit_right_edge(), true));
        EXPECT_EQ(own_cell(data, small), cell_with("1.5 KB", unit_right_edge(), true));
        const std::string tooltip = data.tooltip_at(20, static_cast<int>(15 * (big + 1)) + 7);
        EXPECT_NE(tooltip.find("\nOwn: 3.0 MB\nCumulative: 3.0 MB\n"), std::string::npos)
            << tooltip;

        const std::string pdf = shell.drive_d() / "tree.pdf";
        setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
        shell.frame()->commands().send_command(1026);
        settle();
        const std::string printed = pdf_text(pdf);
        EXPECT_NE(printed.find("3.0 MB"), std::string::npos) << printed;
        EXPECT_NE(printed.find("1.5 KB"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("3,145,728"), std::string::npos) << printed;
    }
    {
        ShellFixture shell;
        QAction* item = shell.menu_item("&Options", "Sizes in &KB, MB, GB");
        EXPECT_TRUE(item->isChecked());
        EXPECT_EQ(shown_size_units(), SizeUnits::binary);
        item->trigger();
        EXPECT_EQ(shown_size_units(), SizeUnits::bytes);
    }
    ShellFixture shell;
    EXPECT_FALSE(shell.menu_item("&Options", "Sizes in &KB, MB, GB")->isChecked());
}

} // namespace

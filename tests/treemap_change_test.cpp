// The tree map's Change column through the frame's Options menu, over real scans of a real
// directory tree changed between them (a file grown, a directory added, one removed with a
// subdirectory): the column's texts on screen pixels compared with the texts drawn alone, the
// removed rows at their place in the older scan and in grey, the printed column read back from
// a PDF, toggling the column off, and a tree map of the tree file alone.
#include "brimscan_run.h"
#include "db/scan_writer.h"
#include "fixture_texts.h"
#include "pdf_reading.h"
#include "platform/gui/device_context.h"
#include "platform/gui/dialog.h"
#include "platform/gui/list_box.h"
#include "platform/gui/message_box.h"
#include "platform/gui/scroller.h"
#include "scan/recorded_scan_source.h"
#include "shell_fixture.h"
#include "view_test_app.h"
#include "views/growth/growth_dialog.h"
#include "views/treemap/change_column.h"
#include "views/treemap/data_area.h"
#include "views/treemap/heading_area.h"
#include "views/treemap/listing_order.h"
#include "views/treemap/listing_source.h"
#include "views/treemap/tree_map_window.h"
#include "views/treemap/tree_row.h"

#include <QAction>
#include <QImage>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <sstream>
#include <tuple>
#include <unistd.h>

namespace {

void write_file(const std::string& path, size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    const std::string bytes(size, 'x');
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(size));
    close(fd);
}

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

int row_y(int64_t k) {
    return static_cast<int>(screen_row_height * (k + 1));
}

/// One row of the listing with its Change column.
struct Shown {
    int64_t row;
    std::string text;
    bool removed;
};

class TreeMapChangeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("BRIMVIEW_DB", database.c_str(), 1);
        drive().make_dirs("docs");
        write_file(drive() / "docs/report.txt", 1000);
        drive().make_dirs("gone/inner");
        write_file(drive() / "gone/y", 200);
        write_file(drive() / "gone/inner/z", 50);
        drive().make_dirs("gone2");
        write_file(drive() / "gone2/w", 30);
        drive().make_dirs("keep");
        write_file(drive() / "keep/k", 10);
    }
    void TearDown() override {
        unsetenv("BRIMVIEW_DB");
        unsetenv("BRIMVIEW_PRINT_TO");
        set_message_box_answerer(nullptr);
    }
    const TempDir& drive() const { return shell.drive_c(); }
    void scan() {
        const ProgramRun run = brimscan({"scan", "C"}, "C=" + drive().path());
        ASSERT_EQ(run.exit_code, 0) << run.err;
    }
    /// A scan, then +4,000 in docs, gone and gone/inner removed (−250), gone2 removed (−30),
    /// added with 2,000 (new), and another scan.
    void scan_change_scan() {
        scan();
        write_file(drive() / "docs/report.txt", 5000);
        ASSERT_EQ(unlink((drive() / "gone/inner/z").c_str()), 0);
        ASSERT_EQ(rmdir((drive() / "gone/inner").c_str()), 0);
        ASSERT_EQ(unlink((drive() / "gone/y").c_str()), 0);
        ASSERT_EQ(rmdir((drive() / "gone").c_str()), 0);
        ASSERT_EQ(unlink((drive() / "gone2/w").c_str()), 0);
        ASSERT_EQ(rmdir((drive() / "gone2").c_str()), 0);
        drive().make_dirs("added");
        write_file(drive() / "added/one", 2000);
        scan();
    }
    /// Opens the tree map of drive C, maximized in a wide frame.
    TreeMapWindow* open_tree_map() {
        shell.frame()->resize(1100, 700);
        shell.frame()->commands().send_command(1023);
        settle();
        auto* map = dynamic_cast<TreeMapWindow*>(shell.frame()->active_child());
        if (map != nullptr) {
            if (QMdiSubWindow* sub = shell.frame()->mdi_client()->activeSubWindow()) {
                sub->showMaximized();
            }
            settle();
        }
        return map;
    }
    /// Chooses Change Column..., answering the growth dialog with its oldest scan.
    void toggle_with_oldest() {
        answer_next_modal([](QWidget* modal) {
            auto* dialog = dynamic_cast<Dialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            ListBox* list = dialog->item<ListBox>(growth_scan_list_id);
            ASSERT_NE(list, nullptr);
            list->set_sel_index(list->count() - 1);
            click_dialog_button(modal, 1);
        });
        item()->trigger();
        settle();
    }
    QAction* item() const { return shell.menu_item("&Options", "Chang&e Column..."); }

    /// Every row by its name (after the glyphs).
    static std::map<std::string, Shown> shown_rows(DataArea& area) {
        std::map<std::string, Shown> rows;
        ChangeColumn* change = area.shown_changes();
        EXPECT_NE(change, nullptr);
        if (change == nullptr) {
            return rows;
        }
        change->read(0, area.rows(), area.listing(),
                     [&](int64_t k, const Directory& d, const RowChange& c, int64_t) {
                         rows[std::string(d.name())] =
                             Shown{k, change_text(c), c.kind == RowChange::Kind::removed};
                         return true;
                     });
        return rows;
    }

    TempDir temp;
    const std::string database = temp / "scans.sqlite";
    ShellFixture shell;
};

/// The text drawn alone at (x, y) in the colour on a blank image of the same size.
QImage alone(const QImage& like, int right, int y, const std::string& text, ColorRef colour) {
    QImage image(like.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    DeviceContext dc(image);
    dc.set_text_color(colour);
    dc.text_out(right - dc.get_text_extent(text).cx, y, text);
    return image;
}

bool same_in_row(const QImage& a, const QImage& b, int64_t k, int left, int right) {
    const int top = row_y(k);
    for (int y = top; y < top + screen_row_height; ++y) {
        for (int x = left; x < right; ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

TEST_F(TreeMapChangeTest, ShowsSignedChangesNewAndRemovedRowsOnScreenAndOnPaper) {
    scan_change_scan();
    TreeMapWindow* map = open_tree_map();
    ASSERT_NE(map, nullptr);
    DataArea& area = *map->data_area();
    ASSERT_TRUE(area.listing().source().recorded_scan() != nullptr);
    const int64_t directories = area.count();
    ASSERT_NE(item(), nullptr);
    EXPECT_FALSE(item()->isChecked());

    toggle_with_oldest();
    ASSERT_NE(area.changes(), nullptr);
    area.changes()->wait();
    settle();
    ASSERT_NE(area.shown_changes(), nullptr) << area.changes()->error();
    EXPECT_TRUE(item()->isChecked());
    EXPECT_EQ(area.rows(), directories + 3);

    const int64_t older_scan = area.shown_changes()->older_scan();
    const std::map<std::string, Shown> rows = shown_rows(area);
    EXPECT_EQ(rows.at("docs").text, "+4,000");
    EXPECT_EQ(rows.at("added").text, "+2,000 new");
    EXPECT_EQ(rows.at("gone").text, "-250 removed");
    EXPECT_EQ(rows.at("inner").text, "-50 removed");
    EXPECT_EQ(rows.at("gone2").text, "-30 removed");
    EXPECT_EQ(rows.at("keep").text, "");
    EXPECT_TRUE(rows.at("gone").removed);
    EXPECT_FALSE(rows.at("docs").removed);
    // The removed directory with its subdirectory at its place in the older scan: the rows of
    // the directories the older scan held come in its order.
    EXPECT_EQ(rows.at("inner").row, rows.at("gone").row + 1);
    std::vector<std::string> older_order;
    std::string caption;
    {
        std::string problem;
        std::unique_ptr<RecordedScanSource> directories_before = open_recorded_scan(
            database, area.shown_changes()->older_scan(), Measure::apparent, problem);
        ASSERT_TRUE(directories_before) << problem;
        // The caption says since when: the older scan's end, in local time to the minute.
        const auto seconds =
            static_cast<time_t>(directories_before->recorded_scan()->finished_ns / 1'000'000'000);
        struct tm parts {};
        localtime_r(&seconds, &parts);
        char since[32];
        strftime(since, sizeof since, "%Y-%m-%d %H:%M", &parts);
        caption = std::string("Change since ") + since;
        directories_before->read(0, directories_before->count(), [&](int64_t, const Directory& d) {
            if (d.level > 0 && d.name() != "BRIM") {
                older_order.emplace_back(d.name());
            }
            return true;
        });
    }
    std::vector<std::pair<int64_t, std::string>> listed;
    for (const std::string& name : older_order) {
        listed.emplace_back(rows.at(name).row, name);
    }
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> listed_order;
    for (const auto& entry : listed) {
        listed_order.push_back(entry.second);
    }
    EXPECT_EQ(listed_order, older_order);

    // On screen: each text right-aligned on the column's edge, the removed ones in grey; the
    // unchanged directory's column blank; the caption over the column, as wide as it is.
    EXPECT_EQ(area.shown_changes()->caption(), caption);
    const RowLayout layout = area.layout();
    ASSERT_GT(layout.change_right, 0);
    EXPECT_GE(layout.change_x, layout.subdirs_x + area.layout().cell); // after the last column
    {
        const QImage heading = client_picture(map->heading_area());
        // White letters on the heading's grey band.
        int ink_left = layout.right;
        for (int x = layout.change_x; x < layout.change_right; ++x) {
            for (int y = 2; y < 2 + 12; ++y) {
                if (heading.pixel(x, y) == qRgb(255, 255, 255)) {
                    ink_left = std::min(ink_left, x);
                }
            }
        }
        // The caption's ink begins where the whole caption, right-aligned, begins.
        QImage measuring = heading.copy();
        DeviceContext dc(measuring);
        const int start = layout.change_right - dc.get_text_extent(caption).cx;
        EXPECT_GE(start, layout.change_x);
        EXPECT_LE(std::abs(ink_left - start), 2) << ink_left << " against " << start;
    }
    const QImage image = client_picture(&area);
    ASSERT_GE(image.width(), layout.right);
    const ColorRef black = rgb(0, 0, 0);
    const ColorRef grey = rgb(removed_grey, removed_grey, removed_grey);
    for (const char* name : {"docs", "added", "gone", "inner", "gone2", "keep"}) {
        const Shown& row = rows.at(name);
        const QImage expected =
            alone(image, layout.change_right, row_y(row.row), row.text, row.removed ? grey : black);
        EXPECT_TRUE(same_in_row(image, expected, row.row, layout.change_x, layout.right)) << name;
    }
    // The removed row's own size is drawn in grey too.
    const Shown& gone = rows.at("gone");
    bool grey_ink = false;
    for (int x = layout.own_x; x < layout.cum_x; ++x) {
        for (int y = row_y(gone.row); y < row_y(gone.row + 1); ++y) {
            grey_ink =
                grey_ink || image.pixel(x, y) == qRgb(removed_grey, removed_grey, removed_grey);
            EXPECT_NE(image.pixel(x, y), qRgb(0, 0, 0));
        }
    }
    EXPECT_TRUE(grey_ink);

    // A click on a row below the removed ones selects that directory; on a removed one, none.
    area.select(area.row_at(5, row_y(rows.at("keep").row) + 3));
    ASSERT_TRUE(area.selected_directory());
    EXPECT_EQ(area.selected_directory()->name, "keep");
    area.select(area.row_at(5, row_y(rows.at("inner").row) + 3));
    EXPECT_FALSE(area.selected_directory());

    // Printed: the caption and each row's texts, the removed ones with their older figures (a
    // directory without subdirectories has its cumulative size blank).
    const std::string pdf = temp / "change.pdf";
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    shell.frame()->commands().send_command(1026);
    settle();
    const std::string text = pdf_text(pdf, 1);
    EXPECT_NE(text.find(caption), std::string::npos) << text;
    std::map<std::string, std::vector<std::string>> printed;
    for (const std::string& line : lines_of(text)) {
        const std::vector<std::string> words = words_of(line);
        if (!words.empty()) {
            printed[words.front()] = words;
        }
    }
    EXPECT_EQ(printed["docs"], (std::vector<std::string>{"docs", "5,000", "1", "+4,000"}));
    EXPECT_EQ(printed["added"], (std::vector<std::string>{"added", "2,000", "1", "+2,000", "new"}));
    EXPECT_EQ(printed["gone"],
              (std::vector<std::string>{"gone", "200", "250", "1", "2", "-250", "removed"}));
    EXPECT_EQ(printed["inner"], (std::vector<std::string>{"inner", "50", "1", "-50", "removed"}));
    EXPECT_EQ(printed["keep"], (std::vector<std::string>{"keep", "10", "1"}));

    // Off again: no column, no removed rows, the item unchecked.
    item()->trigger();
    settle();
    EXPECT_EQ(area.changes(), nullptr);
    EXPECT_FALSE(item()->isChecked());
    EXPECT_EQ(area.rows(), directories);
    EXPECT_EQ(area.layout().change_right, 0);

    // Asked for and taken away again at once, whether or not the comparison is in yet.
    toggle_with_oldest();
    EXPECT_TRUE(item()->isChecked());
    item()->trigger();
    settle();
    EXPECT_EQ(area.changes(), nullptr);
    EXPECT_EQ(area.rows(), directories);
    area.show_changes(older_scan, [](const std::string&) { ADD_FAILURE() << "a column gone"; });
    area.hide_changes();
    settle();
    EXPECT_EQ(area.changes(), nullptr);
    const QImage after = client_picture(&area);
    QImage blank(after.size(), QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(same_in_row(after, blank, rows.at("docs").row, layout.change_x, layout.right));
}

TEST_F(TreeMapChangeTest, InUnitsTheColumnAndItsPrintoutWriteTheChangesInUnits) {
    scan_change_scan();
    TreeMapWindow* map = open_tree_map();
    ASSERT_NE(map, nullptr);
    DataArea& area = *map->data_area();
    toggle_with_oldest();
    ASSERT_NE(area.changes(), nullptr);
    area.changes()->wait();
    settle();
    ASSERT_NE(area.shown_changes(), nullptr) << area.changes()->error();
    const std::map<std::string, Shown> rows = shown_rows(area);

    QAction* units = shell.menu_item("&Options", "Sizes in &KB, MB, GB");
    ASSERT_NE(units, nullptr);
    units->trigger();
    settle();
    const QImage image = client_picture(&area);
    const RowLayout layout = area.layout();
    ASSERT_GE(image.width(), layout.right);
    const ColorRef grey = rgb(removed_grey, removed_grey, removed_grey);
    for (const auto& [name, text, colour] : {std::tuple{"docs", "+3.9 KB", rgb(0, 0, 0)},
                                             std::tuple{"added", "+2.0 KB new", rgb(0, 0, 0)},
                                             std::tuple{"gone", "-250 B removed", grey}}) {
        const Shown& row = rows.at(name);
        const QImage expected = alone(image, layout.change_right, row_y(row.row), text, colour);
        EXPECT_TRUE(same_in_row(image, expected, row.row, layout.change_x, layout.right)) << name;
    }

    const std::string pdf = temp / "units.pdf";
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    shell.frame()->commands().send_command(1026);
    settle();
    unsetenv("BRIMVIEW_PRINT_TO");
    std::map<std::string, std::vector<std::string>> printed;
    for (const std::string& line : lines_of(pdf_text(pdf, 1))) {
        const std::vector<std::string> words = words_of(line);
        if (!words.empty()) {
            printed[words.front()] = words;
        }
    }
    EXPECT_EQ(printed["docs"], (std::vector<std::string>{"docs", "4.9", "KB", "1", "+3.9", "KB"}));
    EXPECT_EQ(printed["gone"], (std::vector<std::string>{"gone", "200", "B", "250", "B", "1", "2",
                                                         "-250", "B", "removed"}));
    units->trigger();
}

TEST_F(TreeMapChangeTest, ALargestFirstListingKeepsEachChangeOnItsDirectory) {
    scan_change_scan();
    QAction* largest_first = shell.menu_item("&Options", "Largest &First");
    ASSERT_NE(largest_first, nullptr);
    largest_first->trigger();
    TreeMapWindow* map = open_tree_map();
    ASSERT_NE(map, nullptr);
    DataArea& area = *map->data_area();
    ASSERT_EQ(area.listing().ordering(), ListingOrdering::largest_first);
    toggle_with_oldest();
    ASSERT_NE(area.changes(), nullptr);
    area.changes()->wait();
    settle();
    const std::map<std::string, Shown> rows = shown_rows(area);
    EXPECT_EQ(rows.at("docs").text, "+4,000");
    EXPECT_EQ(rows.at("added").text, "+2,000 new");
    EXPECT_EQ(rows.at("keep").text, "");
    EXPECT_EQ(rows.at("inner").row, rows.at("gone").row + 1);
    // Largest first: docs (5,000), then added (2,000), BRIM, keep (10).
    EXPECT_LT(rows.at("docs").row, rows.at("added").row);
    EXPECT_LT(rows.at("added").row, rows.at("keep").row);
    for (const char* name : {"gone", "gone2"}) {
        EXPECT_TRUE(rows.at(name).removed) << name;
    }
    // The removed ones where their older sizes put them: gone (250) and gone2 (30) after
    // added (2,000) and before keep (10), not at the end.
    EXPECT_LT(rows.at("added").row, rows.at("gone").row);
    EXPECT_LT(rows.at("gone").row, rows.at("gone2").row);
    EXPECT_LT(rows.at("gone2").row, rows.at("keep").row);
    largest_first->trigger();
}

TEST_F(TreeMapChangeTest, ATreeFileAloneHoldsNoHistoryAndNoTreeMapSaysWhatToOpen) {
    std::vector<std::string> told;
    set_message_box_answerer([&](const MessageBoxRequest& request) {
        told.push_back(request.text);
        return IDOK;
    });
    item()->trigger(); // no view open
    // The frame's scan writes the tree file; then a database never written has no scan.
    ASSERT_NE(open_tree_map(), nullptr);
    shell.frame()->mdi_client()->closeAllSubWindows();
    settle();
    setenv("BRIMVIEW_DB", (temp / "none.sqlite").c_str(), 1);
    TreeMapWindow* map = open_tree_map();
    ASSERT_NE(map, nullptr);
    ASSERT_FALSE(map->data_area()->listing().source().recorded_scan() != nullptr);
    item()->trigger();
    settle();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[0].find("open one with Options > Tree Map"), std::string::npos) << told[0];
    EXPECT_NE(told[1].find("lists the tree file, which holds no history"), std::string::npos)
        << told[1];
    EXPECT_EQ(map->data_area()->changes(), nullptr);
    EXPECT_FALSE(item()->isChecked());
}

namespace {

struct Listed {
    std::string name;
    std::string change;
};

/// Two scans written straight into a database, compared, and the Change column's rows listed
/// by name (the listing's rows in order, or in the order given).
std::vector<Listed> listed_changes(const std::string& db, const std::vector<int32_t>& order) {
    struct Dir {
        int depth;
        const char* name;
        int64_t own;
    };
    const std::vector<Dir> older = {{0, "", 0},  {1, "0first", 5}, {1, "a", 10}, {1, "b", 20},
                                    {2, "x", 5}, {1, "c", 30},     {1, "d", 40}};
    const std::vector<Dir> newer = {{0, "", 0}, {1, "a", 10}, {1, "c", 35}, {1, "e", 7}};
    std::string error;
    std::unique_ptr<ScanDatabase> database = ScanDatabase::open_for_writing(db, error);
    EXPECT_TRUE(database) << error;
    int64_t ids[2] = {0, 0};
    int64_t at = 1'000'000'000;
    for (int s = 0; s < 2; ++s) {
        ScanWriter writer(*database);
        EXPECT_TRUE(writer.begin_scan({'C', "/srv", at++, "{}"}));
        for (const Dir& d : s == 0 ? older : newer) {
            EXPECT_TRUE(writer.add_directory({d.depth, d.name, 0x10, d.own, d.own, 1, 0, 0}));
        }
        ids[s] = writer.scan_id();
        EXPECT_TRUE(writer.finish_scan(at++)) << writer.error();
    }
    std::optional<ScanComparison> comparison =
        compare_scans(*database, ids[0], ids[1], Measure::apparent, error);
    EXPECT_TRUE(comparison) << error;
    if (!comparison) {
        return {};
    }
    const ChangeRows rows = ChangeRows::from(*comparison, order);
    std::vector<Listed> listed;
    for (int64_t r = 0; r < rows.size(); ++r) {
        const ChangeRows::Place place = rows.at(r);
        const auto dir = static_cast<size_t>(
            place.removed
                ? place.index
                : (order.empty() ? place.index : order[static_cast<size_t>(place.index)]));
        const RowChange change =
            place.removed ? rows.removed_change(r) : rows.newer_change(place.index);
        listed.push_back({(place.removed ? older : newer)[dir].name, change_text(change)});
        EXPECT_EQ(place.removed ? r : rows.row_of_newer(place.index), r);
    }
    return listed;
}

bool operator==(const Listed& a, const Listed& b) {
    return a.name == b.name && a.change == b.change;
}

std::ostream& operator<<(std::ostream& out, const Listed& l) {
    return out << l.name << " [" << l.change << "]";
}

} // namespace

TEST(ChangeRows, RemovedDirectoriesSitAtTheirOlderPlaceOrWhereTheirSizePutsThem) {
    TempDir temp;
    // In the scan's own order: the removed first child right after the root, the removed
    // subtree after its earlier sibling a, the removed last child d after c.
    EXPECT_EQ(listed_changes(temp / "own.sqlite", {}),
              (std::vector<Listed>{{"", "-58"},
                                   {"0first", "-5 removed"},
                                   {"a", ""},
                                   {"b", "-25 removed"},
                                   {"x", "-5 removed"},
                                   {"c", "+5"},
                                   {"d", "-40 removed"},
                                   {"e", "+7 new"}}));
    // Largest first (root, c 35, a 10, e 7): each removed one where its older size puts it
    // among them, d (40) first and 0first (5) last, b's subdirectory still below it.
    EXPECT_EQ(listed_changes(temp / "ordered.sqlite", {0, 2, 1, 3}),
              (std::vector<Listed>{{"", "-58"},
                                   {"d", "-40 removed"},
                                   {"c", "+5"},
                                   {"b", "-25 removed"},
                                   {"x", "-5 removed"},
                                   {"a", ""},
                                   {"e", "+7 new"},
                                   {"0first", "-5 removed"}}));
}

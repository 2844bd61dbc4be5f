// Open views follow what changes: Regen Tree, Rescan This Directory and Move to Trash reach every
// open view of the drive, and the measure and the order every open view, each keeping its scroll
// position and selection; a view of a tree file that another program renamed a new one over
// reads the new one with its own layout. Real drives, scans and databases, the views opened
// through the frame; what the user sees read back as pixels, titles and rows.

#include "brimscan_run.h"
#include "platform/gui/application.h"
#include "platform/gui/controls.h"
#include "platform/gui/message_box.h"
#include "platform/gui/scroller.h"
#include "scan/drive_changes.h"
#include "scan/drive_scan.h"
#include "scan/scan_listener.h"
#include "shell/drive_dialog.h"
#include "shell/shared_state.h"
#include "shell_fixture.h"
#include "view_titles.h"
#include "views/bar/bar_window.h"
#include "views/growth/growth_window.h"
#include "views/largest_files/files_area.h"
#include "views/largest_files/largest_files_window.h"
#include "views/pie/pie_window.h"
#include "views/spacemap/space_map_window.h"
#include "views/treemap/change_column.h"
#include "views/treemap/data_area.h"
#include "views/treemap/listing_source.h"
#include "views/treemap/tree_map_window.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int regen_command = 1031;
constexpr int rescan_command = 1064;
constexpr int trash_command = 1065;

// Answers the drive dialog of Regen Tree with its entry `index` (0 is C) and OK.
void regen_tree(MainFrame* frame, int index) {
    answer_next_modal([index](QWidget* modal) {
        auto* dialog = dynamic_cast<DriveDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->drive_list()->set_sel_index(index);
        click_dialog_button(modal, 1);
    });
    frame->commands().send_command(regen_command);
    settle();
}

void wait_for_map(SpaceMapWindow* w) {
    settle();
    for (int i = 0; i < 1000 && !w->map_ready(); ++i) {
        settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(w->map_ready());
    settle();
}

// What the window shows now, its children included.
QImage picture(MdiChild* w) {
    if (auto* map = dynamic_cast<SpaceMapWindow*>(w)) {
        wait_for_map(map);
    }
    settle();
    return w->grab().toImage();
}

// The listing's lines in code page 437, as the rows show them.
std::vector<std::string> lines_of(TreeMapWindow* w) {
    std::vector<std::string> lines;
    ListingSource& listing = w->data_area()->listing();
    listing.read(0, listing.count(), [&](int64_t, const Directory& d) {
        lines.emplace_back(d.tree_line);
        return true;
    });
    return lines;
}

// Runs `each` at every progress report of the frame's scans, after the frame's own listener.
class DuringScan : public ScanListener {
  public:
    DuringScan(MainFrame* frame, std::function<void()> each)
        : frame_(frame), inner_(frame->scan_options().listener), each_(std::move(each)) {
        frame_->scan_options().listener = this;
    }
    ~DuringScan() override { frame_->scan_options().listener = inner_; }
    DuringScan(const DuringScan&) = delete;
    DuringScan& operator=(const DuringScan&) = delete;
    void scan_progress(const ScanProgress& p) override {
        if (inner_ != nullptr) {
            inner_->scan_progress(p);
        }
        each_();
    }

  private:
    MainFrame* frame_;
    ScanListener* inner_;
    std::function<void()> each_;
};

std::vector<MdiChild*> children_titled(MainFrame* frame, const std::string& title) {
    std::vector<MdiChild*> found;
    for (MdiChild* child : frame->mdi_children()) {
        if (own_title(child->windowTitle()) == title) {
            found.push_back(child);
        }
    }
    return found;
}

// Drive C scanned into the test's own database (the shell's); message boxes answered OK and
// noted.
class ViewFollow : public ::testing::Test {
  protected:
    void SetUp() override {
        set_message_box_answerer([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            return answer;
        });
    }
    void TearDown() override { set_message_box_answerer({}); }
    const TempDir& drive() const { return shell.drive_c(); }
    std::string root() const { return drive().path(); }

    ShellFixture shell;
    std::vector<MessageBoxRequest> boxes;
    int answer = IDOK;
};

// The same when the database cannot be made: every view reads the tree file.
class TreeFileFollow : public ViewFollow {
  protected:
    void SetUp() override {
        ViewFollow::SetUp();
        if (const char* given = std::getenv("BRIMVIEW_DB")) {
            given_db = given;
        }
        shell.drive_d().make_file("blocker", 1);
        setenv("BRIMVIEW_DB", (shell.drive_d() / "blocker/scans.sqlite").c_str(), 1);
    }
    void TearDown() override {
        given_db ? setenv("BRIMVIEW_DB", given_db->c_str(), 1) : unsetenv("BRIMVIEW_DB");
        ViewFollow::TearDown();
    }
    std::optional<std::string> given_db;
};

TEST_F(TreeFileFollow, RegenTreeRefreshesTheOpenTreeMapOfTheTreeFileInsteadOfOpeningAnother) {
    drive().make_file("alpha/one/f", 3000);
    drive().make_file("beta/f", 1000);
    OpenView first(shell.frame(), 1023);
    auto* map = dynamic_cast<TreeMapWindow*>(first.window());
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->data_area()->listing().scan_id(), 0) << "the tree file is listed";
    ASSERT_EQ(map->data_area()->count(), 5);

    // Longer names, deeper nesting and other totals than the file the map opened.
    std::filesystem::remove_all(root() + "/beta");
    drive().make_file("documents_of_the_family/photos/2026/img", 70000);
    drive().make_file("alpha/main3/f", 9000);
    regen_tree(shell.frame(), 0);

    ASSERT_EQ(shell.frame()->mdi_children().size(), 1u) << "no second tree map";
    EXPECT_EQ(shell.frame()->active_child(), map);
    // The rows are those of a tree map opened on the new file, pixel for pixel.
    OpenView fresh(shell.frame(), 1023);
    auto* again = dynamic_cast<TreeMapWindow*>(fresh.window());
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again, map);
    EXPECT_EQ(map->data_area()->count(), 8);
    EXPECT_EQ(lines_of(map), lines_of(again));
    for (int64_t row = 0; row < 8; ++row) {
        const int y = static_cast<int>(15 * (row + 1) + 3);
        EXPECT_EQ(map->data_area()->tooltip_at(30, y), again->data_area()->tooltip_at(30, y));
    }
    EXPECT_EQ(map->data_area()->viewport()->grab().toImage(),
              again->data_area()->viewport()->grab().toImage());
}

TEST_F(TreeFileFollow, ATreeFileRenamedOverByAnotherProgramIsReadWithItsOwnLayout) {
    drive().make_file("alpha/one/f", 3000);
    drive().make_file("beta/f", 1000);
    OpenView first(shell.frame(), 1023);
    auto* map = dynamic_cast<TreeMapWindow*>(first.window());
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->data_area()->count(), 5);

    drive().make_file("aardvark_with_a_long_name/inner/f", 50000);
    const ProgramRun run = brimscan({"scan", "C", "--no-database"}, "C=" + root());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The next paint finds another file under the name: it reads none of it as the old one,
    // and the map lists the new file once the event loop runs.
    map->data_area()->viewport()->grab();
    settle();
    EXPECT_EQ(map->data_area()->count(), 7);
    OpenView fresh(shell.frame(), 1023);
    auto* again = dynamic_cast<TreeMapWindow*>(fresh.window());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(lines_of(map), lines_of(again));
    EXPECT_EQ(map->data_area()->viewport()->grab().toImage(),
              again->data_area()->viewport()->grab().toImage());
}

TEST_F(ViewFollow, AViewTakesInAChangeToldDuringAScanOnlyOnceTheScanIsOver) {
    shell.drive_d().make_file("d/f", 10);
    shared_state().current_drive_letter = "D";
    OpenView view(shell.frame(), 1023);
    shared_state().current_drive_letter = "C";
    auto* map = dynamic_cast<TreeMapWindow*>(view.window());
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->view_drive(), 'D');
    // The source listed has heard of one change until the map lists the drive again.
    const auto heard = [map] { return map->data_area()->listing().source().revision(); };
    ASSERT_EQ(heard(), 0u);

    // While Regen Tree scans C, D changes and the scan's pump runs the event loop.
    drive().make_file("c/f", 10);
    int reports = 0;
    bool reloaded_during_scan = false;
    DuringScan during(shell.frame(), [&] {
        if (++reports == 1) {
            drive_changes::tell('D');
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(11)); // the pump's least gap
        pump_gui_messages();
        reloaded_during_scan = reloaded_during_scan || heard() != 1;
    });
    regen_tree(shell.frame(), 0);
    ASSERT_GT(reports, 1);
    EXPECT_FALSE(reloaded_during_scan);
    for (int i = 0; i < 100 && heard() != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ChangeFollower::retry_ms / 5));
        settle();
    }
    EXPECT_EQ(heard(), 0u) << "read again once the scan is over";
}

TEST_F(ViewFollow, AChangeToldOnAnotherThreadIsTakenInOnTheViewsOwn) {
    drive().make_file("a/f", 10);
    OpenView view(shell.frame(), 1023);
    auto* map = dynamic_cast<TreeMapWindow*>(view.window());
    ASSERT_NE(map, nullptr);
    const auto heard = [map] { return map->data_area()->listing().source().revision(); };
    drive().make_file("b/f", 10);
    scan_drive('C'); // tells on this thread: the map lists it from the event loop
    EXPECT_EQ(heard(), 1u);
    settle();
    EXPECT_EQ(heard(), 0u);
    EXPECT_EQ(map->data_area()->count(), 4);

    // A watcher's thread tells three times: the map lists the drive again on this thread.
    std::thread([] {
        for (int i = 0; i < 3; ++i) {
            drive_changes::tell('C');
        }
    }).join();
    EXPECT_EQ(heard(), 3u);
    settle();
    EXPECT_EQ(heard(), 0u);
    EXPECT_EQ(map->data_area()->count(), 4);
}

// Two scans with a change between them, for the growth view; a sparse file weighs a megabyte
// by its apparent size and nothing on the disk, so that the measure changes every view.
class EveryView : public ViewFollow {
  protected:
    void SetUp() override {
        ViewFollow::SetUp();
        drive().make_file("A/own", 5000);
        drive().make_file("A/A1/f", 20000);
        drive().make_file("B/f", 7000);
        drive().make_dirs("S");
        { std::ofstream(root() + "/S/sparse"); }
        std::filesystem::resize_file(root() + "/S/sparse", 1'000'000);
        scan_drive('C');
        drive().make_file("A/A2/f", 10000);
        scan_drive('C');
    }
    struct Open {
        int command;
        MdiChild* window = nullptr;
        std::string title;
        QImage image;
    };
    // Every view of drive C: tree map, pies, bar graph, space map, Largest Files, growth.
    std::vector<Open> open_every_view() {
        std::vector<Open> open;
        for (int command : {1023, 1024, 1025, 1021, 1045, 1046, 1040}) {
            if (command == 1040) {
                answer_next_modal([](QWidget* modal) { click_dialog_button(modal, 1); });
            }
            shell.frame()->commands().send_command(command);
            settle();
            MdiChild* window = shell.frame()->active_child();
            EXPECT_NE(window, nullptr) << command;
            open.push_back({command, window, "", {}});
        }
        return open;
    }
    // The user's trash on drive D while the test runs.
    void trash_on_drive_d() {
        if (const char* given = std::getenv("XDG_DATA_HOME")) {
            given_data_home = given;
        }
        setenv("XDG_DATA_HOME", (shell.drive_d() / "data").c_str(), 1);
    }
    void TearDown() override {
        given_data_home ? setenv("XDG_DATA_HOME", given_data_home->c_str(), 1)
                        : unsetenv("XDG_DATA_HOME");
        ViewFollow::TearDown();
    }
    std::optional<std::string> given_data_home;
    static void look(std::vector<Open>& views) {
        for (Open& view : views) {
            view.image = picture(view.window);
            view.title = own_title(view.window->windowTitle());
        }
    }
};

TEST_F(EveryView, TheMeasureAndTheOrderReachEveryOpenView) {
    std::vector<Open> views = open_every_view();
    ASSERT_EQ(views.size(), 7u);
    look(views);

    shell.frame()->commands().send_command(1042); // Disk Usage
    std::vector<Open> on_disk = views;
    look(on_disk);
    for (size_t i = 0; i < views.size(); ++i) {
        EXPECT_EQ(on_disk[i].title.find(views[i].title), 0u) << on_disk[i].title;
        EXPECT_TRUE(on_disk[i].title.ends_with(" on disk")) << on_disk[i].title;
        EXPECT_NE(on_disk[i].image, views[i].image) << on_disk[i].title;
    }
    // The sparse file is the largest file by its size, not by its blocks.
    auto* files = dynamic_cast<LargestFilesWindow*>(views[5].window);
    ASSERT_NE(files, nullptr);
    ASSERT_FALSE(files->files_area()->table().rows.empty());
    EXPECT_NE(files->files_area()->table().rows.front().path, root() + "/S/sparse");

    shell.frame()->commands().send_command(1041); // Apparent Sizes: as they were
    std::vector<Open> apparent = views;
    look(apparent);
    for (size_t i = 0; i < views.size(); ++i) {
        EXPECT_EQ(apparent[i].title, views[i].title);
        EXPECT_EQ(apparent[i].image, views[i].image) << views[i].title;
    }
    EXPECT_EQ(files->files_area()->table().rows.front().path, root() + "/S/sparse");

    // Largest First lists S (a megabyte) first in the open tree map; the others stay.
    auto* map = dynamic_cast<TreeMapWindow*>(views[0].window);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->data_area()->listing().shown_path(1), root() + "/A");
    shell.frame()->commands().send_command(1047);
    EXPECT_EQ(map->ordering(), ListingOrdering::largest_first);
    EXPECT_EQ(map->data_area()->listing().shown_path(1), root() + "/S");
    std::vector<Open> sorted = views;
    look(sorted);
    EXPECT_NE(sorted[0].image, views[0].image);
    for (size_t i = 1; i < views.size(); ++i) {
        EXPECT_EQ(sorted[i].image, views[i].image) << views[i].title;
    }
    shell.frame()->commands().send_command(1047);
    EXPECT_EQ(picture(map), views[0].image);
}

TEST_F(EveryView, ARescanAndATrashReachTheViewsWhichKeepTheirScrollAndSelection) {
    for (int i = 0; i < 40; ++i) {
        drive().make_file("many/d" + std::to_string(10 + i) + "/f", 100 + i);
    }
    scan_drive('C');
    trash_on_drive_d();

    OpenView tree(shell.frame(), 1023);
    auto* map = dynamic_cast<TreeMapWindow*>(tree.window());
    ASSERT_NE(map, nullptr);
    DataArea* area = map->data_area();
    ListingSource& before = area->listing();
    // many/d20 at the top of the window, many/d30 selected.
    int64_t d20 = -1;
    int64_t d30 = -1;
    for (int64_t row = 0; row < area->count(); ++row) {
        const std::string path = before.shown_path(row);
        d20 = path == root() + "/many/d20" ? row : d20;
        d30 = path == root() + "/many/d30" ? row : d30;
    }
    ASSERT_GT(d20, 0);
    area->scroller()->scroll_to(0, static_cast<long>(d20 + 1));
    area->select(d30);
    ASSERT_EQ(area->scroller()->y_pos(), d20 + 1);

    OpenView bars(shell.frame(), 1021);
    auto* bar = dynamic_cast<BarWindow*>(bars.window());
    ASSERT_NE(bar, nullptr);
    const auto bar_of = [&](const std::string& relative) {
        for (int64_t i = 0; i < bar->bar_count(); ++i) {
            const auto d = read_selected_directory(const_cast<DriveSource&>(bar->source()),
                                                   bar->bar_table()[static_cast<size_t>(i)].record);
            if (d && d->shown_path == root() + "/" + relative) {
                return i;
            }
        }
        return int64_t{-1};
    };

    // Rescan many/d12 (above the top row) after two directories came below it.
    drive().make_file("many/d12/x/f", 1);
    drive().make_file("many/d12/y/f", 1);
    bar->select_bar(bar_of("many/d12"));
    ASSERT_EQ(bar->selected_directory()->shown_path, root() + "/many/d12");
    shell.frame()->commands().send_command(rescan_command);
    settle();
    ASSERT_NE(&area->listing(), &before);
    EXPECT_EQ(area->listing().shown_path(area->scroller()->y_pos() - 1), root() + "/many/d20");
    EXPECT_EQ(area->scroller()->y_pos(), d20 + 3);
    ASSERT_TRUE(map->selected_directory());
    EXPECT_EQ(map->selected_directory()->shown_path, root() + "/many/d30");
    EXPECT_EQ(map->selected_row(), d30 + 2);
    ASSERT_TRUE(bar->selected_directory());
    EXPECT_EQ(bar->selected_directory()->shown_path, root() + "/many/d12");
    EXPECT_EQ(bar->selected_directory()->subdirectories, 2);
    EXPECT_EQ(bar->selected_bar(), bar_of("many/d12"));

    // The bar graph's many/d15 to the trash: gone from both views, the map's selection kept.
    const int64_t count = area->count();
    bar->select_bar(bar_of("many/d15"));
    answer = IDYES;
    shell.frame()->commands().send_command(trash_command);
    settle();
    EXPECT_FALSE(std::filesystem::exists(root() + "/many/d15"));
    EXPECT_EQ(area->count(), count - 1);
    EXPECT_EQ(bar_of("many/d15"), -1);
    EXPECT_FALSE(bar->selected_directory());
    EXPECT_EQ(map->selected_directory()->shown_path, root() + "/many/d30");
    EXPECT_EQ(map->selected_row(), d30 + 1);
    EXPECT_EQ(area->listing().shown_path(area->scroller()->y_pos() - 1), root() + "/many/d20");
}

TEST_F(EveryView, APieAndLargestFilesKeepTheirSelectionWhereItsRowMoved) {
    OpenView cum(shell.frame(), 1025);
    auto* pie = dynamic_cast<PieWindow*>(cum.window());
    ASSERT_NE(pie, nullptr);
    ASSERT_EQ(pie->rows().names[1], "A"); // after S
    pie->select_row(1);
    OpenView largest(shell.frame(), 1046);
    auto* files = dynamic_cast<LargestFilesWindow*>(largest.window());
    ASSERT_NE(files, nullptr);
    const std::vector<FileRow>& rows = files->files_area()->table().rows;
    ASSERT_GT(rows.size(), 1u);
    ASSERT_EQ(rows[1].path, root() + "/A/A1/f"); // after the sparse file
    files->files_area()->select(1);
    OpenView tree(shell.frame(), 1023);
    auto* map = dynamic_cast<TreeMapWindow*>(tree.window());
    ASSERT_NE(map, nullptr);

    // B grows past A with a file larger than A1's.
    drive().make_file("B/huge", 60000);
    for (int64_t row = 0; row < map->data_area()->count(); ++row) {
        if (map->data_area()->listing().shown_path(row) == root() + "/B") {
            map->data_area()->select(row);
        }
    }
    ASSERT_EQ(map->selected_directory()->shown_path, root() + "/B");
    shell.frame()->commands().send_command(rescan_command);
    settle();
    EXPECT_EQ(pie->rows().names[2], "A");
    EXPECT_EQ(pie->selected_row(), 2);
    ASSERT_TRUE(pie->selected_directory());
    EXPECT_EQ(pie->selected_directory()->shown_path, root() + "/A");
    ASSERT_GT(rows.size(), 2u);
    EXPECT_EQ(rows[1].path, root() + "/B/huge");
    EXPECT_EQ(files->files_area()->selected(), 2);
    EXPECT_EQ(rows[2].path, root() + "/A/A1/f");
}

TEST_F(EveryView, AChartOfADirectoryMovedToTheTrashSaysSoOnceAndShowsTheDrive) {
    trash_on_drive_d();
    OpenView tree(shell.frame(), 1023);
    auto* map = dynamic_cast<TreeMapWindow*>(tree.window());
    ASSERT_NE(map, nullptr);
    map->data_area()->select(1);
    ASSERT_EQ(map->selected_directory()->shown_path, root() + "/A");
    OpenView chart(shell.frame(), 1063);
    auto* pie = dynamic_cast<PieWindow*>(chart.window());
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(own_title(pie->windowTitle()), "Drive C Largest Cumulative Directories in A");

    shell.frame()->mdi_client()->setActiveSubWindow(map->sub_window());
    answer = IDYES;
    shell.frame()->commands().send_command(trash_command);
    settle();
    ASSERT_FALSE(std::filesystem::exists(root() + "/A"));
    ASSERT_EQ(boxes.size(), 2u); // the question, then the chart's
    EXPECT_EQ(boxes[1].text, root() + "/A is not in the drive's listing any more; the chart "
                                      "shows the whole drive.");
    EXPECT_EQ(own_title(pie->windowTitle()), "Drive C Largest Cumulative Directories");
    EXPECT_EQ(pie->top(), 0);

    // The drive's pie from now on: another change says nothing more.
    map->data_area()->select(0);
    shell.frame()->commands().send_command(rescan_command);
    settle();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(own_title(pie->windowTitle()), "Drive C Largest Cumulative Directories");
}

TEST_F(EveryView, TheChangeColumnStaysAgainstItsOlderScanAfterARescanAndTheMeasure) {
    OpenView tree(shell.frame(), 1023);
    auto* map = dynamic_cast<TreeMapWindow*>(tree.window());
    ASSERT_NE(map, nullptr);
    const int64_t listed = map->listed_scan();
    ASSERT_NE(listed, 0);
    answer_next_modal([](QWidget* modal) { click_dialog_button(modal, 1); });
    shell.frame()->commands().send_command(1049);
    for (int i = 0; i < 1000 && map->data_area()->shown_changes() == nullptr; ++i) {
        settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_NE(map->data_area()->shown_changes(), nullptr);
    const int64_t older = map->data_area()->changes()->older_scan();

    drive().make_file("A/A1/more", 4000);
    map->data_area()->select(0);
    shell.frame()->commands().send_command(rescan_command);
    settle();
    EXPECT_NE(map->listed_scan(), listed);
    for (int i = 0; i < 1000 && map->data_area()->shown_changes() == nullptr; ++i) {
        settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(map->changes_shown());
    EXPECT_EQ(map->data_area()->changes()->older_scan(), older);
    EXPECT_NE(map->data_area()->shown_changes(), nullptr);

    // And after the measure: the column compares the same scans on the disk.
    shell.frame()->commands().send_command(1042);
    for (int i = 0; i < 1000 && map->data_area()->shown_changes() == nullptr; ++i) {
        settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(map->changes_shown());
    EXPECT_EQ(map->data_area()->changes()->older_scan(), older);
    EXPECT_NE(map->data_area()->shown_changes(), nullptr);
    EXPECT_TRUE(QString::fromStdString(own_title(map->windowTitle())).endsWith(" on disk"));
}

TEST_F(EveryView, GrowthFollowsANewerScanOfTheDrive) {
    answer_next_modal([](QWidget* modal) { click_dialog_button(modal, 1); });
    OpenView view(shell.frame(), 1040);
    auto* growth = dynamic_cast<GrowthWindow*>(view.window());
    ASSERT_NE(growth, nullptr);
    const std::string title = own_title(growth->windowTitle());
    const std::string newer = growth->graph().newer_time;
    const QImage image = picture(growth);
    const size_t bars = growth->graph().bars.size();
    ASSERT_GT(bars, 0u) << "A2 is new";

    std::this_thread::sleep_for(std::chrono::milliseconds(1100)); // a later second
    drive().make_file("C/f", 3000);
    regen_tree(shell.frame(), 0);
    // The same window, compared with the same earlier scan: the new directory is a bar of it.
    ASSERT_EQ(children_titled(shell.frame(), title).size(), 1u);
    EXPECT_EQ(children_titled(shell.frame(), title)[0], growth);
    EXPECT_NE(growth->graph().newer_time, newer);
    EXPECT_GT(growth->graph().bars.size(), bars);
    EXPECT_NE(picture(growth), image);
}

} // namespace

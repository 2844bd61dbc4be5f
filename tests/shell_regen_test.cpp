// The regenerate flow and the wait dialog: Regen Tree and the ribbon's Tree2 button ask for a
// drive, scan it under the wait dialog and open the tree map of the new file; a scan in
// progress refuses the commands that would use the file it is writing.

#include "db/scan_database.h"
#include "db/scan_reader.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/message_box.h"
#include "platform/gui/text_output_window.h"
#include "platform/window_services.h"
#include "shell/drive_dialog.h"
#include "shell/ribbon.h"
#include "shell/shared_state.h"
#include "shell/view_factory.h"
#include "shell/wait_progress.h"
#include "shell_fixture.h"
#include "treefile/tree_file.h"
#include "treefile/tree_record.h"
#include "view_titles.h"

#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Notes what the user sees of the wait dialog at every progress report, then passes the
// report on to the frame's own listener; optionally runs a command in the middle of the scan,
// as the message pump would.
class WatchingListener : public ScanListener {
  public:
    explicit WatchingListener(MainFrame* frame)
        : frame_(frame), inner_(frame->scan_options().listener) {
        frame_->scan_options().listener = this;
    }
    ~WatchingListener() override { frame_->scan_options().listener = inner_; }

    void scan_progress(const ScanProgress& p) override {
        if (inner_ != nullptr)
            inner_->scan_progress(p);
        ++reports;
        Dialog* d = frame_->wait_dialog();
        if (d != nullptr && d->isVisible() && d->windowTitle() == "Patience !!!!!")
            ++with_dialog;
        if (d != nullptr && p.stage != ScanStage::finished)
            texts.push_back(d->item_text(2099));
        if (during_scan && !ran) {
            ran = true;
            during_scan();
        }
    }

    int reports = 0;
    int with_dialog = 0;
    std::vector<std::string> texts;
    std::function<void()> during_scan;
    bool ran = false;

  private:
    MainFrame* frame_;
    ScanListener* inner_;
};

void choose_entry_and_ok(QWidget* modal, int index) {
    auto* d = dynamic_cast<DriveDialog*>(modal);
    ASSERT_NE(d, nullptr);
    d->drive_list()->set_sel_index(index);
    click_dialog_button(modal, 1);
}

} // namespace

TEST(ShellRegen, CancelDoesNothing) {
    ShellFixture shell;
    WatchingListener watch(shell.frame());
    answer_next_modal([](QWidget* modal) { click_dialog_button(modal, 2); });
    shell.frame()->commands().send_command(1031);
    EXPECT_EQ(watch.reports, 0) << "no scan";
    EXPECT_TRUE(shell.frame()->mdi_children().empty());
    EXPECT_EQ(shared_state().current_drive_letter, "C");
    EXPECT_FALSE(std::filesystem::exists(shell.drive_c() / "BRIM"));
    EXPECT_FALSE(std::filesystem::exists(shell.drive_d() / "BRIM"));
    EXPECT_EQ(shell.frame()->wait_dialog(), nullptr);
}

TEST(ShellRegen, OkScansTheChosenDriveUnderTheWaitDialog) {
    ShellFixture shell;
    shell.drive_d().make_dirs("alpha/one");
    shell.drive_d().make_dirs("beta");
    shell.drive_d().make_file("alpha/one/data.bin", 5000);
    // an old tree file that the scan must replace
    shell.drive_d().make_dirs("BRIM");
    { std::ofstream(shell.drive_d() / "BRIM/BRV32.TRE") << "stale"; }

    WatchingListener watch(shell.frame());
    answer_next_modal([](QWidget* modal) { choose_entry_and_ok(modal, 1); });
    shell.frame()->commands().send_command(1031);

    EXPECT_EQ(shared_state().current_drive_letter, "D");
    ASSERT_GT(watch.reports, 0);
    EXPECT_EQ(watch.with_dialog, watch.reports) << "the wait dialog is up for the whole scan";
    ASSERT_FALSE(watch.texts.empty());
    EXPECT_EQ(watch.texts.back(), "Calculating Sizes...");

    const std::string file = read_file(shell.drive_d() / "BRIM/BRV32.TRE");
    ASSERT_EQ(file.size() % sizeof(TreeRecord), 0u);
    EXPECT_EQ(file.size() / sizeof(TreeRecord), 5u) << "root, alpha, one, beta, BRIM";
    TreeRecord root;
    std::memcpy(&root, file.data(), sizeof root);
    EXPECT_EQ(root.path.str(), "D:\\");

    EXPECT_EQ(shell.frame()->wait_dialog(), nullptr);
    EXPECT_FALSE(shared_state().wait_dialog_shown);
    EXPECT_EQ(ShellFixture::visible_windows_titled("Patience !!!!!"), 0);
    ASSERT_EQ(shell.frame()->mdi_children().size(), 1u);
    EXPECT_EQ(own_title(shell.frame()->active_child()->windowTitle()), "Tree Map (D)");
    EXPECT_FALSE(shell.frame()->busy());
}

TEST(ShellRegen, Tree2ButtonRunsTheSameFlowWithTheRibbonAsParent) {
    ShellFixture shell;
    QWidget* parent = nullptr;
    answer_next_modal([&parent](QWidget* modal) {
        parent = dynamic_cast<Dialog*>(modal)->owner();
        choose_entry_and_ok(modal, 0);
    });
    QTest::mouseClick(find_control(shell.frame()->ribbon()->viewport(), 213), Qt::LeftButton);
    EXPECT_EQ(parent, shell.frame()->ribbon());
    EXPECT_TRUE(std::filesystem::exists(shell.drive_c() / "BRIM/BRV32.TRE"));
    ASSERT_EQ(shell.frame()->mdi_children().size(), 1u);
    EXPECT_EQ(own_title(shell.frame()->active_child()->windowTitle()), "Tree Map (C)");
}

TEST(ShellRegen, WaitDialogShowsProgressUntilTheViewCommandClosesIt) {
    ShellFixture shell;
    shell.frame()->commands().send_command(1102);
    Dialog* d = shell.frame()->wait_dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), "Patience !!!!!");
    EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint) << "it cannot be closed";
    EXPECT_TRUE(shared_state().wait_dialog_shown);
    EXPECT_EQ(d->item_text(2099), "");
    std::vector<std::string> statics;
    for (QWidget* w : d->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (auto* s = dynamic_cast<StaticText*>(w))
            statics.push_back(s->text());
    EXPECT_EQ(statics, (std::vector<std::string>{"#1102", "Generating Tree Map", "Please Wait", "",
                                                 "", ""}));

    // Each walking report stands for one more directory: one more mark.
    for (int64_t directories = 1; directories <= 3; ++directories)
        shell.frame()->scan_options().listener->scan_progress(
            {ScanStage::walking, "", directories});
    const std::string marks(3, '\x9D');
    EXPECT_EQ(d->item_text(2099), marks);
    shell.frame()->scan_options().listener->scan_progress({ScanStage::finished, "", 3});
    EXPECT_EQ(d->item_text(2099), marks) << "the last text stays";

    shell.frame()->commands().send_command(1021); // a view command closes it once its window exists
    settle();
    EXPECT_EQ(shell.frame()->wait_dialog(), nullptr);
    EXPECT_FALSE(shared_state().wait_dialog_shown);
    EXPECT_EQ(ShellFixture::visible_windows_titled("Patience !!!!!"), 0);
}

TEST(ShellRegen, CommandsArrivingDuringAScanAreRefused) {
    ShellFixture shell;
    shell.drive_c().make_dirs("a/b/c");
    WatchingListener watch(shell.frame());
    size_t children_during = 99;
    bool second_dialog = false;
    std::string letter_during;
    watch.during_scan = [&] {
        // what the pump could deliver while the scan writes the file
        EXPECT_TRUE(shell.frame()->busy());
        shell.frame()->commands().send_command(1024);
        shell.frame()->commands().send_command(1023);
        shell.frame()->commands().send_command(1021);
        // a second regenerate flow would show a second drive dialog: cancel it if it comes
        QTimer::singleShot(0, [&second_dialog] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                second_dialog = true;
                click_dialog_button(modal, 2);
            }
        });
        shell.frame()->commands().send_command(1031);
        shell.frame()->commands().send_command(1028);
        shell.frame()->commands().send_command(1026);
        children_during = shell.frame()->mdi_children().size();
        letter_during = shared_state().current_drive_letter;
    };
    answer_next_modal([](QWidget* modal) { choose_entry_and_ok(modal, 0); });
    shell.frame()->commands().send_command(1031);
    ASSERT_TRUE(watch.ran);
    EXPECT_FALSE(second_dialog);
    EXPECT_EQ(children_during, 0u);
    EXPECT_EQ(letter_during, "C");
    // after the scan only the flow's own tree map opened
    ASSERT_EQ(shell.frame()->mdi_children().size(), 1u);
    EXPECT_EQ(own_title(shell.frame()->active_child()->windowTitle()), "Tree Map (C)");
    // and commands work again
    shell.frame()->commands().send_command(1021);
    EXPECT_EQ(shell.frame()->mdi_children().size(), 2u);
}

TEST(ShellRegenDeathTest, ClosingTheFrameDuringAScanEndsTheProgramAtOnce) {
    // The child that dies runs this test again from the top: it finds the drive that the
    // parent made in the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::optional<TempDir> own;
    std::string root;
    if (const char* inherited = std::getenv("BRIM_SHELL_DEATH_DRIVE")) {
        root = inherited;
    } else {
        own.emplace();
        own->make_dirs("a/b/c");
        own->make_dirs("d/e");
        root = own->path();
        setenv("BRIM_SHELL_DEATH_DRIVE", root.c_str(), 1);
    }
    EXPECT_EXIT(
        {
            ShellFixture shell(DriveMap{{'C', root}});
            WatchingListener watch(shell.frame());
            watch.during_scan = [&shell] {
                // the user closes the frame; the scan's next pump delivers it
                QTimer::singleShot(0, shell.frame(),
                                   [&shell] { shell.frame()->commands().send_command(101); });
                QThread::msleep(20);
                pump_messages();
            };
            shell.frame()->commands().send_command(1023);
            std::exit(3); // the scan went on: not what closing the frame does
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv("BRIM_SHELL_DEATH_DRIVE");
    // the drive had no tree file, and none is left: the new one's temporary file is gone too
    ASSERT_TRUE(std::filesystem::is_directory(root + "/BRIM"));
    EXPECT_TRUE(std::filesystem::is_empty(root + "/BRIM"));
}

TEST(ShellRegenDeathTest, AFatalErrorLeavesOnlyTheTextWindowAnswering) {
    // As above: the child that dies finds the parent's drive in the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::optional<TempDir> own;
    std::string root;
    if (const char* inherited = std::getenv("BRIM_SHELL_DEATH_DRIVE")) {
        root = inherited;
    } else {
        own.emplace();
        own->make_file("BRIM", 10); // the tree file cannot be made
        root = own->path();
        setenv("BRIM_SHELL_DEATH_DRIVE", root.c_str(), 1);
    }
    EXPECT_EXIT(
        {
            ShellFixture shell(DriveMap{{'C', root}});
            OpenView gauges(shell.frame(), 1022);
            MainFrame* frame = shell.frame();
            MdiChild* view = gauges.window();
            // What the user sees at the moment the text window takes the program over.
            const std::function<void()> frame_hook = text_output_window().before_hold();
            text_output_window().set_before_hold([frame, view, frame_hook] {
                Dialog* wait = frame->wait_dialog();
                const bool shown = wait != nullptr && wait->isVisible();
                if (frame_hook)
                    frame_hook();
                const auto state = [](bool b) { return b ? "on" : "off"; };
                std::fprintf(stderr, "wait dialog %s then %s, menu %s, ribbon %s, view %s\n",
                             state(shown), state(wait != nullptr && wait->isVisible()),
                             state(frame->menu()->isEnabled()), state(frame->ribbon()->isEnabled()),
                             state(view != nullptr && view->isEnabled()));
            });
            frame->commands().send_command(1023);
            std::exit(3); // the scan went on: the tree file was made after all
        },
        ::testing::ExitedWithCode(0),
        "Error code 5(.|\n)*wait dialog on then off, menu off, ribbon off, view off");
    unsetenv("BRIM_SHELL_DEATH_DRIVE");
}

TEST(ShellRegen, ViewOfADriveWithoutTreeFileScansUnderTheWaitDialog) {
    for (int command : {1024, 1025, 1023, 1021}) {
        ShellFixture shell;
        shell.drive_c().make_dirs("docs/old");
        {
            WatchingListener watch(shell.frame());
            shell.frame()->commands().send_command(command);
            settle();
            EXPECT_GT(watch.reports, 0) << command << ": no scan";
            EXPECT_EQ(watch.with_dialog, watch.reports) << command;
            EXPECT_EQ(shell.frame()->wait_dialog(), nullptr) << command;
            EXPECT_FALSE(shared_state().wait_dialog_shown) << command;
            EXPECT_EQ(ShellFixture::visible_windows_titled("Patience !!!!!"), 0) << command;
            EXPECT_EQ(shell.frame()->mdi_children().size(), 1u) << command;
        }
        // the tree file exists now: the same command shows no wait dialog at all
        WatchingListener again(shell.frame());
        shell.frame()->commands().send_command(command);
        EXPECT_EQ(again.reports, 0) << command;
        EXPECT_EQ(shell.frame()->mdi_children().size(), 2u) << command;
    }
}

// A scan database that cannot be read: after the scan, which writes its tree file all the
// same, the user is asked whether to rename it aside; Yes does, No leaves it as it was.
TEST(ShellRegen, ADatabaseThatCannotBeReadIsRenamedAsideWhenTheUserSaysYes) {
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        TempDir db_dir;
        const std::string db = db_dir / "scans.sqlite";
        const std::string garbage(4096, 'g');
        { std::ofstream(db, std::ios::binary) << garbage; }
        setenv("BRIMVIEW_DB", db.c_str(), 1);
        {
            ShellFixture shell;
            std::vector<MessageBoxRequest> asked;
            set_message_box_answerer([&](const MessageBoxRequest& request) {
                asked.push_back(request);
                return answer;
            });
            answer_next_modal([](QWidget* modal) { choose_entry_and_ok(modal, 0); });
            shell.frame()->commands().send_command(1031);

            EXPECT_TRUE(std::filesystem::exists(shell.drive_c() / "BRIM/BRV32.TRE"));
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].caption, "Scan Database");
            EXPECT_EQ(asked[0].type, MB_YESNO | MB_ICONQUESTION);
            EXPECT_EQ(asked[0].text, "The scan database " + db +
                                         " cannot be read: file is not a database. Rename it "
                                         "aside and start a new one?");
            ASSERT_EQ(shell.frame()->mdi_children().size(), 1u) << "the tree map opens after";
        }
        unsetenv("BRIMVIEW_DB");
        std::vector<std::string> aside;
        for (const auto& entry : std::filesystem::directory_iterator(db_dir.path())) {
            if (entry.path().filename().string().starts_with("scans.sqlite.damaged-"))
                aside.push_back(entry.path().string());
        }
        if (answer == IDYES) {
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(read_file(aside[0]), garbage);
            EXPECT_FALSE(std::filesystem::exists(db));
        } else {
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ(read_file(db), garbage);
        }
    }
}

// A database that cannot be made or written for a passing reason is only told of.
TEST(ShellRegen, ADatabaseThatCannotBeWrittenIsToldOfWithItsReason) {
    TempDir db_dir;
    { std::ofstream(db_dir / "file") << "in the way"; }
    const std::string db = db_dir / "file/scans.sqlite";
    setenv("BRIMVIEW_DB", db.c_str(), 1);
    {
        ShellFixture shell;
        std::vector<MessageBoxRequest> asked;
        set_message_box_answerer([&](const MessageBoxRequest& request) {
            asked.push_back(request);
            return IDOK;
        });
        answer_next_modal([](QWidget* modal) { choose_entry_and_ok(modal, 0); });
        shell.frame()->commands().send_command(1031);
        EXPECT_TRUE(std::filesystem::exists(shell.drive_c() / "BRIM/BRV32.TRE"));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].type, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(asked[0].text, "This scan is not recorded in the scan database: " + db +
                                     ": cannot make the database: Not a directory. Its tree "
                                     "file is written all the same.");
    }
    unsetenv("BRIMVIEW_DB");
    EXPECT_EQ(read_file(db_dir / "file"), "in the way");
}

// A view that starts a scan of its own, or opens on a database that cannot be read, shows the
// tree file; the user is asked about the database once in the run, not at every view.
TEST(ShellRegen, ViewsOnADatabaseThatCannotBeReadAskOnceAndShowTheTreeFile) {
    TempDir db_dir;
    const std::string db = db_dir / "scans.sqlite";
    const std::string garbage(4096, 'g');
    { std::ofstream(db, std::ios::binary) << garbage; }
    setenv("BRIMVIEW_DB", db.c_str(), 1);
    {
        ShellFixture shell;
        shell.drive_c().make_dirs("docs/old");
        std::vector<MessageBoxRequest> asked;
        set_message_box_answerer([&](const MessageBoxRequest& request) {
            asked.push_back(request);
            return IDNO;
        });
        for (const int command : {1024, 1021, 1023}) {
            shell.frame()->commands().send_command(command);
            settle();
        }
        EXPECT_EQ(shell.frame()->mdi_children().size(), 3u);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, "The scan database " + db +
                                     " cannot be read: file is not a database. Rename it aside "
                                     "and start a new one?");
    }
    unsetenv("BRIMVIEW_DB");
    EXPECT_EQ(read_file(db), garbage);
}

TEST(ShellRegen, TheWaitDialogCountsTheDirectoriesAndTellsTheTimeLeftFromTheLastScan) {
    struct Case {
        int64_t done;
        std::optional<ExpectedScan> last;
        const char* count;
        const char* left;
    };
    constexpr int64_t second = 1'000'000'000;
    const Case cases[] = {
        {1, std::nullopt, "1 directory done", ""},
        {12'345, ExpectedScan{0, 10 * second}, "12,345 directories done", ""},
        {250, ExpectedScan{1'000, 40 * second}, "250 directories done", "About 30 s left"},
        {999, ExpectedScan{1'000, 40 * second}, "999 directories done", "About 1 s left"},
        {1'000, ExpectedScan{1'000, 40 * second}, "1,000 directories done", "About 1 s left"},
        {100'000, ExpectedScan{2'000'000, 100 * second}, "100,000 directories done",
         "About 1 min 35 s left"},
        {0, ExpectedScan{10, 7'500 * second}, "0 directories done", "About 2 h 5 min left"},
        {1'001, ExpectedScan{1'000, 40 * second}, "1,001 directories done",
         "Past the last scan's 1,000 directories"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(directories_done_text(c.done), c.count);
        EXPECT_EQ(time_left_text(c.done, c.last), c.left) << c.count;
    }

    // In the dialog: the count of a whole drive's scan and, with no earlier scan of it, no
    // estimate; a scan recorded since gives one.
    ShellFixture shell;
    shell.drive_c().make_dirs("a/b");
    shell.frame()->commands().send_command(1102);
    Dialog* d = shell.frame()->wait_dialog();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(find_control(d, 2), nullptr);
    EXPECT_EQ(dynamic_cast<PushButton*>(find_control(d, 2))->text_cp437(), "&Cancel");
    ScanListener* listener = shell.frame()->scan_options().listener;
    listener->scan_progress({ScanStage::walking, "", 1, 'C'});
    EXPECT_EQ(d->item_text(2100), "1 directory done");
    EXPECT_EQ(d->item_text(2101), "");
    listener->scan_progress({ScanStage::formatting, "Formatting Tree...", 3, 'C'});
    EXPECT_EQ(d->item_text(2099), "Formatting Tree...");
    EXPECT_EQ(d->item_text(2100), "3 directories done");
    shell.frame()->close_wait_dialog();

    answer_next_modal([](QWidget* modal) { choose_entry_and_ok(modal, 0); });
    shell.frame()->commands().send_command(1031);
    const std::optional<ExpectedScan> last = last_scan_of('C');
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->directories, 4); // the root, a, a\b and BRIM
    shell.frame()->commands().send_command(1102);
    d = shell.frame()->wait_dialog();
    ASSERT_NE(d, nullptr);
    shell.frame()->scan_options().listener->scan_progress({ScanStage::walking, "", 1, 'C'});
    EXPECT_EQ(d->item_text(2100), "1 directory done");
    EXPECT_EQ(d->item_text(2101), time_left_text(1, last));
    EXPECT_NE(d->item_text(2101), "");
    shell.frame()->close_wait_dialog();
}

namespace {

// Presses the wait dialog's Cancel once the scan has reported `at` directories, and counts the
// reports that come after it.
class CancellingListener : public ScanListener {
  public:
    CancellingListener(MainFrame* frame, int64_t at)
        : frame_(frame), inner_(frame->scan_options().listener), at_(at) {
        frame_->scan_options().listener = this;
    }
    ~CancellingListener() override { frame_->scan_options().listener = inner_; }

    void scan_progress(const ScanProgress& p) override {
        if (inner_ != nullptr)
            inner_->scan_progress(p);
        if (pressed)
            ++after;
        if (!pressed && p.stage == ScanStage::walking && p.directories >= at_) {
            pressed = true;
            Dialog* d = frame_->wait_dialog();
            ASSERT_NE(d, nullptr);
            QWidget* cancel = find_control(d, 2);
            ASSERT_NE(cancel, nullptr);
            enabled_before = cancel->isEnabled();
            QTest::mouseClick(cancel, Qt::LeftButton);
            cancel_enabled = cancel->isEnabled();
        }
    }

    bool pressed = false;
    bool enabled_before = false;
    bool cancel_enabled = true;
    int after = 0;

  private:
    MainFrame* frame_;
    ScanListener* inner_;
    int64_t at_;
};

// The ids of the drive's complete scans, newest first.
std::vector<int64_t> complete_scan_ids(char letter) {
    std::string error;
    std::unique_ptr<ScanDatabase> db = ScanDatabase::open_for_reading(scan_database_path(), error);
    EXPECT_NE(db, nullptr) << error;
    std::vector<int64_t> ids;
    if (db)
        for (const ScanSummary& s : complete_scans(*db, letter, error))
            ids.push_back(s.id);
    return ids;
}

} // namespace

TEST(ShellRegen, CancelStopsTheScanAndLeavesThePreviousScanAsItWas) {
    ShellFixture shell;
    // Enough directories that the scan is far from its end when Cancel is pressed.
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 100; ++j)
            std::filesystem::create_directories(std::filesystem::path(shell.drive_c().path()) /
                                                ("d" + std::to_string(i)) /
                                                ("e" + std::to_string(j)));
    answer_next_modal([](QWidget* modal) { choose_entry_and_ok(modal, 0); });
    shell.frame()->commands().send_command(1031);
    ASSERT_EQ(shell.frame()->mdi_children().size(), 1u);
    const std::string tree_file = native_path(tree_file_path('C'));
    const std::string before = read_file(tree_file);
    const std::vector<int64_t> scans_before = complete_scan_ids('C');
    ASSERT_EQ(scans_before.size(), 1u);
    ASSERT_EQ(before.size(), 157u * 4042); // the root, 4,000, their 40 parents and BRIM

    // What a complete scan now would change.
    shell.drive_c().make_dirs("new/one");
    const std::filesystem::path brim = std::filesystem::path(tree_file).parent_path();
    const auto entries_of_brim = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(brim))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> brim_before = entries_of_brim();
    {
        CancellingListener cancel(shell.frame(), 500);
        answer_next_modal([](QWidget* modal) { choose_entry_and_ok(modal, 0); });
        shell.frame()->commands().send_command(1031);
        ASSERT_TRUE(cancel.pressed);
        EXPECT_TRUE(cancel.enabled_before);
        EXPECT_FALSE(cancel.cancel_enabled) << "pressed once, the button waits for the stop";
        EXPECT_EQ(cancel.after, 0) << "the scan stops at the directory it was on";
    }
    settle();
    EXPECT_EQ(read_file(tree_file), before) << "the tree file is the earlier one, byte for byte";
    EXPECT_EQ(entries_of_brim(), brim_before) << "no temporary file is left";
    EXPECT_EQ(complete_scan_ids('C'), scans_before) << "no scan is recorded as complete";
    EXPECT_EQ(shell.frame()->mdi_children().size(), 1u) << "no new tree map";
    EXPECT_EQ(shell.frame()->wait_dialog(), nullptr);
    EXPECT_FALSE(shared_state().wait_dialog_shown);
    EXPECT_FALSE(shell.frame()->busy());

    // The next scan runs through as ever.
    answer_next_modal([](QWidget* modal) { choose_entry_and_ok(modal, 0); });
    shell.frame()->commands().send_command(1031);
    EXPECT_EQ(read_file(tree_file).size(), 157u * 4044);
    EXPECT_EQ(complete_scan_ids('C').size(), 2u);
}

TEST(ShellRegen, CancelWhileAViewScansADriveWithoutTreeFileOpensNoView) {
    ShellFixture shell;
    for (int i = 0; i < 300; ++i)
        shell.drive_c().make_dirs("many/d" + std::to_string(i));
    const std::string tree_file = native_path(tree_file_path('C'));
    for (const int command : {1023, 1024, 1025, 1021, 1045, 1046}) {
        {
            CancellingListener cancel(shell.frame(), 1);
            shell.frame()->commands().send_command(command);
            settle();
            EXPECT_TRUE(cancel.pressed) << command;
        }
        EXPECT_TRUE(shell.frame()->mdi_children().empty()) << command;
        EXPECT_EQ(shell.frame()->wait_dialog(), nullptr) << command;
        EXPECT_FALSE(std::filesystem::exists(tree_file)) << command;
        EXPECT_FALSE(shell.frame()->busy()) << command;
    }
    // Without Cancel the view opens on its scan.
    shell.frame()->commands().send_command(1024);
    settle();
    EXPECT_EQ(shell.frame()->mdi_children().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(tree_file));

    // A scan inside a view's own construction cannot be cancelled: the view needs its file.
    {
        CancellingListener cancel(shell.frame(), 1);
        std::unique_ptr<MdiChild> view(make_tree_map(shell.frame(), "Tree Map (D)", nullptr, 'D',
                                                     shell.frame()->scan_options(),
                                                     Measure::apparent));
        EXPECT_TRUE(cancel.pressed);
        EXPECT_FALSE(cancel.enabled_before);
        shell.frame()->close_wait_dialog();
    }
    EXPECT_TRUE(std::filesystem::exists(native_path(tree_file_path('D'))));
}

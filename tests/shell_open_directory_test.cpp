// File > Open Directory... and `brimview DIR`: any directory charted as a drive for the rest of
// the run, under the first free letter (or the letter whose root it is), scanned when it has no
// tree file and opened in its tree map; what is not a directory is told.

#include "platform/drives.h"
#include "platform/gui/controls.h"
#include "platform/gui/mdi_child.h"
#include "scan/scan_listener.h"
#include "shell/drive_dialog.h"
#include "shell/program_entry.h"
#include "shell/shared_state.h"
#include "shell_fixture.h"
#include "treefile/tree_file.h"
#include "view_titles.h"

#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// What the next message box says; it is closed with OK.
std::string answer_box(const std::function<void()>& run) {
    std::string text;
    answer_next_modal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        text = box->windowTitle().toStdString() + ": " + box->text().toStdString();
        QTest::keyClick(box, Qt::Key_Return);
    });
    run();
    settle();
    return text;
}

// Presses the wait dialog's Cancel at the scan's first directory.
class CancelAtOnce : public ScanListener {
  public:
    explicit CancelAtOnce(MainFrame* frame)
        : frame_(frame), inner_(frame->scan_options().listener) {
        frame_->scan_options().listener = this;
    }
    ~CancelAtOnce() override { frame_->scan_options().listener = inner_; }
    void scan_progress(const ScanProgress& p) override {
        if (inner_ != nullptr)
            inner_->scan_progress(p);
        if (!pressed && frame_->wait_dialog() != nullptr) {
            pressed = true;
            QTest::mouseClick(find_control(frame_->wait_dialog(), 2), Qt::LeftButton);
        }
    }
    bool pressed = false;

  private:
    MainFrame* frame_;
    ScanListener* inner_;
};

} // namespace

TEST(ShellOpenDirectory, TheCommandLineNamesTheDirectoryByItsFirstPlainArgument) {
    struct Case {
        std::vector<const char*> argv;
        std::optional<std::string> directory;
    };
    const Case cases[] = {
        {{"brimview"}, std::nullopt},
        {{"brimview", "/srv/data"}, "/srv/data"},
        {{"brimview", "--unknown", "-platform", "photos", "more"}, "photos"},
        {{"brimview", "-x", ""}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const char* a : c.argv)
            argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        EXPECT_EQ(directory_argument(static_cast<int>(c.argv.size()), argv.data()), c.directory)
            << c.argv.size();
    }
}

TEST(ShellOpenDirectory, ADirectoryBecomesTheNextDriveIsScannedAndOpensItsTreeMap) {
    ShellFixture shell;
    shell.drive_c().make_dirs("photos/2026/summer");
    shell.drive_c().make_file("photos/2026/summer/beach.jpg", 7000);
    const std::string photos = shell.drive_c().path() + "/photos";

    // Given with a trailing slash and through a link: the same directory.
    std::filesystem::create_directory_symlink(photos, shell.drive_c() / "link");
    shell.frame()->open_directory(shell.drive_c().path() + "/link/");
    settle();
    EXPECT_EQ(shared_state().current_drive_letter, "E") << "C and D are taken";
    EXPECT_EQ(drive_root('E'), photos);
    ASSERT_EQ(shell.frame()->mdi_children().size(), 1u);
    MdiChild* map = shell.frame()->active_child();
    const TitleParts title = title_parts(map->windowTitle());
    EXPECT_EQ(title.own, "Tree Map (E)");
    EXPECT_EQ(title.directory, photos);
    EXPECT_FALSE(title.time.empty());
    EXPECT_EQ(shell.frame()->wait_dialog(), nullptr) << "the scan's wait dialog is gone";
    EXPECT_EQ(drive_entry_text("[-e-]"), "  e : " + photos);

    // Again: the same drive, no new letter; its tree file is there, so nothing is scanned.
    shell.frame()->open_directory(photos);
    settle();
    EXPECT_EQ(shared_state().current_drive_letter, "E");
    EXPECT_EQ(drive_map().size(), 3u);
    EXPECT_EQ(shell.frame()->mdi_children().size(), 2u);

    // A drive's root opens that drive.
    shell.frame()->open_directory(shell.drive_d().path());
    settle();
    EXPECT_EQ(shared_state().current_drive_letter, "D");
    EXPECT_EQ(drive_map().size(), 3u);
    EXPECT_EQ(own_title(shell.frame()->active_child()->windowTitle()), "Tree Map (D)");
}

TEST(ShellOpenDirectory, WhatIsNotADirectoryIsToldAndChangesNothing) {
    ShellFixture shell;
    shell.drive_c().make_file("notes.txt", 10);
    const std::string file = shell.drive_c().path() + "/notes.txt";
    const std::string missing = shell.drive_c().path() + "/gone";
    EXPECT_EQ(answer_box([&] { shell.frame()->open_directory(file); }),
              "Open Directory: " + file +
                  " is not a directory: only a directory can be charted as a drive.");
    EXPECT_EQ(answer_box([&] { shell.frame()->open_directory(missing); }),
              "Open Directory: " + missing + " cannot be opened: No such file or directory.");
    EXPECT_TRUE(shell.frame()->mdi_children().empty());
    EXPECT_EQ(drive_map().size(), 2u);
    EXPECT_EQ(shared_state().current_drive_letter, "C");

    // Every letter from C to Z taken: none is left.
    DriveMap full;
    for (char l = 'C'; l <= 'Z'; ++l)
        full[l] = shell.drive_d().path() + "/" + std::string(1, l);
    for (const auto& [l, root] : full)
        std::filesystem::create_directory(root);
    set_drive_map(full);
    shell.drive_c().make_dirs("elsewhere");
    const std::string elsewhere = shell.drive_c().path() + "/elsewhere";
    EXPECT_EQ(answer_box([&] { shell.frame()->open_directory(elsewhere); }),
              "Open Directory: no drive letter is free for " + elsewhere +
                  ": C to Z are all in use.");
    EXPECT_TRUE(shell.frame()->mdi_children().empty());
}

TEST(ShellOpenDirectory, TheFileMenuOffersIt) {
    ShellFixture shell;
    QAction* item = shell.menu_item("&File", "Open &Directory...");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
}

TEST(ShellOpenDirectory, CancelOfTheFirstScanOpensNoViewAndTheNextScanRuns) {
    ShellFixture shell;
    for (int i = 0; i < 200; ++i)
        shell.drive_c().make_dirs("big/d" + std::to_string(i));
    const std::string big = shell.drive_c().path() + "/big";
    {
        CancelAtOnce cancel(shell.frame());
        shell.frame()->open_directory(big);
        settle();
        EXPECT_TRUE(cancel.pressed);
    }
    EXPECT_TRUE(shell.frame()->mdi_children().empty()) << "nothing to show";
    EXPECT_EQ(shell.frame()->wait_dialog(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(native_path(tree_file_path('E'))));
    EXPECT_EQ(drive_root('E'), big) << "the drive stays charted";

    shell.frame()->open_directory(big);
    settle();
    ASSERT_EQ(shell.frame()->mdi_children().size(), 1u);
    EXPECT_EQ(title_parts(shell.frame()->active_child()->windowTitle()).directory, big);
    // The root and its 200 directories: the tree file lies in the per-user place, not in big.
    EXPECT_EQ(std::filesystem::file_size(native_path(tree_file_path('E'))), 157u * 201);
    EXPECT_FALSE(std::filesystem::exists(big + "/BRIM"));
}

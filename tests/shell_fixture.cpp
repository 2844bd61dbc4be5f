/*
 * Brings up a whole shell for one test, takes it down again, and offers ways to open views, find
 * menu items and click dialog buttons. Settings, drive map and shared state are written before the
 * application and frame are created; teardown removes the window, then the application, then the
 * settings. These values are shared by the process, so two shells alive at once would overwrite
 * each other's.
 */
#include "shell_fixture.h"

#include "platform/brim_dir.h"
#include "platform/drives.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/message_box.h"
#include "shell/shared_state.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

ShellFixture::ShellFixture() : c_(std::make_unique<TempDir>()), d_(std::make_unique<TempDir>()) {
    start({{'C', c_->path()}, {'D', d_->path()}});
}

// c_ and d_ stay null on this path, so drive_c() and drive_d() must not be called.
ShellFixture::ShellFixture(const DriveMap& drives, TreeFiles tree_files)
    : asked_on_drives_(tree_files == TreeFiles::on_the_drives) {
    start(drives);
}

void ShellFixture::start(const DriveMap& drives) {
    // The user asked for every drive's tree file on the drive, as Options > Tree File on the
    // Drive keeps it: the tests find the files there.
    if (asked_on_drives_) {
        QStringList roots;
        for (const auto& [letter, root] : drives)
            roots.append(QString::fromStdString(root));
        QSettings("brimview", "brimview").setValue("drives/tree_file_on_drive", roots);
    }
    // Options > Live Updates is off: a watcher would take in the changes the tests make to the
    // drives behind the views' backs. The live drive's tests turn it on.
    QSettings("brimview", "brimview").setValue("drives/live_updates", false);
    set_drive_map(drives);
    // Drops what an earlier test left; it has to precede the assignments below, which it would
    // erase.
    shared_state() = SharedState{};
    shared_state().startup_directory = "C:\\";
    shared_state().current_drive_letter = "C";
    app_ = std::make_unique<BrimApplication>();
    frame_ = new MainFrame();
    app_->set_main_window(frame_);
    if (!frame_->isVisible())
        frame_->show_frame();
    settle();
}

ShellFixture::~ShellFixture() {
    // Comes first because an answerer may refer to locals of the test that were declared after the
    // shell and are already destroyed.
    set_message_box_answerer({});
    app_->destroy_main_window();
    settle();
    app_.reset();
    if (asked_on_drives_)
        QSettings("brimview", "brimview").remove("drives/tree_file_on_drive");
    QSettings("brimview", "brimview").remove("drives/live_updates");
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        ask_tree_file_on_drive(letter, false);
}

QMenu* ShellFixture::popup(const QString& text) const {
    for (QAction* a : frame_->menu()->actions())
        if (a->text() == text)
            return a->menu();
    return nullptr;
}

QAction* ShellFixture::menu_item(const QString& popup_text, const QString& item_text) const {
    QMenu* m = popup(popup_text);
    if (m == nullptr)
        return nullptr;
    for (QAction* a : m->actions())
        if (a->text() == item_text)
            return a;
    return nullptr;
}

int ShellFixture::visible_windows_titled(const QString& text) {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == text)
            ++n;
    return n;
}

OpenView::OpenView(MainFrame* frame, int command) : frame_(frame) {
    frame_->commands().send_command(command);
    settle();
    // Whatever child is active counts as the opened one, so the command must be one that opens a
    // view.
    window_ = frame_->active_child();
}

OpenView::~OpenView() {
    const std::vector<MdiChild*> open = frame_->mdi_children();
    // The test may have closed the view already, so the pointer is looked up among the open
    // children before it is dereferenced.
    if (window_ != nullptr && std::find(open.begin(), open.end(), window_) != open.end()) {
        window_->close_window();
        settle();
    }
}

void click_dialog_button(QWidget* dialog, int id) {
    auto* d = dynamic_cast<Dialog*>(dialog);
    ASSERT_NE(d, nullptr) << "not a dialog";
    auto* button = d->item<PushButton>(id);
    ASSERT_NE(button, nullptr) << "no button " << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

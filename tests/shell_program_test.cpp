// The program as a whole, from its entry: whatever options it is given (a -platform that Qt
// would refuse included), it shows its frame and ends with 0 once the frame is closed; a
// directory it is given opens in a tree map, a file is told to be none.
#include "platform/gui/mdi_child.h"
#include "platform/gui/mdi_frame.h"
#include "shell/program_entry.h"
#include "temp_dir.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int frames_closed = 0;
// What the program showed before its frame was closed: the titles of its views, the texts of
// its message boxes.
std::vector<std::string> view_titles;
std::vector<std::string> box_texts;
// The frame is closed only once it shows this many views.
size_t views_to_wait_for = 0;

// Runs when the program makes its QApplication: once its message loop runs, a message box is
// answered with OK and the visible main frame (its title may say how its drive is watched),
// once it shows its views, is closed as its close box would close it.
void close_the_frame_when_it_shows() {
    QTimer::singleShot(0, [] {
        auto* timer = new QTimer(QCoreApplication::instance());
        QObject::connect(timer, &QTimer::timeout, timer, [timer] {
            if (QThread::currentThread()->loopLevel() == 0)
                return; // not in the message loop yet
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) {
                    box_texts.push_back(box->text().toStdString());
                    box->accept();
                    return;
                }
            }
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* frame = dynamic_cast<MdiFrame*>(w);
                if (frame != nullptr && w->isVisible() && w->windowTitle().startsWith("Brimview") &&
                    frame->mdi_children().size() >= views_to_wait_for) {
                    timer->stop();
                    ++frames_closed;
                    for (MdiChild* view : frame->mdi_children())
                        view_titles.push_back(view->windowTitle().toStdString());
                    w->close();
                    return;
                }
            }
        });
        timer->start(10);
    });
}

// Qt calls the routines added before its first application object only: the program runs once
// in a process (ctest runs each test in a process of its own).
bool first_run_in_process() {
    static int runs = 0;
    return runs++ == 0;
}

// Runs the program with the arguments, from a drive C of its own as working directory.
int run_with(TempDir& drive, std::vector<std::string> arguments) {
    setenv("BRIMVIEW_DRIVES", ("C=" + drive.path()).c_str(), 1);
    // The scans it makes go to a database and a cache of the test's own.
    const OwnScanDatabase database;
    TempDir cache;
    setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    char* const old_directory = getcwd(nullptr, 0);
    EXPECT_EQ(chdir(drive.path().c_str()), 0);
    frames_closed = 0;
    view_titles.clear();
    box_texts.clear();
    qAddPreRoutine(close_the_frame_when_it_shows);
    arguments.insert(arguments.begin(), "brimview");
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int code = run_brimview(static_cast<int>(arguments.size()), argv.data());
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(chdir(old_directory), 0);
    std::free(old_directory);
    return code;
}

} // namespace

TEST(ShellProgram, IgnoresOptionsAndEndsWithZero) {
    if (!first_run_in_process())
        GTEST_SKIP() << "the program runs once in a process";
    TempDir drive;
    views_to_wait_for = 0;
    // A -platform that Qt would refuse for want of its value.
    EXPECT_EQ(run_with(drive, {"--unknown", "-platform"}), 0);
    EXPECT_EQ(frames_closed, 1);
    EXPECT_TRUE(view_titles.empty());
    EXPECT_TRUE(box_texts.empty());
}

TEST(ShellProgram, ADirectoryArgumentIsChartedAsADriveInItsTreeMap) {
    if (!first_run_in_process())
        GTEST_SKIP() << "the program runs once in a process";
    TempDir drive;
    drive.make_dirs("photos/2026");
    views_to_wait_for = 1;
    EXPECT_EQ(run_with(drive, {"--unknown", drive.path() + "/photos"}), 0);
    EXPECT_EQ(frames_closed, 1);
    ASSERT_EQ(view_titles.size(), 1u);
    EXPECT_TRUE(view_titles[0].starts_with("Tree Map (D) - " + drive.path() + "/photos - "))
        << view_titles[0];
    EXPECT_TRUE(box_texts.empty());
}

TEST(ShellProgram, AFileArgumentIsToldToBeNoDirectory) {
    if (!first_run_in_process())
        GTEST_SKIP() << "the program runs once in a process";
    TempDir drive;
    drive.make_file("notes.txt", 10);
    views_to_wait_for = 0;
    EXPECT_EQ(run_with(drive, {drive.path() + "/notes.txt"}), 0);
    EXPECT_EQ(frames_closed, 1);
    EXPECT_TRUE(view_titles.empty());
    ASSERT_EQ(box_texts.size(), 1u);
    EXPECT_EQ(box_texts[0], drive.path() +
                                "/notes.txt is not a directory: only a directory can be charted "
                                "as a drive.");
}

// The program as a whole, from its entry: whatever arguments it is given (a -platform that Qt
// would refuse included), it shows its frame and ends with 0 once the frame is closed.
#include "shell/program_entry.h"
#include "temp_dir.h"

#include <QApplication>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

int frames_closed = 0;

// Runs when the program makes its QApplication: once its message loop runs, the visible main
// frame is closed as its close box would close it.
void close_the_frame_when_it_shows() {
    QTimer::singleShot(0, [] {
        auto* timer = new QTimer(QCoreApplication::instance());
        QObject::connect(timer, &QTimer::timeout, timer, [timer] {
            if (QThread::currentThread()->loopLevel() == 0)
                return; // not in the message loop yet
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && w->windowTitle() == "Brimview") {
                    timer->stop();
                    ++frames_closed;
                    w->close();
                    return;
                }
            }
        });
        timer->start(10);
    });
}

} // namespace

TEST(ShellProgram, IgnoresArgumentsAndEndsWithZero) {
    TempDir drive;
    setenv("BRIMVIEW_DRIVES", ("C=" + drive.path()).c_str(), 1);
    char* const old_directory = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(drive.path().c_str()), 0);
    qAddPreRoutine(close_the_frame_when_it_shows);

    char name[] = "brimview";
    char unknown[] = "--unknown";
    char platform[] = "-platform";
    char none[] = "none";
    char extra[] = "extra";
    char* argv[] = {name, unknown, platform, none, extra, nullptr};
    EXPECT_EQ(run_brimview(5, argv), 0);
    EXPECT_EQ(frames_closed, 1);

    EXPECT_EQ(chdir(old_directory), 0);
    std::free(old_directory);
}

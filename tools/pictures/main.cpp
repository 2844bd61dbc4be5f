// brim_pictures: the pictures of the README, taken in the running program on the drives that
// BRIMVIEW_DRIVES maps (the program's own start: start-up directory, application object, main
// frame). Run it under an X server (xvfb-run) so that the pictures show the windows as the
// screen draws them; tools/pictures/pictures.sh makes them all.
//
//   brim_pictures tour|views|treemap|spacemap|gauges|selection DIR
//
// Ends with 0 when every file of the job was written into DIR, 1 when one was not, 2 on a
// wrong command line.
#include "shell/brim_application.h"
#include "shell/main_frame.h"
#include "shell/shared_state.h"
#include "tools/pictures/picture_kit.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

struct Job {
    const char* name;
    bool (*take)(MainFrame* frame, const QString& dir);
};

constexpr Job jobs[] = {{"tour", take_tour},
                        {"views", take_view_pictures},
                        {"treemap", take_tree_map_pictures},
                        {"spacemap", take_space_map_pictures},
                        {"gauges", take_gauge_pictures},
                        {"selection", take_selection_pictures}};

} // namespace

int main(int argc, char** argv) {
    const Job* job = nullptr;
    for (const Job& j : jobs)
        if (argc == 3 && std::strcmp(argv[1], j.name) == 0)
            job = &j;
    if (job == nullptr) {
        std::fprintf(stderr,
                     "usage: brim_pictures tour|views|treemap|spacemap|gauges|selection DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[2]);
    // Qt sees only the program's name, as in the program itself.
    int qt_argc = 1;
    QApplication qt(qt_argc, argv);
    QDir().mkpath(dir);
    start_shared_state();
    BrimApplication app;
    bool saved = false;
    // Once the frame is on the screen and the window manager has placed it.
    QTimer::singleShot(700, [&app, &saved, job, dir] {
        auto* frame = dynamic_cast<MainFrame*>(app.main_window());
        if (frame == nullptr)
            return;
        saved = job->take(frame, dir);
        frame->close();
    });
    const int status = app.run();
    return status == 0 && saved ? 0 : 1;
}

// The program's entry: settles the start-up directory and the current drive letter, builds
// the application object "DEVOV" and runs its message loop until the main frame window
// closes. The program takes no arguments: whatever the command line holds is ignored.

#include "shell/brim_application.h"
#include "shell/screenshot_tour.h"
#include "shell/shared_state.h"

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    // Qt sees only the program's name, so that no argument changes what the program does.
    int qt_argc = argc > 0 ? 1 : 0;
    QApplication qt(qt_argc, argv);
    start_shared_state();
    BrimApplication app;
    if (const char* dir = std::getenv("BRIMVIEW_SCREENSHOT"); dir != nullptr && *dir != '\0')
        schedule_screenshot_tour(dir);
    // 0 after the main window closed; not 0 when it could not be made.
    return app.run();
}

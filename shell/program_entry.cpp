#include "shell/program_entry.h"

#include "shell/brim_application.h"
#include "shell/shared_state.h"

#include <QApplication>

int run_brimview(int argc, char** argv) {
    // Qt sees only the program's name, so that no argument changes what the program does.
    int qt_argc = argc > 0 ? 1 : 0;
    QApplication qt(qt_argc, argv);
    start_shared_state();
    BrimApplication app;
    return app.run();
}

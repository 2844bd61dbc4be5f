/*
 * Supplies the application's dialog resources at construction and its main frame window on
 * request.
 */
#include "shell/brim_application.h"

#include "resources/dialog_resources.h"
#include "shell/main_frame.h"

BrimApplication::BrimApplication() : Application("DEVOV") {
    register_dialog_resources();
}

MdiFrame* BrimApplication::init_main_window() {
    return new MainFrame();
}

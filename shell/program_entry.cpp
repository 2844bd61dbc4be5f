#include "shell/program_entry.h"

#include "db/scan_writer.h"
#include "platform/drives.h"
#include "platform/gui/translated_text.h"
#include "shell/brim_application.h"
#include "shell/main_frame.h"
#include "shell/shared_state.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <sys/stat.h>

std::optional<std::string> directory_argument(int argc, char** argv) {
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        if (argv[i][0] != '-' && argv[i][0] != '\0') {
            return std::string(argv[i]);
        }
    }
    return std::nullopt;
}

int run_brimview(int argc, char** argv) {
    // Qt sees only the program's name, so that no argument changes what Qt does.
    int qt_argc = argc > 0 ? 1 : 0;
    QApplication qt(qt_argc, argv);
    install_translation(QStringLiteral("brimview"));
    start_shared_state();
    BrimApplication app;
    if (const std::optional<std::string> directory = directory_argument(argc, argv)) {
        struct stat st {};
        // Another host's drive ("web01:/srv") is charted from its scans.
        if (!parse_other_host_drive(*directory, local_host_name()) &&
            (stat(directory->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
            std::fprintf(stderr,
                         "brimview: %s is not a directory: only a directory can be charted\n",
                         directory->c_str());
        }
        // Once the message loop runs, the frame is shown.
        QTimer::singleShot(0, &qt, [&app, path = *directory] {
            if (auto* frame = dynamic_cast<MainFrame*>(app.main_window())) {
                frame->open_directory(path);
            }
        });
    }
    return app.run();
}

// Pictures of the disk gauges for the README: the running program's frame with the Disk
// Gauges window of this machine's drives, and the gauge printout as a PDF page.
//
//   gauge_snapshot PICTURE.png PRINTOUT.pdf
//
// Run it on a real X server (xvfb-run) so that the picture shows the frame as drawn on the
// screen; turn the PDF into a picture with pdftoppm.
#include "platform/gui/application.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/mdi_frame.h"
#include "shell/brim_application.h"
#include "treefile/shared_state.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

void let_windows_paint() {
    for (int i = 0; i < 30; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gauge_snapshot PICTURE.png PRINTOUT.pdf\n");
        return 2;
    }
    const QString picture_path = QString::fromLocal8Bit(argv[1]);
    setenv("BRIMVIEW_PRINT_TO", argv[2], 1);
    int qt_argc = 1;
    QApplication qt(qt_argc, argv);
    start_shared_state();
    BrimApplication app;
    int status = 1;
    QTimer::singleShot(500, [&] {
        auto* frame = dynamic_cast<MdiFrame*>(app.main_window());
        if (frame == nullptr) {
            return;
        }
        frame->resize(560, 320);
        frame->commands().send_command(1022); // Disk Gauges
        let_windows_paint();
        QPixmap picture;
        if (QScreen* screen = QGuiApplication::primaryScreen();
            screen != nullptr && QGuiApplication::platformName() == "xcb") {
            const QRect area = frame->frameGeometry();
            picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        } else {
            picture = frame->grab();
        }
        status = picture.save(picture_path) ? 0 : 1;
        frame->commands().send_command(1026); // Print, to the PDF file
        let_windows_paint();
        frame->close();
    });
    app.run();
    return status;
}

/*
 * Turns what the running main frame shows or prints into files. Both ways of saving let the
 * windows paint first, and report failure by a message and a false result.
 */
#include "tools/pictures/picture_kit.h"

#include "resources/commands.h"
#include "shell/main_frame.h"
#include "tools/gui_driving/gui_driving.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

void let_windows_paint() {
    // The X server draws in its own time: the event loop runs in short steps for a while.
    for (int i = 0; i < 30; ++i) {
        settle();
        QThread::msleep(10);
    }
}

bool save_picture(QWidget* frame, QWidget* subject, const QString& path) {
    let_windows_paint();
    QPixmap picture;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr && QGuiApplication::platformName() == "xcb") {
        // The union also covers a dialog that reaches beyond the frame.
        const QRect area = frame->frameGeometry().united(subject->frameGeometry());
        picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    } else {
        picture = subject->grab();
    }
    if (!picture.save(path)) {
        std::fprintf(stderr, "brim_pictures: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool print_to_pdf(MainFrame* frame, const QString& path) {
    // Removes an earlier printout, which would otherwise pass for a new one.
    QFile::remove(path);
    setenv("BRIMVIEW_PRINT_TO", path.toLocal8Bit().constData(), 1);
    frame->commands().send_command(cmd::print);
    let_windows_paint();
    // The redirection holds for this one command only.
    unsetenv("BRIMVIEW_PRINT_TO");
    // QFileInfo gives size 0 for a missing file too, so both cases count as failure.
    if (QFileInfo(path).size() == 0) {
        std::fprintf(stderr, "brim_pictures: nothing printed to %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Opens the pie chart, the cumulative pie chart and the bar graph of drive C in the real main
// frame and saves what a person sees: pie.png, cumpie.png and bar.png (the bar graph scrolled
// to the middle) in the directory given as the only argument. Run by view_screenshots.sh under
// a virtual X server; not a test.
#include "platform/gui/application.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/scroller.h"
#include "resources/commands.h"
#include "shell/brim_application.h"
#include "treefile/shared_state.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {

void let_windows_paint() {
    for (int i = 0; i < 30; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

void save(QWidget* frame, const QString& path) {
    let_windows_paint();
    QPixmap picture;
    if (QScreen* screen = QGuiApplication::primaryScreen();
        screen && QGuiApplication::platformName() == "xcb") {
        const QRect area = frame->frameGeometry();
        picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    } else {
        picture = frame->grab();
    }
    if (!picture.save(path)) {
        std::fprintf(stderr, "view_screenshots: cannot write %s\n", qPrintable(path));
    }
}

void tour(const QString& dir) {
    auto* frame = dynamic_cast<MdiFrame*>(Application::instance()->main_window());
    if (!frame) {
        return;
    }
    QWidget* frame_widget = frame;
    frame_widget->resize(1000, 720);
    const std::pair<int, const char*> shots[] = {{cmd::pie_chart, "pie.png"},
                                                 {cmd::cum_pie_chart, "cumpie.png"},
                                                 {cmd::bar_graph, "bar.png"}};
    for (auto [command, file] : shots) {
        frame->close_children();
        let_windows_paint();
        frame->commands().send_command(command);
        MdiChild* view = frame->active_child();
        if (view && view->sub_window()) {
            view->sub_window()->move(10, 10);
        }
        // The pie keeps the size it was set up with; a wider window shows its whole legend.
        if (command != cmd::bar_graph && view) {
            view->resize_client(740, 320);
        }
        if (command == cmd::bar_graph && view) {
            view->resize_client(900, 520);
            Scroller* s = view->scroller();
            s->scroll_to(s->x_range() / 2, 0);
        }
        save(frame_widget, dir + "/" + file);
    }
    frame_widget->close();
}

} // namespace

int main(int argc, char** argv) {
    int qt_argc = 1;
    QApplication qt(qt_argc, argv);
    start_shared_state();
    BrimApplication app;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QTimer::singleShot(700, [dir] { tour(dir); });
    app.run();
    return 0;
}

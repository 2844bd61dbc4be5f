/*
 * Drives the running program through its own commands and saves a picture at each stop. A one-shot
 * timer starts the tour, which then sends its commands in a fixed order. Where a command opens a
 * modal dialog, a polling timer set up beforehand takes the picture and closes the dialog. The
 * wait dialog is caught by a listener put in front of the current one while the tree map command
 * runs.
 */
#include "shell/screenshot_tour.h"

#include "platform/gui/application.h"
#include "platform/gui/dialog.h"
#include "platform/gui/help_window.h"
#include "platform/gui/window_styles.h"
#include "resources/commands.h"
#include "scan/scan_host.h"
#include "shell/main_frame.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

// Twenty rounds of 10 ms give paints at least 200 ms to land; pumping events also lets timers fire
// inside this call.
void let_windows_paint() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

// The screen around the frame (so that dialogs over it show), or the widget itself.
void save_picture(QWidget* frame, QWidget* subject, const QString& path) {
    let_windows_paint();
    QPixmap picture;
    QScreen* screen = QGuiApplication::primaryScreen();
    const bool real_screen = QGuiApplication::platformName() == "xcb";
    if (real_screen && screen != nullptr) {
        // A frame of 800 × 600 at 0,0 with a dialog of 300 × 200 at 700,500 gives a 1000 × 700
        // picture.
        const QRect area = frame->frameGeometry().united(subject->frameGeometry());
        picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    } else {
        picture = subject->grab();
    }
    if (!picture.save(path))
        std::fprintf(stderr, "screenshot: cannot write %s\n", qPrintable(path));
}

// Grabs the wait dialog once the walk is well under way, then passes every report on.
class WaitDialogCamera : public ScanListener {
  public:
    WaitDialogCamera(MainFrame* frame, QString path)
        : frame_(frame), path_(std::move(path)), inner_(scan_host().listener) {
        // The destructor puts the earlier listener back, so that one must outlive the camera.
        scan_host().listener = this;
    }
    ~WaitDialogCamera() override { scan_host().listener = inner_; }

    void scan_progress(const ScanProgress& p) override {
        if (inner_ != nullptr)
            inner_->scan_progress(p);
        // A report at 199 directories is only passed on; from 200, the first that finds the wait
        // dialog shown takes the picture.
        if (taken_ || p.stage != ScanStage::walking || p.directories < 200)
            return;
        if (Dialog* d = frame_->wait_dialog()) {
            // Set before the picture, which pumps events, so that a nested report cannot start a
            // second one.
            taken_ = true;
            save_picture(frame_, d, path_);
        }
    }

  private:
    MainFrame* frame_;
    QString path_;
    ScanListener* inner_;
    bool taken_ = false;
};

// Runs answer on the modal window that the next command opens.
void answer_modal(std::function<void(QWidget*)> answer) {
    auto* timer = new QTimer();
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        // Stopped first: saving the picture pumps events, and another tick would answer the same
        // dialog again.
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    timer->start();
}

void tour(const QString& dir) {
    auto* frame = dynamic_cast<MainFrame*>(
        Application::instance() ? Application::instance()->main_window() : nullptr);
    if (frame == nullptr)
        return;
    QWidget* frame_widget = frame;
    save_picture(frame_widget, frame_widget, dir + "/frame.png");

    // Set up before the command, whose modal dialog holds up the tour until it is closed.
    answer_modal([frame_widget, dir](QWidget* modal) {
        save_picture(frame_widget, modal, dir + "/drive_dialog.png");
        if (auto* d = dynamic_cast<Dialog*>(modal))
            d->close_window(IDCANCEL);
    });
    frame->commands().send_command(cmd::select_drive);

    answer_modal([frame_widget, dir](QWidget* modal) {
        save_picture(frame_widget, modal, dir + "/about.png");
        if (auto* d = dynamic_cast<Dialog*>(modal))
            d->close_window(IDOK);
    });
    frame->commands().send_command(cmd::about);

    frame->commands().send_command(cmd::help);
    if (QWidget* help = HelpWindow::window()) {
        save_picture(help, help, dir + "/help.png");
        help->close();
    }

    {
        // The scope ends the camera right after the command, before the other views open.
        WaitDialogCamera camera(frame, dir + "/wait_dialog.png");
        frame->commands().send_command(cmd::tree_map);
    }
    save_picture(frame_widget, frame_widget, dir + "/tree_map.png");

    for (int command : {cmd::pie_chart, cmd::cum_pie_chart, cmd::bar_graph, cmd::disk_gauges})
        frame->commands().send_command(command);
    // Resized before tiling, so that the children share the larger area.
    frame->resize_client(990, 700);
    frame->commands().send_command(CM_TILECHILDREN);
    save_picture(frame_widget, frame_widget, dir + "/all_views.png");
    frame_widget->close();
}

} // namespace

void schedule_screenshot_tour(const std::string& dir) {
    const QString target = QString::fromLocal8Bit(dir.c_str());
    QDir().mkpath(target);
    // Fires only once an event loop runs, so the tour can be scheduled before that.
    QTimer::singleShot(700, [target] { tour(target); });
}

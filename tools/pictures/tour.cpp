// The tour of the frame and its dialogs, the wait dialog during a scan and every view.
#include "platform/gui/dialog.h"
#include "platform/gui/help_window.h"
#include "resources/commands.h"
#include "shell/main_frame.h"
#include "tools/gui_driving/gui_driving.h"
#include "tools/pictures/picture_kit.h"

#include <QWidget>

#include <cstdio>
#include <memory>
#include <utility>

namespace {

// Grabs the wait dialog once the walk is well under way, then passes every report on.
class WaitDialogCamera : public ScanListener {
  public:
    // Takes the place of the installed listener and remembers it. The frame must outlive the
    // camera, since the destructor writes to its options again.
    WaitDialogCamera(MainFrame* frame, QString path)
        : frame_(frame), path_(std::move(path)), inner_(frame->scan_options().listener) {
        frame_->scan_options().listener = this;
    }
    // Puts the earlier listener back, so the scan options keep no pointer to the destroyed camera.
    ~WaitDialogCamera() override { frame_->scan_options().listener = inner_; }

    void scan_progress(const ScanProgress& p) override {
        if (inner_ != nullptr)
            inner_->scan_progress(p);
        // A walk that ends below 200 directories takes no picture, so saved() stays false and the
        // tour reports a failure.
        if (taken_ || p.stage != ScanStage::walking || p.directories < 200)
            return;
        if (Dialog* d = frame_->wait_dialog()) {
            // Set before saving, so a failed picture is not tried again on the next report.
            taken_ = true;
            saved_ = save_picture(frame_, d, path_);
        }
    }
    bool saved() const { return saved_; }

  private:
    MainFrame* frame_;
    QString path_;
    ScanListener* inner_;
    bool taken_ = false;
    bool saved_ = false;
};

// Saves the modal window that the command opens over the frame, then closes it with the
// button.
bool picture_of_modal(MainFrame* frame, int command, int button, const QString& path) {
    // Shared with the callback by value, so the flag lives as long as either side needs it; it
    // stays false when no window comes.
    auto saved = std::make_shared<bool>(false);
    QWidget* frame_widget = frame;
    // The callback has to be in place before the command is sent: *saved is read as soon as
    // send_command returns.
    answer_next_modal(
        [saved, frame_widget, button, path](QWidget* modal) {
            *saved = save_picture(frame_widget, modal, path);
            if (auto* d = dynamic_cast<Dialog*>(modal))
                d->close_window(button);
        },
        [path] { std::fprintf(stderr, "brim_pictures: no window for %s\n", qPrintable(path)); });
    frame->commands().send_command(command);
    return *saved;
}

} // namespace

// A failed picture makes the result false but does not end the tour: &= still evaluates the call
// on its right.
bool take_tour(MainFrame* frame, const QString& dir) {
    QWidget* frame_widget = frame;
    bool saved = save_picture(frame_widget, frame_widget, dir + "/frame.png");
    saved &= picture_of_modal(frame, cmd::select_drive, IDCANCEL, dir + "/drive_dialog.png");
    saved &= picture_of_modal(frame, cmd::about, IDOK, dir + "/about.png");

    frame->commands().send_command(cmd::help);
    if (QWidget* help = HelpWindow::window()) {
        saved &= save_picture(help, help, dir + "/help.png");
        help->close();
    } else {
        saved = false;
    }

    {
        // The block limits the camera to this one command, so the earlier listener is back before
        // the other views open.
        WaitDialogCamera camera(frame, dir + "/wait_dialog.png");
        frame->commands().send_command(cmd::tree_map);
        saved &= camera.saved();
    }
    saved &= save_picture(frame_widget, frame_widget, dir + "/tree_map.png");

    for (int command : {cmd::pie_chart, cmd::cum_pie_chart, cmd::bar_graph, cmd::disk_gauges})
        frame->commands().send_command(command);
    // Resized before tiling, so that the tiles are laid out in the final client area. The tree map
    // was not closed and is tiled with the others.
    frame->resize_client(990, 700);
    frame->commands().send_command(CM_TILECHILDREN);
    saved &= save_picture(frame_widget, frame_widget, dir + "/all_views.png");
    return saved;
}

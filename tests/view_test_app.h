#pragma once

// The application object of the view window tests: its main window is an MDI frame that
// counts the print state updates (1104) it receives and records the printable view count at
// each.

#include "gui_test_support.h"
#include "platform/gui/application.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/mdi_frame.h"
#include "shell/shared_state.h"
#include "views/common/view_protocol.h"

#include <QImage>
#include <QSize>
#include <QWidget>

#include <vector>

class ViewTestApp : public Application {
  public:
    explicit ViewTestApp(QSize frame_size = QSize(1000, 800)) : Application("DEVOV") {
        frame = new MdiFrame("Brimview", MenuDescription{});
        frame->commands().on_command(1104, [this] {
            ++print_state_updates;
            printable_counts.push_back(printable_view_count());
        });
        frame->resize(frame_size.width(), frame_size.height());
        frame->show_frame();
        set_main_window(frame);
    }
    /// Destroys the frame with its views, and lets their deferred deletions happen.
    ~ViewTestApp() override {
        destroy_main_window();
        settle();
    }
    MdiFrame* frame = nullptr;
    int print_state_updates = 0;
    std::vector<int> printable_counts;

  protected:
    MdiFrame* init_main_window() override { return frame; }
};

/// What the window's client area shows now.
inline QImage client_picture(ChildWindow* window) {
    settle();
    return window->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

#pragma once

// An application object whose main window is an MDI frame that counts the
// print state updates (1104) it receives, for the pie and bar window tests.

#include "platform/gui/application.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/mdi_frame.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QWidget>

class ViewTestApp : public Application {
  public:
    ViewTestApp() : Application("DEVOV") {
        frame = new MdiFrame("Brimview", MenuDescription{});
        frame->commands().on_command(1104, [this] { ++print_state_updates; });
        frame->resize(1000, 800);
        frame->show_frame();
        set_main_window(frame);
    }
    MdiFrame* frame = nullptr;
    int print_state_updates = 0;

  protected:
    MdiFrame* init_main_window() override { return frame; }
};

/// Lets geometry, paints and deferred deletions (closed windows) happen.
inline void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

/// What the window's client area shows now.
inline QImage client_picture(ChildWindow* window) {
    settle();
    return window->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

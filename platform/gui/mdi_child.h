#pragma once

#include "platform/gui/child_window.h"

#include <QSize>

#include <string_view>

class MdiFrame;
class QIcon;
class QMdiSubWindow;

/// A view inside the MDI frame: a ChildWindow that MdiFrame::add_child puts into a sub-window
/// of the MDI client. The title is the caption, the icon that of the view. The initial size is
/// the outer size of the sub-window, caption and frame included (three fifths of the MDI client,
/// at least 200 × 150, unless set). The client area has a one-pixel black border inside the
/// sub-window's frame unless the view turns it off.
///
/// Closing it (its close box, close all, close_window) asks can_close, then destroys it;
/// destroy() takes it away without asking. Either way the view ignores commands from then on,
/// disappears at once and is deleted at the next return to the event loop; its destructor
/// runs while the frame is still whole, so it can send commands to the frame.
class MdiChild : public ChildWindow {
  public:
    MdiChild(MdiFrame* frame, std::string_view cp437_title);
    ~MdiChild() override;

    /// The frame the view was made for.
    MdiFrame* frame() const { return frame_; }
    /// The sub-window that carries this view (nullptr before add_child).
    QMdiSubWindow* sub_window() const { return sub_; }

    /// The sub-window's size when the view is added, in pixels.
    void set_initial_size(int w, int h) { initial_size_ = QSize(w, h); }
    QSize initial_size() const { return initial_size_; }
    /// Icon resource n (":/icons/<n>.png") for the caption; 0 for none.
    void set_icon(int n) { icon_ = n; }
    int icon() const { return icon_; }

    /// Runs once the view is in its sub-window, shown, with its client size in place.
    virtual void setup_window() {}
    /// Asked before the view closes (by the user, close all, the end of the program).
    virtual bool can_close() { return true; }
    /// Asks can_close and, when it agrees, destroys the view. True when it closed.
    bool close_window();
    /// Destroys the view at once, without asking.
    void destroy();

    /// Resizes the sub-window so that the client area becomes w × h pixels.
    void resize_client(int w, int h);

  protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    friend class MdiFrame;
    MdiFrame* frame_;
    QMdiSubWindow* sub_ = nullptr;
    bool sub_going_ = false; ///< the sub-window is being deleted and takes this view with it
    QSize initial_size_;
    int icon_ = 0;
};

/// Icon resource n, ":/icons/<n>.png", loaded once and shared.
const QIcon& icon_resource(int n);

#pragma once

#include "platform/gui/command_table.h"
#include "platform/gui/device_context.h"
#include "platform/gui/gdi_types.h"

#include <QAbstractScrollArea>

#include <memory>
#include <string_view>

class Scroller;

/// A painted window: a Qt scroll area that has a command table, an optional scroller and a
/// paint hook. The tree map's two panes and the ribbon are ChildWindows inside another window;
/// MdiChild (mdi_child.h) carries a view inside the MDI client.
///
/// Paint: before paint() the update area is filled with the background colour (white unless
/// set) and, with a scroller, the context's origin is moved by minus position × unit on each
/// axis; the update rectangle is given in those scrolled coordinates (the pixels the paint
/// must draw), and the context clips to it. Size: on_size gets the new client width and
/// height after the scroller has recomputed its page sizes. Keys: with a scroller the arrow
/// keys scroll one unit, PageUp/PageDown a page, Home to the start and End to the last line.
class ChildWindow : public QAbstractScrollArea {
  public:
    /// A child of parent (nullptr for a window that an MDI child frame or a test takes in).
    /// The title (code page 437) is the widget's window title.
    explicit ChildWindow(QWidget* parent = nullptr, std::string_view cp437_title = {});
    ~ChildWindow() override;

    CommandTable& commands() { return commands_; }

    /// Scroll bars on the axes turned on, shown while the scroller's range on that axis is
    /// above 0. Off on both axes until set.
    void set_scroll_bars(bool horizontal, bool vertical);
    /// A one-pixel black border around the window (off until set).
    void set_border(bool on);
    /// The colour the update area is filled with before each paint.
    void set_background(ColorRef colour) { background_ = colour; }

    /// Makes the scroller (owned by the window; replaces one made before).
    Scroller* create_scroller(int x_unit, int y_unit, long x_range, long y_range);
    Scroller* scroller() const { return scroller_.get(); }
    /// Deletes the scroller; the window stops scrolling.
    void release_scroller();
    /// Called by the scroller when its position changed: repaints the client area. A window
    /// that overrides it calls this one.
    virtual void scrolled();

    /// The client area, from (0, 0), in pixels.
    Rect client_rect() const;

  protected:
    virtual void paint(DeviceContext& dc, const Rect& update) {
        (void)dc;
        (void)update;
    }
    virtual void on_size(int w, int h) {
        (void)w;
        (void)h;
    }

    bool viewportEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    /// Brings the scroll bars in step with the scroller's ranges, pages and positions.
    void update_scroll_bars();
    void paint_now(QPaintEvent* e);
    CommandTable commands_;
    std::unique_ptr<Scroller> scroller_;
    ColorRef background_ = rgb(255, 255, 255);
    bool in_size_ = false;
    bool size_again_ = false;
};

/// The widget's rectangle in its parent's coordinates.
Rect window_rect(const QWidget* w);

/// Resizes the window outer (a top-level window or an MDI child's frame) so that the widget
/// client inside it becomes w × h pixels.
void resize_to_client(QWidget* outer, QWidget* client, int w, int h);

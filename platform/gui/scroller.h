#pragma once

class ChildWindow;

/// The scroller of a window: scroll positions in units of x_unit × y_unit pixels, from 0 to the
/// range on each axis. A range of 0 hides that axis's scroll bar (when the window has one on
/// that axis) and keeps its position at 0.
///
/// - Line step: 1 unit (arrow buttons, arrow keys).
/// - Page size: (client extent + 1) div unit − 1 units, recomputed on every size change of the
///   window; at least 1. A page step (clicking the bar, PageUp/PageDown) moves by it.
/// - Thumb tracking: dragging the thumb scrolls as it moves.
/// - Before each paint the drawing origin moves by minus position × unit on each axis
///   (DeviceContext::viewport_org is (−x_pos × x_unit, −y_pos × y_unit)), so paints draw in the
///   coordinates of the whole picture.
///
/// Owned by its window (ChildWindow::create_scroller).
class Scroller {
  public:
    Scroller(ChildWindow* window, int x_unit, int y_unit, long x_range, long y_range);
    Scroller(const Scroller&) = delete;
    Scroller& operator=(const Scroller&) = delete;

    int x_unit() const { return x_unit_; }
    int y_unit() const { return y_unit_; }

    long x_range() const { return x_range_; }
    long y_range() const { return y_range_; }
    /// Sets both ranges (negative counts as 0); positions beyond a range are pulled back.
    void set_range(long x_range, long y_range);

    long x_pos() const { return x_pos_; }
    long y_pos() const { return y_pos_; }
    /// Scrolls to the positions (clamped to 0 .. range) and repaints what changed.
    void scroll_to(long x, long y);
    void scroll_by(long dx, long dy);

    int x_page() const { return x_page_; }
    int y_page() const { return y_page_; }
    /// Sets the page sizes directly (until the next size change or recompute).
    void set_page_size(int x_page, int y_page);
    /// Recomputes the page sizes from the window's present client area.
    void recompute_page_size();

    /// The window's scroll bars take over the ranges, pages and positions (the window calls
    /// this; views need not).
    void update_bars();
    /// The scroll bars moved to these positions (the window calls this).
    void bars_moved(long x, long y);

  private:
    ChildWindow* window_;
    int x_unit_;
    int y_unit_;
    long x_range_;
    long y_range_;
    long x_pos_ = 0;
    long y_pos_ = 0;
    int x_page_ = 1;
    int y_page_ = 1;
};

/*
 * Keeps one scroll position per axis between 0 and its range and mirrors it to the window's Qt
 * scroll bars. Scrolling by the program enters through scroll_to, which sets the bars and then
 * calls scrolled(). Movement by the user enters through bars_moved, which takes the bar values and
 * calls scrolled() without writing the bars again.
 */
#include "platform/gui/scroller.h"

#include "platform/gui/child_window.h"

#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace {
int bar_value(long v) {
    return static_cast<int>(std::clamp<long>(v, 0, INT_MAX));
}
} // namespace

// Units are raised to at least 1 because recompute_page_size divides by them.
Scroller::Scroller(ChildWindow* window, int x_unit, int y_unit, long x_range, long y_range)
    : window_(window), x_unit_(std::max(1, x_unit)), y_unit_(std::max(1, y_unit)),
      x_range_(std::max(0L, x_range)), y_range_(std::max(0L, y_range)) {
    recompute_page_size();
}

void Scroller::set_range(long x_range, long y_range) {
    x_range_ = std::max(0L, x_range);
    y_range_ = std::max(0L, y_range);
    long x = std::min(x_pos_, x_range_);
    long y = std::min(y_pos_, y_range_);
    // The window is told only when a position was pulled back: at position 80, a new range of 50
    // gives 50 and a repaint.
    if (x != x_pos_ || y != y_pos_) {
        x_pos_ = x;
        y_pos_ = y;
        update_bars();
        window_->scrolled();
    } else {
        update_bars();
    }
}

void Scroller::scroll_to(long x, long y) {
    x = std::clamp(x, 0L, x_range_);
    y = std::clamp(y, 0L, y_range_);
    if (x == x_pos_ && y == y_pos_)
        return;
    x_pos_ = x;
    y_pos_ = y;
    update_bars();
    window_->scrolled();
}

void Scroller::scroll_by(long dx, long dy) {
    scroll_to(x_pos_ + dx, y_pos_ + dy);
}

void Scroller::set_page_size(int x_page, int y_page) {
    x_page_ = std::max(1, x_page);
    y_page_ = std::max(1, y_page);
    update_bars();
}

void Scroller::recompute_page_size() {
    QWidget* vp = window_->viewport();
    // A viewport 640 pixels wide with a unit of 8 gives 641 / 8 - 1 = 79 units.
    x_page_ = std::max(1, (vp->width() + 1) / x_unit_ - 1);
    y_page_ = std::max(1, (vp->height() + 1) / y_unit_ - 1);
    update_bars();
}

namespace {
// While the scroller sets its bars, their movement is its own and not the user's.
thread_local bool setting_bars = false;
} // namespace

void Scroller::update_bars() {
    // setRange can clamp an old bar value and so call bars_moved before the other bar is set; the
    // flag keeps that half-updated pair out of the positions.
    setting_bars = true;
    QScrollBar* h = window_->horizontalScrollBar();
    QScrollBar* v = window_->verticalScrollBar();
    h->setRange(0, bar_value(x_range_));
    v->setRange(0, bar_value(y_range_));
    h->setSingleStep(1);
    v->setSingleStep(1);
    h->setPageStep(x_page_);
    v->setPageStep(y_page_);
    // Thumb tracking: dragging the thumb scrolls as it moves.
    h->setTracking(true);
    v->setTracking(true);
    h->setValue(bar_value(x_pos_));
    v->setValue(bar_value(y_pos_));
    setting_bars = false;
}

void Scroller::bars_moved(long x, long y) {
    if (setting_bars)
        return;
    x = std::clamp(x, 0L, x_range_);
    y = std::clamp(y, 0L, y_range_);
    if (x == x_pos_ && y == y_pos_)
        return;
    x_pos_ = x;
    y_pos_ = y;
    window_->scrolled();
}

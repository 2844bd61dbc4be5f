/*
 * Hosts painted, scrollable content in the viewport of a Qt scroll area. Keys go to the Scroller
 * and bar movements reach it through scrollContentsBy; a changed position comes back as
 * scrolled(), which schedules a repaint, and paint_now then turns position and unit into the
 * offset that paint() draws with. Resize events pass through viewportEvent, which lets the
 * scroller recompute its pages before on_size sees the new size. The scroller is optional, so the
 * shared paths test for it first.
 */
#include "platform/gui/child_window.h"

#include "platform/cp437.h"
#include "platform/gui/scroller.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

ChildWindow::ChildWindow(QWidget* parent, std::string_view cp437_title)
    : QAbstractScrollArea(parent) {
    setWindowTitle(QString::fromStdString(utf8_from_cp437(cp437_title)));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt does not erase the viewport before a paint event, so paint_now has to cover the whole
    // update area itself; it does this with its fill before calling paint().
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
}

ChildWindow::~ChildWindow() {
    // Commands are shut off first, so nothing that happens during the teardown can run a handler
    // of a half-destroyed window. The scroller goes while the scroll bars, which belong to the
    // base class, still exist.
    commands_.close();
    scroller_.reset();
}

void ChildWindow::set_scroll_bars(bool horizontal, bool vertical) {
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    update_scroll_bars();
}

void ChildWindow::set_border(bool on) {
    if (!on) {
        setFrameShape(QFrame::NoFrame);
        return;
    }
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
}

Scroller* ChildWindow::create_scroller(int x_unit, int y_unit, long x_range, long y_range) {
    scroller_ = std::make_unique<Scroller>(this, x_unit, y_unit, x_range, y_range);
    update_scroll_bars();
    return scroller_.get();
}

void ChildWindow::release_scroller() {
    scroller_.reset();
    update_scroll_bars();
    viewport()->update();
}

void ChildWindow::update_scroll_bars() {
    if (scroller_) {
        scroller_->update_bars();
    } else {
        // An empty range hides a bar whose policy is ScrollBarAsNeeded, so no stale bar stays
        // behind after release_scroller().
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
    }
}

void ChildWindow::scrolled() {
    // The whole client area repaints: some pictures depend on the scroll position itself (a
    // legend that stays in place, bars scaled to the first visible entry), so shifting the old
    // pixels would leave them stale.
    viewport()->update();
}

Rect ChildWindow::client_rect() const {
    return {0, 0, viewport()->width(), viewport()->height()};
}

void ChildWindow::scrollContentsBy(int dx, int dy) {
    (void)dx;
    (void)dy;
    // The deltas are ignored and the absolute bar values handed over, so the scroller's position
    // cannot drift from the bars. The viewport's pixels are not shifted here.
    if (scroller_)
        scroller_->bars_moved(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void ChildWindow::paint_now(QPaintEvent* e) {
    QPainter p(viewport());
    const QRect ur = e->rect();
    p.setClipRegion(e->region());
    const ColorRef bg = resolve_color(background_);
    p.fillRect(ur, QColor(get_r_value(bg), get_g_value(bg), get_b_value(bg)));
    DeviceContext dc(p, *viewport());
    int ox = 0, oy = 0;
    if (scroller_) {
        long sx = scroller_->x_pos() * scroller_->x_unit();
        long sy = scroller_->y_pos() * scroller_->y_unit();
        // The product is formed in long and then limited to half the int range, which leaves room
        // for adding the update rectangle's coordinates below without overflow.
        ox = static_cast<int>(std::clamp<long>(sx, INT_MIN / 2, INT_MAX / 2));
        oy = static_cast<int>(std::clamp<long>(sy, INT_MIN / 2, INT_MAX / 2));
        dc.set_viewport_org(-ox, -oy);
    }
    // QRect::right() and bottom() name the last pixel inside, hence the + 1 for an exclusive edge.
    // A 100 × 50 update at (0, 0) with ox = 0 and oy = 32 becomes {0, 32, 100, 82}.
    Rect update{ur.left() + ox, ur.top() + oy, ur.right() + 1 + ox, ur.bottom() + 1 + oy};
    paint(dc, update);
}

bool ChildWindow::viewportEvent(QEvent* e) {
    switch (e->type()) {
    case QEvent::Paint:
        paint_now(static_cast<QPaintEvent*>(e));
        return true;
    case QEvent::Resize: {
        bool r = QAbstractScrollArea::viewportEvent(e);
        // A resize that arrives while on_size is running only leaves a mark; calling on_size from
        // here would nest it inside itself.
        if (in_size_) {
            // A size handler changed the ranges and a scroll bar came or went: once it
            // returns, the new client size is handled again.
            size_again_ = true;
            return r;
        }
        in_size_ = true;
        // Repeats while a pass caused another resize, at most four times, so a scroll bar that
        // appears at one size and vanishes at the other cannot keep the loop going forever.
        for (int pass = 0; pass < 4; ++pass) {
            size_again_ = false;
            if (scroller_)
                scroller_->recompute_page_size();
            on_size(viewport()->width(), viewport()->height());
            if (!size_again_)
                break;
        }
        in_size_ = false;
        return r;
    }
    default:
        return QAbstractScrollArea::viewportEvent(e);
    }
}

void ChildWindow::keyPressEvent(QKeyEvent* e) {
    if (!scroller_) {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    Scroller& s = *scroller_;
    switch (e->key()) {
    case Qt::Key_Up:
        s.scroll_by(0, -1);
        break;
    case Qt::Key_Down:
        s.scroll_by(0, 1);
        break;
    case Qt::Key_Left:
        s.scroll_by(-1, 0);
        break;
    case Qt::Key_Right:
        s.scroll_by(1, 0);
        break;
    case Qt::Key_PageUp:
        s.scroll_by(0, -s.y_page());
        break;
    case Qt::Key_PageDown:
        s.scroll_by(0, s.y_page());
        break;
    case Qt::Key_Home:
        s.scroll_to(0, 0);
        break;
    case Qt::Key_End:
        s.scroll_to(0, s.y_range());
        break;
    default:
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    e->accept();
}

Rect window_rect(const QWidget* w) {
    const QRect g = w->geometry();
    // The right and bottom edges are exclusive: left 10 and width 100 give 110, where
    // QRect::right() would give 109.
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void resize_to_client(QWidget* outer, QWidget* client, int w, int h) {
    // Let pending layouts settle so that the difference between the outer and the client size
    // is the real one.
    for (int pass = 0; pass < 3; ++pass) {
        if (outer->layout())
            outer->layout()->activate();
        // The frame's share is measured, not assumed. With an outer size of 320 × 240 around a
        // client of 300 × 200 it is 20 × 40, so a client of 400 × 300 needs an outer size of 420 ×
        // 340. Resizing can change that share, so it is measured again on the next pass.
        QSize diff = outer->size() - client->size();
        QSize want(std::max(0, w) + diff.width(), std::max(0, h) + diff.height());
        if (outer->size() == want && client->size() == QSize(w, h))
            break;
        outer->resize(want);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (outer->layout())
            outer->layout()->activate();
    }
}

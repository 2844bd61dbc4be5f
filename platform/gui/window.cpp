/*
 * Puts a tree of windows with command handlers on top of Qt widgets: scrolling views, MDI children
 * in their sub-windows, the MDI area and the main frame. Children are created before their
 * parent's setup_window runs, so that it can use them. Qt's paint and resize events enter a view
 * through viewportEvent and leave as paint and on_size calls, with the scroller's position applied
 * on the way. Menu choices reach the frame as send_command calls. Destroying a view first drops
 * its handlers and marks it as going, and Qt deletes the widget later, so code that walks the
 * children must leave such views out.
 */
#include "platform/gui/window.h"

#include "platform/cp437.h"
#include "platform/gui/application.h"
#include "platform/gui/pump_state.h"
#include "platform/gui/scroller.h"
#include "platform/run_time.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <climits>

namespace {

QString qstr(std::string_view cp437) {
    return QString::fromStdString(utf8_from_cp437(cp437));
}

QColor qcolor(ColorRef c) {
    c = resolve_color(c);
    return QColor(get_r_value(c), get_g_value(c), get_b_value(c));
}

bool is_default(int v) {
    return v == CW_USEDEFAULT;
}

// Icon resource n, ":/icons/<n>.png", loaded once: every window of a class shares one icon
// rather than each keeping its own copies of the scaled pictures.
QIcon icon_resource(int n) {
    static std::map<int, QIcon> icons;
    auto it = icons.find(n);
    if (it == icons.end())
        it = icons.emplace(n, QIcon(QStringLiteral(":/icons/%1.png").arg(n))).first;
    return it->second;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Window

Window::Window(Window* parent) : parent_(parent) {
    // The parent only lists the child, as a plain pointer that ~Window takes out again. Listing
    // does not create the child; create_children does that later.
    if (parent_)
        parent_->children_.push_back(this);
}

// Cuts the links in both directions. The children are not deleted here, but their parent pointer
// is cleared so that a child destroyed later does not reach into a parent that is gone.
Window::~Window() {
    destroying_ = true;
    commands_.clear();
    notifications_.clear();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    for (Window* child : children_)
        child->parent_ = nullptr;
    if (Application* app = Application::instance(); app && app->main_window() == this)
        app->forget_main_window();
}

// Looks at direct children only; when two share an id, the one added first is returned.
Window* Window::child_with_id(int id) const {
    for (Window* child : children_)
        if (child->control_id() == id)
            return child;
    return nullptr;
}

void Window::get_window_class(WindowClass& wc) const {
    (void)wc;
}

// A second call does nothing and returns true, while a nonzero status makes creation fail. The
// created mark is set before setup_window, so code called from there already sees a created
// window.
bool Window::create() {
    if (status_ != 0)
        return false;
    if (created_)
        return true;
    widget()->setObjectName(QString::fromStdString(class_name()));
    create_children();
    created_ = true;
    setup_window();
    return true;
}

// The results are ignored, so one child that fails does not keep its siblings from being created.
// Windows added during the walk are not created by it.
void Window::create_children() {
    // A child's create() may add windows; walk a copy.
    std::vector<Window*> kids = children_;
    for (Window* child : kids)
        if (!child->created_ &&
            std::find(children_.begin(), children_.end(), child) != children_.end())
            child->create();
}

// A top-level window leaves the decision to its Qt close event. An embedded one is asked through
// can_close here and then destroyed. False means that the window stays open.
bool Window::close_window() {
    QWidget* w = widget();
    if (w->isWindow())
        return w->close();
    if (!can_close())
        return false;
    destroy();
    return true;
}

// Does not ask can_close. Deletion waits for the event loop, so a handler of this same window may
// call this and still return into a live object.
void Window::destroy() {
    begin_destruction();
    QWidget* w = widget();
    w->hide();
    w->deleteLater();
}

// The mark is never taken back: from here on handlers are neither added nor run. Derived
// destructors call this first, because handlers may refer to derived parts that are gone by the
// time ~Window runs.
void Window::begin_destruction() {
    destroying_ = true;
    commands_.clear();
    notifications_.clear();
}

void Window::on_command(int id, std::function<void()> handler) {
    if (!destroying_)
        commands_[id] = std::move(handler);
}

void Window::on_notification(int id, std::function<void(int)> handler) {
    if (!destroying_)
        notifications_[id] = std::move(handler);
}

// A notification handler takes every code and hides a command handler with the same id. With only
// a command handler, code 0 runs it and any other code returns false.
bool Window::send_command(int id, int notify_code) {
    if (destroying_)
        return false;
    if (auto n = notifications_.find(id); n != notifications_.end()) {
        auto handler = n->second; // the handler may replace itself
        handler(notify_code);
        return true;
    }
    if (notify_code == 0) {
        if (auto c = commands_.find(id); c != commands_.end()) {
            auto handler = c->second;
            handler();
            return true;
        }
    }
    return false;
}

void Window::set_title(std::string_view cp437_title) {
    attr_.title = std::string(cp437_title);
    widget()->setWindowTitle(qstr(attr_.title));
}

Rect Window::client_rect() const {
    QWidget* c = const_cast<Window*>(this)->client_widget();
    return {0, 0, c->width(), c->height()};
}

Rect Window::window_rect() const {
    QRect g = widget()->geometry();
    // The outer rectangle of an MDI child is that of its sub-window, because the view itself lies
    // inside the sub-window's frame.
    if (auto* mdi = dynamic_cast<const MdiChild*>(this); mdi && mdi->sub_window())
        g = mdi->sub_window()->geometry();
    // Right and bottom are exclusive: left 10 and width 100 give 110, where QRect::right() would
    // give 109.
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void Window::move_window(int x, int y, int w, int h, bool repaint) {
    QWidget* target = widget();
    if (auto* mdi = dynamic_cast<MdiChild*>(this); mdi && mdi->sub_window())
        target = mdi->sub_window();
    target->setGeometry(x, y, std::max(0, w), std::max(0, h));
    if (repaint)
        target->update();
}

void Window::resize_client(int w, int h) {
    QWidget* outer = widget();
    if (auto* mdi = dynamic_cast<MdiChild*>(this); mdi && mdi->sub_window())
        outer = mdi->sub_window();
    QWidget* client = client_widget();
    // Let pending layouts settle so that the difference between the outer and the client size
    // is the real one.
    for (int pass = 0; pass < 3; ++pass) {
        if (outer->layout())
            outer->layout()->activate();
        // The frame's share is measured and added to the wanted client size: outer 640 and client
        // 620 differ by 20, so a client width of 300 needs an outer width of 320. Resizing can
        // make a scroll bar come or go and change that difference, hence the further passes.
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

void Window::show(bool visible) {
    QWidget* target = widget();
    if (auto* mdi = dynamic_cast<MdiChild*>(this); mdi && mdi->sub_window()) {
        // The view and its sub-window each have a visibility flag of their own, and both must
        // change together.
        mdi->setVisible(visible);
        target = mdi->sub_window();
    }
    target->setVisible(visible);
}

void Window::enable(bool enabled) {
    widget()->setEnabled(enabled);
}

bool Window::is_enabled() const {
    return widget()->isEnabled();
}

void Window::invalidate() {
    client_widget()->update();
}

void Window::invalidate_rect(const Rect& r) {
    client_widget()->update(QRect(r.left, r.top, r.width(), r.height()));
}

void Window::update_window() {
    // Paints what is marked now rather than at the next return to the event loop.
    QCoreApplication::sendPostedEvents(widget()->window(), QEvent::UpdateRequest);
    QCoreApplication::sendPostedEvents(widget()->window(), QEvent::UpdateLater);
}

void Window::set_redraw(bool on) {
    widget()->setUpdatesEnabled(on);
}

void Window::redraw_now(const Rect& r) {
    // Paints before returning, whereas update() only marks the area for a later paint event.
    client_widget()->repaint(QRect(r.left, r.top, r.width(), r.height()));
}

std::unique_ptr<DeviceContext> Window::get_dc() {
    return DeviceContext::info_for(client_widget());
}

// ---------------------------------------------------------------------------------------------
// ChildWindow

ChildWindow::ChildWindow(Window* parent, std::string_view cp437_title)
    : ChildWindow(parent, cp437_title, true) {}

// MdiChild passes false for in_parent_client: its widget starts without a Qt parent and gets one
// when MdiChild::create adds it to the MDI area.
ChildWindow::ChildWindow(Window* parent, std::string_view cp437_title, bool in_parent_client)
    : QAbstractScrollArea(in_parent_client && parent ? parent->client_widget() : nullptr),
      Window(parent) {
    attributes().title = std::string(cp437_title);
    attributes().style = WS_CHILD | WS_VISIBLE;
    setWindowTitle(qstr(cp437_title));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt no longer clears the viewport before painting. paint_now fills it when the window class
    // asks for that; otherwise paint must cover the whole update area, or old pixels stay.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    // Not shown until created.
    hide();
}

ChildWindow::~ChildWindow() {
    begin_destruction();
    // The scroller holds a pointer to this window, so it goes while the window is still whole.
    scroller_.reset();
}

QWidget* ChildWindow::client_widget() {
    return viewport();
}

void ChildWindow::apply_attributes() {
    setObjectName(QString::fromStdString(class_name()));
    // Starts from the defaults, so that fields an override leaves alone do not keep values from an
    // earlier call.
    class_ = WindowClass{};
    get_window_class(class_);
    if (attributes().style & WS_BORDER) {
        setFrameShape(QFrame::Box);
        setFrameShadow(QFrame::Plain);
        setLineWidth(1);
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        setPalette(pal);
    } else {
        setFrameShape(QFrame::NoFrame);
    }
    setWindowTitle(qstr(attributes().title));
    apply_scroll_bars();
}

bool ChildWindow::create() {
    if (status() != 0)
        return false;
    if (is_created())
        return true;
    apply_attributes();
    const WindowAttributes& a = attributes();
    QRect g = geometry();
    // Attributes left at CW_USEDEFAULT keep the widget's present value. moveLeft and moveTop keep
    // the size, where setLeft would shift one edge and change the width.
    if (!is_default(a.x))
        g.moveLeft(a.x);
    if (!is_default(a.y))
        g.moveTop(a.y);
    if (!is_default(a.w))
        g.setWidth(std::max(0, a.w));
    if (!is_default(a.h))
        g.setHeight(std::max(0, a.h));
    setGeometry(g);
    create_children();
    mark_created();
    // The client area gets its size now, so that setup_window can read it.
    QResizeEvent re(size(), size());
    // Qt holds a resize event back until a widget is shown. Sending one by hand makes the scroll
    // area lay out its viewport even when the window stays hidden.
    QAbstractScrollArea::event(&re);
    if (a.style & WS_VISIBLE)
        QAbstractScrollArea::show();
    setup_window();
    return true;
}

// The window owns the result. A second call deletes the earlier scroller, so callers must not keep
// the old pointer across it or across release_scroller.
Scroller* ChildWindow::create_scroller(int x_unit, int y_unit, long x_range, long y_range) {
    scroller_ = std::make_unique<Scroller>(this, x_unit, y_unit, x_range, y_range);
    apply_scroll_bars();
    return scroller_.get();
}

void ChildWindow::release_scroller() {
    scroller_.reset();
    apply_scroll_bars();
    viewport()->update();
}

// A bar shows only when the style allows it and its range is above 0. Without the style bit the
// scroller still works, by keys and by calls. Without a scroller the empty ranges keep both bars
// hidden.
void ChildWindow::apply_scroll_bars() {
    std::uint32_t style = attributes().style;
    setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                      : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                    : Qt::ScrollBarAlwaysOff);
    if (scroller_) {
        scroller_->update_bars();
    } else {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
    }
}

void ChildWindow::scrolled_by(long dx, long dy) {
    (void)dx;
    (void)dy;
    // The whole client area repaints: some pictures depend on the scroll position itself (a
    // legend that stays in place, bars scaled to the first visible entry), so shifting the old
    // pixels would leave them stale.
    viewport()->update();
}

// Reads both absolute bar values instead of adding up the deltas, so the scroller cannot drift
// away from its bars. The calls that Scroller::update_bars causes also pass through here, and
// bars_moved drops them.
void ChildWindow::scrollContentsBy(int dx, int dy) {
    (void)dx;
    (void)dy;
    if (scroller_)
        scroller_->bars_moved(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// Must run inside the viewport's paint event, as it does from viewportEvent, because Qt lets a
// QPainter open on a widget only there.
void ChildWindow::paint_now(QPaintEvent* e) {
    QPainter p(viewport());
    const QRect ur = e->rect();
    p.setClipRegion(e->region());
    if (class_.erase_background)
        p.fillRect(ur, qcolor(class_.background));
    DeviceContext dc(p, *viewport());
    int ox = 0, oy = 0;
    if (scroller_) {
        long sx = scroller_->x_pos() * scroller_->x_unit();
        long sy = scroller_->y_pos() * scroller_->y_unit();
        // Half the int range leaves room to add the widget coordinates below without overflow.
        ox = static_cast<int>(std::clamp<long>(sx, INT_MIN / 2, INT_MAX / 2));
        oy = static_cast<int>(std::clamp<long>(sy, INT_MIN / 2, INT_MAX / 2));
        dc.set_viewport_org(-ox, -oy);
    }
    // Moves the update area into picture coordinates and makes its far edges exclusive. At
    // position 10 with a unit of 16, pixel rows 0 to 99 become 160 to 260.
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
        if (in_size_) {
            // A size handler changed the ranges and a scroll bar came or went: once it
            // returns, the new client size is handled again.
            size_again_ = true;
            return r;
        }
        in_size_ = true;
        // If on_size sets a range that brings up a vertical bar, the viewport shrinks, say from
        // 640 to 624, and the nested resize event sets size_again_; the next pass then reports
        // 624. The limit of four passes ends the case where a bar keeps coming and going.
        for (int pass = 0; pass < 4; ++pass) {
            size_again_ = false;
            // Comes before on_size, so that the handler reads page sizes that match the new client
            // area.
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

// The scroller clamps each move, so a key pressed at the end of the range changes nothing but is
// still accepted. Home and End both return the horizontal position to 0 as well.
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

// ---------------------------------------------------------------------------------------------
// MdiChild

MdiChild::MdiChild(Window* parent, std::string_view cp437_title)
    : ChildWindow(parent, cp437_title, false) {
    attributes().style = WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                         WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
}

MdiChild::~MdiChild() {
    begin_destruction();
    // Deleted by itself rather than with its sub-window: take the empty frame away too.
    if (sub_ && !sub_going_)
        sub_->deleteLater();
}

// Closing the sub-window deletes it through a DeferredDelete event, which takes this view along.
// Noting that in advance keeps ~MdiChild from scheduling the same sub-window for deletion again.
bool MdiChild::eventFilter(QObject* watched, QEvent* e) {
    if (watched == sub_ && e->type() == QEvent::DeferredDelete)
        sub_going_ = true;
    return ChildWindow::eventFilter(watched, e);
}

MdiFrame* MdiChild::frame() const {
    return dynamic_cast<MdiFrame*>(parent_window());
}

// Fails without an MdiFrame as parent, because the view needs that frame's MDI area to live in.
bool MdiChild::create() {
    MdiFrame* f = frame();
    if (status() != 0 || !f || !f->mdi_client())
        return false;
    if (is_created())
        return true;
    apply_attributes();
    MdiClient* area = f->mdi_client();
    // Makes the sub-window the Qt parent of this view, so deleting the sub-window also deletes the
    // view.
    sub_ = area->addSubWindow(this);
    sub_->setAttribute(Qt::WA_DeleteOnClose);
    sub_->installEventFilter(this);
    sub_->setObjectName(objectName() + QStringLiteral("-frame"));
    if (window_class().icon)
        sub_->setWindowIcon(icon_resource(window_class().icon));
    const WindowAttributes& a = attributes();
    // The default is three fifths of the area with a lower limit: a width of 1000 gives 600, while
    // 300 would give 180 and is raised to 200.
    int w = is_default(a.w) ? std::max(200, area->width() * 3 / 5) : a.w;
    int h = is_default(a.h) ? std::max(150, area->height() * 3 / 5) : a.h;
    sub_->resize(std::max(0, w), std::max(0, h));
    // The position applies only when both coordinates are given; otherwise the MDI area places the
    // sub-window.
    if (!is_default(a.x) && !is_default(a.y))
        sub_->move(a.x, a.y);
    create_children();
    mark_created();
    QAbstractScrollArea::show();
    sub_->show();
    area->setActiveSubWindow(sub_);
    if (sub_->layout())
        sub_->layout()->activate();
    QResizeEvent re(size(), size());
    QAbstractScrollArea::event(&re);
    setup_window();
    // Runs after setup_window, which may have changed the title that the list shows.
    f->fill_window_list();
    return true;
}

// Goes through the sub-window, whose close event closes the view inside it, so that closeEvent
// below asks can_close. Once accepted, WA_DeleteOnClose removes both.
bool MdiChild::close_window() {
    if (sub_)
        return sub_->close();
    return ChildWindow::close_window();
}

void MdiChild::destroy() {
    begin_destruction();
    if (sub_) {
        sub_going_ = true;
        sub_->hide();
        sub_->deleteLater();
    } else {
        hide();
        deleteLater();
    }
}

void MdiChild::closeEvent(QCloseEvent* e) {
    // A view already being destroyed is not asked again, so it cannot hold up the closing of its
    // sub-window.
    if (being_destroyed() || can_close())
        e->accept();
    else
        e->ignore();
}

// ---------------------------------------------------------------------------------------------
// MdiClient

MdiClient::MdiClient(MdiFrame* frame) : QMdiArea(frame->client_widget()), Window(frame) {
    setObjectName(QStringLiteral("MDIClient"));
    setBackground(QBrush(qcolor(get_sys_color(COLOR_APPWORKSPACE))));
    setActivationOrder(QMdiArea::ActivationHistoryOrder);
}

MdiClient::~MdiClient() {
    begin_destruction();
}

// Applies no position or size, because the frame sets the area's geometry in on_size.
bool MdiClient::create() {
    if (is_created())
        return true;
    mark_created();
    QMdiArea::show();
    return true;
}

// ---------------------------------------------------------------------------------------------
// MdiFrame

MdiFrame::MdiFrame(std::string_view cp437_title, const MenuDescription& menu, int window_list_popup)
    : QMainWindow(nullptr), Window(nullptr), window_list_popup_(window_list_popup) {
    attributes().title = std::string(cp437_title);
    attributes().style = WS_OVERLAPPEDWINDOW;
    setWindowTitle(qstr(cp437_title));
    // The MDI area lies inside this central widget instead of being the central widget itself, so
    // that on_size sets its rectangle. It is made first because the MdiClient constructor asks the
    // frame for its client widget.
    client_area_ = new QWidget(this);
    client_area_->setObjectName(QStringLiteral("ClientArea"));
    client_area_->setAutoFillBackground(true);
    setCentralWidget(client_area_);
    client_area_->installEventFilter(this);
    mdi_client_ = new MdiClient(this);
    build_menu(menu);
    connect(mdi_client_, &QMdiArea::subWindowActivated, this, [this] { fill_window_list(); });
    on_command(CM_CASCADECHILDREN, [this] { cascade_children(); });
    on_command(CM_TILECHILDREN, [this] { tile_children(); });
    on_command(CM_ARRANGEICONS, [this] { arrange_icons(); });
    on_command(CM_CLOSECHILDREN, [this] { close_children(); });
}

MdiFrame::~MdiFrame() {
    // From here on the frame takes no commands; the views' destructors still run against a
    // whole MdiFrame and may send them.
    begin_destruction();
    if (mdi_client_) {
        const auto subs = mdi_client_->subWindowList();
        for (QMdiSubWindow* sub : subs) {
            // A direct delete sends no DeferredDelete event, so the event filter would not set
            // this mark. Without it ~MdiChild would call deleteLater on a sub-window that is
            // already being deleted.
            if (auto* child = dynamic_cast<MdiChild*>(sub->widget()))
                child->sub_going_ = true;
            delete sub;
        }
    }
}

bool MdiFrame::create() {
    if (status() != 0)
        return false;
    if (is_created())
        return true;
    setObjectName(QString::fromStdString(class_name()));
    WindowClass wc;
    get_window_class(wc);
    if (wc.icon)
        setWindowIcon(icon_resource(wc.icon));
    QPalette pal = client_area_->palette();
    pal.setColor(QPalette::Window, qcolor(wc.background));
    client_area_->setPalette(pal);
    setWindowTitle(qstr(attributes().title));
    const WindowAttributes& a = attributes();
    // The attributes give the outer size, caption and frame included, as the system counts
    // it; the window system adds its own decoration around the Qt window.
    int frame = get_system_metrics(SM_CXFRAME);
    // With a frame metric of 4, an outer width of 800 gives a Qt width of 792. The lower limits
    // keep small attributes from giving a tiny or negative size.
    int w = is_default(a.w) ? 640 : std::max(100, a.w - 2 * frame);
    int h =
        is_default(a.h) ? 480 : std::max(80, a.h - get_system_metrics(SM_CYCAPTION) - 2 * frame);
    resize(w, h);
    if (!is_default(a.x) && !is_default(a.y))
        move(a.x, a.y);
    create_children();
    mark_created();
    QMainWindow::show();
    if (layout())
        layout()->activate();
    // Gives the MDI area its size before setup_window, which may open children whose default sizes
    // are computed from it.
    on_size(client_area_->width(), client_area_->height());
    setup_window();
    return true;
}

bool MdiFrame::can_close() {
    for (MdiChild* c : mdi_children())
        if (!c->can_close())
            return false;
    return true;
}

MdiChild* MdiFrame::active_child() const {
    // The current sub-window remains known while another application has the focus, when
    // activeSubWindow() returns null.
    QMdiSubWindow* sub = mdi_client_ ? mdi_client_->currentSubWindow() : nullptr;
    if (!sub)
        sub = mdi_client_ ? mdi_client_->activeSubWindow() : nullptr;
    auto* child = sub ? dynamic_cast<MdiChild*>(sub->widget()) : nullptr;
    if (child && !child->being_destroyed())
        return child;
    // The current one is going; any other open child takes its place.
    for (MdiChild* c : mdi_children())
        if (c != child)
            return c;
    return nullptr;
}

// Views waiting for their deferred deletion are still in Qt's list and are left out here, so that
// callers do not ask, show or destroy them again. Creation order keeps the numbers in the window
// list steady when the active child changes.
std::vector<MdiChild*> MdiFrame::mdi_children() const {
    std::vector<MdiChild*> out;
    if (!mdi_client_)
        return out;
    for (QMdiSubWindow* sub : mdi_client_->subWindowList(QMdiArea::CreationOrder))
        if (auto* c = dynamic_cast<MdiChild*>(sub->widget()); c && !c->being_destroyed())
            out.push_back(c);
    return out;
}

void MdiFrame::build_menu(const MenuDescription& menu) {
    QMenuBar* bar = menuBar();
    for (const MenuPopupDescription& popup : menu) {
        QMenu* m = bar->addMenu(qstr(popup.text));
        for (const MenuItemDescription& item : popup.items) {
            QAction* a = m->addAction(qstr(item.text));
            // enable_menu_item and menu_item_enabled find the item again by this stored command.
            a->setData(item.command);
            a->setEnabled(!item.greyed);
            int command = item.command;
            connect(a, &QAction::triggered, this, [this, command] { send_command(command); });
        }
    }
    const auto popups = bar->actions();
    // The popup is given by its position in the menu bar; a negative or too large index means that
    // there is no window list.
    if (window_list_popup_ >= 0 && window_list_popup_ < popups.size())
        if (QMenu* m = popups[window_list_popup_]->menu())
            connect(m, &QMenu::aboutToShow, this, [this] { fill_window_list(); });
}

void MdiFrame::fill_window_list() {
    const auto popups = menuBar()->actions();
    if (window_list_popup_ < 0 || window_list_popup_ >= popups.size())
        return;
    QMenu* m = popups[window_list_popup_]->menu();
    if (!m)
        return;
    // The list is rebuilt from nothing each time, and only the actions added by the last call are
    // removed, so the popup's fixed items stay.
    for (QAction* a : window_list_actions_) {
        m->removeAction(a);
        delete a;
    }
    window_list_actions_.clear();
    std::vector<MdiChild*> kids = mdi_children();
    if (kids.empty())
        return;
    window_list_actions_.push_back(m->addSeparator());
    MdiChild* active = active_child();
    int n = 1;
    for (MdiChild* c : kids) {
        // The first nine entries get their digit as a keyboard mnemonic; from the tenth on the
        // number is plain text.
        QString label = n <= 9 ? QStringLiteral("&%1 %2").arg(n).arg(qstr(c->title()))
                               : QStringLiteral("%1 %2").arg(n).arg(qstr(c->title()));
        QAction* a = m->addAction(label);
        a->setCheckable(true);
        a->setChecked(c == active);
        QMdiSubWindow* sub = c->sub_window();
        // The sub-window may be gone by the time the item is chosen. The captured pointer is
        // therefore only compared with those of the living children and used once one matches.
        connect(a, &QAction::triggered, this, [this, sub] {
            for (MdiChild* k : mdi_children())
                if (k->sub_window() == sub)
                    mdi_client_->setActiveSubWindow(sub);
        });
        window_list_actions_.push_back(a);
        ++n;
    }
}

namespace {
// Goes depth first and also hands over the actions that open submenus, so callbacks that want only
// commands must test menu() themselves.
void for_each_action(QWidget* menu, const std::function<void(QAction*)>& f) {
    for (QAction* a : menu->actions()) {
        f(a);
        if (a->menu())
            for_each_action(a->menu(), f);
    }
}
} // namespace

// Changes every item that carries the command, not just the first one found.
void MdiFrame::enable_menu_item(int command, bool enabled) {
    for_each_action(menuBar(), [&](QAction* a) {
        if (!a->menu() && !a->isSeparator() && a->data().isValid() &&
            a->data().toInt() == command &&
            std::find(window_list_actions_.begin(), window_list_actions_.end(), a) ==
                window_list_actions_.end())
            a->setEnabled(enabled);
    });
}

// The first item in menu order decides, and a command that is in no menu counts as disabled.
bool MdiFrame::menu_item_enabled(int command) const {
    bool found = false, enabled = false;
    for_each_action(menuBar(), [&](QAction* a) {
        if (!found && !a->menu() && a->data().isValid() && a->data().toInt() == command) {
            found = true;
            enabled = a->isEnabled();
        }
    });
    return enabled;
}

QMenuBar* MdiFrame::menu() const {
    return menuBar();
}

void MdiFrame::cascade_children() {
    mdi_client_->cascadeSubWindows();
}

void MdiFrame::tile_children() {
    mdi_client_->tileSubWindows();
}

void MdiFrame::arrange_icons() {
    // The minimised children line up along the bottom of the MDI client, left to right.
    int x = 0;
    int bottom = mdi_client_->viewport()->height();
    for (QMdiSubWindow* sub : mdi_client_->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized())
            continue;
        QSize s = sub->size();
        // In an area 500 wide with icons of 160, three fit at 0, 160 and 320; the fourth would end
        // at 640 and starts a new row above. Testing x > 0 lets an icon wider than the area stay
        // in its row instead of leaving an empty one.
        if (x > 0 && x + s.width() > mdi_client_->viewport()->width()) {
            x = 0;
            bottom -= s.height();
        }
        sub->move(x, bottom - s.height());
        x += s.width();
    }
}

// Asks all children before destroying the first, so that one refusal leaves every view open.
bool MdiFrame::close_children() {
    std::vector<MdiChild*> kids = mdi_children();
    for (MdiChild* c : kids)
        if (!c->can_close())
            return false;
    for (MdiChild* c : kids)
        c->destroy();
    return true;
}

void MdiFrame::on_size(int w, int h) {
    if (mdi_client_)
        mdi_client_->setGeometry(0, 0, std::max(0, w), std::max(0, h));
}

void MdiFrame::closeEvent(QCloseEvent* e) {
    if (gui_pump_active()) {
        // Closing the main window while a scan dispatches messages ends the program here.
        end_program(0);
    }
    if (!can_close()) {
        e->ignore();
        return;
    }
    e->accept();
    // Quits explicitly, because another top-level window, such as the text output window, could
    // otherwise keep the event loop running.
    QCoreApplication::quit();
}

bool MdiFrame::eventFilter(QObject* watched, QEvent* e) {
    // Watches the central widget rather than the frame, since its size is what remains after the
    // menu bar. The event is passed on, so Qt still handles it.
    if (watched == client_area_ && e->type() == QEvent::Resize && !being_destroyed())
        on_size(client_area_->width(), client_area_->height());
    return QMainWindow::eventFilter(watched, e);
}

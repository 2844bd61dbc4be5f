/*
 * Runs the main window: a menu bar whose items send command numbers, and a client area that holds
 * the MDI client with its views. Menu choices go to the frame's command table, which also carries
 * the handlers for cascading, tiling, arranging and closing the views. add_child puts a view into
 * a sub-window and sizes, places and shows it before its setup_window runs. A view whose command
 * table is closed counts as gone although its object may still exist, and the window list, the
 * active view and the close questions all go by that rule. The window list in the menu is rebuilt
 * from the open views when one is activated or added and when its popup opens.
 */
#include "platform/gui/mdi_frame.h"

#include "platform/cp437.h"
#include "platform/gui/application.h"
#include "platform/gui/child_window.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/pump_state.h"
#include "platform/gui/translated_text.h"
#include "platform/gui/window_styles.h"
#include "platform/run_time.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>
#include <functional>

namespace {

QString qstr(std::string_view cp437) {
    return QString::fromStdString(utf8_from_cp437(cp437));
}

QColor qcolor(ColorRef c) {
    c = resolve_color(c);
    return QColor(get_r_value(c), get_g_value(c), get_b_value(c));
}

// Visits a popup's own action before the items inside it, so callers that want plain items have to
// pass over actions that have a menu.
void for_each_action(QWidget* menu, const std::function<void(QAction*)>& f) {
    for (QAction* a : menu->actions()) {
        f(a);
        if (a->menu())
            for_each_action(a->menu(), f);
    }
}

} // namespace

MdiFrame::MdiFrame(std::string_view cp437_title, const MenuDescription& menu, int window_list_popup)
    : QMainWindow(nullptr), window_list_popup_(window_list_popup) {
    setWindowTitle(qstr(cp437_title));
    client_area_ = new QWidget(this);
    client_area_->setObjectName(QStringLiteral("ClientArea"));
    client_area_->setAutoFillBackground(true);
    setCentralWidget(client_area_);
    client_area_->installEventFilter(this);
    set_background(rgb(255, 255, 255));
    mdi_client_ = new QMdiArea(client_area_);
    mdi_client_->setObjectName(QStringLiteral("MDIClient"));
    mdi_client_->setBackground(QBrush(qcolor(get_sys_color(COLOR_APPWORKSPACE))));
    // The next and previous keys step through the views in this order, by latest use rather than
    // by creation.
    mdi_client_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    // A view that lies partly outside the visible part can be scrolled to.
    mdi_client_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_client_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    build_menu(menu);
    add_window_keys();
    connect(mdi_client_, &QMdiArea::subWindowActivated, this, [this] { fill_window_list(); });
    commands_.on_command(CM_CASCADECHILDREN, [this] { mdi_client_->cascadeSubWindows(); });
    commands_.on_command(CM_TILECHILDREN, [this] { mdi_client_->tileSubWindows(); });
    commands_.on_command(CM_ARRANGEICONS, [this] { arrange_icons(); });
    commands_.on_command(CM_CLOSECHILDREN, [this] { close_children(); });
}

MdiFrame::~MdiFrame() {
    // From here on the frame takes no commands; the views' destructors still run against a
    // whole MdiFrame and may send them.
    commands_.close();
    if (Application* app = Application::instance(); app && app->main_window() == this)
        app->forget_main_window();
    const auto subs = mdi_client_->subWindowList();
    for (QMdiSubWindow* sub : subs) {
        // Tells the view that its sub-window is already being deleted; without this the view's
        // destructor would ask for that deletion a second time.
        if (auto* child = dynamic_cast<MdiChild*>(sub->widget()))
            child->sub_going_ = true;
        delete sub;
    }
}

// Only stores the wanted outer position and size; show_frame applies them, so a call after that
// does not move the window.
void MdiFrame::set_frame_geometry(int x, int y, int w, int h) {
    x_ = x;
    y_ = y;
    w_ = w;
    h_ = h;
    placed_ = true;
}

void MdiFrame::set_icon(int n) {
    icon_ = n;
    setWindowIcon(icon_resource(n));
}

void MdiFrame::set_background(ColorRef colour) {
    QPalette pal = client_area_->palette();
    pal.setColor(QPalette::Window, qcolor(colour));
    client_area_->setPalette(pal);
}

bool MdiFrame::show_frame() {
    if (status_ != 0)
        return false;
    if (placed_) {
        // The stored size includes caption and frame, while resize takes the size without them.
        // With a frame of 4 and a caption of 20, 640 × 480 becomes 632 × 452.
        int frame = get_system_metrics(SM_CXFRAME);
        resize(std::max(100, w_ - 2 * frame),
               std::max(80, h_ - get_system_metrics(SM_CYCAPTION) - 2 * frame));
        move(x_, y_);
    } else {
        resize(640, 480);
    }
    show();
    // The layout is settled at once, so that the client area has its real size when on_size is
    // given it.
    if (layout())
        layout()->activate();
    on_size(client_area_->width(), client_area_->height());
    return true;
}

// Asks the views in turn and stops at the first refusal. Nothing is closed here, so a refusal
// leaves the views as they were.
bool MdiFrame::can_close() {
    for (MdiChild* c : mdi_children())
        if (!c->can_close())
            return false;
    return true;
}

Rect MdiFrame::client_rect() const {
    return {0, 0, client_area_->width(), client_area_->height()};
}

void MdiFrame::resize_client(int w, int h) {
    resize_to_client(this, client_area_, w, h);
}

bool MdiFrame::add_child(MdiChild* view) {
    // A view made for another frame is refused, since it would go on pointing to that one.
    if (view == nullptr || view->frame() != this)
        return false;
    QMdiSubWindow* sub = mdi_client_->addSubWindow(view);
    // Has to be set before the event filter is installed, because the view's filter compares the
    // watched object with it to notice the sub-window's deletion.
    view->sub_ = sub;
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->installEventFilter(view);
    sub->setObjectName(view->objectName() + QStringLiteral("-frame"));
    // The frame's own close keys (add_window_keys) close the view wherever the focus is; the
    // sub-window's, which answer only while the focus is inside it, would make them ambiguous.
    // Its menu still shows the key.
    if (QMenu* system = sub->systemMenu()) {
        for (QAction* a : system->actions()) {
            if (!a->shortcuts().isEmpty() &&
                a->shortcuts() == QKeySequence::keyBindings(QKeySequence::Close)) {
                a->setShortcuts({});
                a->setText(a->text() + QLatin1Char('\t') +
                           QKeySequence(Qt::CTRL | Qt::Key_F4).toString(QKeySequence::NativeText));
            }
        }
    }
    if (view->icon() != 0)
        sub->setWindowIcon(icon_resource(view->icon()));
    QSize size = view->initial_size();
    // A size that was never set is invalid and gives way to three fifths of the MDI client: 1000 ×
    // 600 gives 600 × 360, while 300 × 200 is raised to the minimum of 200 × 150.
    if (!size.isValid())
        size = QSize(std::max(200, mdi_client_->width() * 3 / 5),
                     std::max(150, mdi_client_->height() * 3 / 5));
    sub->resize(size);
    sub->move(cascade_place(size));
    view->show();
    sub->show();
    mdi_client_->setActiveSubWindow(sub);
    if (sub->layout())
        sub->layout()->activate();
    // The client area gets its size now, so that setup_window can read it.
    QResizeEvent re(view->size(), view->size());
    QCoreApplication::sendEvent(view, &re);
    view->setup_window();
    // Filled again after setup_window, which can change the title shown in the list.
    fill_window_list();
    return true;
}

MdiChild* MdiFrame::active_child() const {
    // The current sub-window stays known while another window of the desktop is active, when the
    // MDI client has no active one.
    QMdiSubWindow* sub = mdi_client_->currentSubWindow();
    if (!sub)
        sub = mdi_client_->activeSubWindow();
    auto* child = sub ? dynamic_cast<MdiChild*>(sub->widget()) : nullptr;
    if (child && !child->commands().closed())
        return child;
    // The current one is going; any other open child takes its place.
    for (MdiChild* c : mdi_children())
        if (c != child)
            return c;
    return nullptr;
}

// The open views in the order they were added. A view that destroy() has taken away still has its
// sub-window until the event loop runs, but its closed command table keeps it out.
std::vector<MdiChild*> MdiFrame::mdi_children() const {
    std::vector<MdiChild*> out;
    for (QMdiSubWindow* sub : mdi_client_->subWindowList(QMdiArea::CreationOrder))
        if (auto* c = dynamic_cast<MdiChild*>(sub->widget()); c && !c->commands().closed())
            out.push_back(c);
    return out;
}

void MdiFrame::build_menu(const MenuDescription& menu) {
    QMenuBar* bar = menuBar();
    for (const MenuPopupDescription& popup : menu) {
        QMenu* m = bar->addMenu(translated_text("Menu", popup.text));
        for (const MenuItemDescription& item : popup.items) {
            QAction* a = m->addAction(translated_text("Menu", item.text));
            // The command number travels with the action; enable_menu_item and menu_item_enabled
            // find the item by it.
            a->setData(item.command);
            a->setEnabled(!item.greyed);
            if (!item.shortcut.empty())
                a->setShortcut(QKeySequence::fromString(QString::fromStdString(item.shortcut),
                                                        QKeySequence::PortableText));
            // Copied for the handler, which must not depend on the menu description still existing
            // when the user picks the item.
            int command = item.command;
            connect(a, &QAction::triggered, this,
                    [this, command] { commands_.send_command(command); });
        }
    }
    const auto popups = bar->actions();
    // An index outside the menu bar means a frame without a window list. Otherwise the list is
    // renewed just before the popup opens, which catches titles changed since the last fill.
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
    // Only the entries added by an earlier fill are removed; the popup's fixed items stay.
    for (QAction* a : window_list_actions_) {
        m->removeAction(a);
        delete a;
    }
    window_list_actions_.clear();
    std::vector<MdiChild*> kids = mdi_children();
    if (kids.empty())
        return;
    // The separator is kept with the entries, so that it disappears with them when the last view
    // is gone.
    window_list_actions_.push_back(m->addSeparator());
    MdiChild* active = active_child();
    int n = 1;
    for (MdiChild* c : kids) {
        // A title may hold a directory's name: its '&' is shown, never taken for a mnemonic.
        QString title = c->windowTitle();
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The first nine views get their digit as mnemonic: the third, titled "A&B", becomes "&3
        // A&&B". The title is filled in last, so that a "%1" inside it is not taken for a place to
        // fill.
        QString label = n <= 9 ? QStringLiteral("&%1 %2").arg(n).arg(title)
                               : QStringLiteral("%1 %2").arg(n).arg(title);
        QAction* a = m->addAction(label);
        a->setCheckable(true);
        a->setChecked(c == active);
        QMdiSubWindow* sub = c->sub_window();
        // The pointer may be out of date by the time the entry is chosen, so it is only compared
        // with the sub-windows of the open views and used once one matches.
        connect(a, &QAction::triggered, this, [this, sub] {
            for (MdiChild* k : mdi_children())
                if (k->sub_window() == sub)
                    mdi_client_->setActiveSubWindow(sub);
        });
        window_list_actions_.push_back(a);
        ++n;
    }
}

void MdiFrame::enable_menu_item(int command, bool enabled) {
    // More than one item can carry the same command, and they are all switched together. Popups,
    // separators and window list entries are left alone.
    for_each_action(menuBar(), [&](QAction* a) {
        if (!a->menu() && !a->isSeparator() && a->data().isValid() &&
            a->data().toInt() == command &&
            std::find(window_list_actions_.begin(), window_list_actions_.end(), a) ==
                window_list_actions_.end())
            a->setEnabled(enabled);
    });
}

// The first item with the command decides; a command that is not in the menu counts as disabled.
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

void MdiFrame::add_window_keys() {
    // The actions belong to the frame itself and appear in no menu; the window context makes them
    // answer wherever the focus is inside it.
    const auto key = [this](QKeySequence sequence, std::function<void()> act) {
        auto* action = new QAction(this);
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [act = std::move(act)] { act(); });
        addAction(action);
    };
    const auto next = [this] { mdi_client_->activateNextSubWindow(); };
    const auto previous = [this] { mdi_client_->activatePreviousSubWindow(); };
    // Ctrl+F4 and the desktop's Close keys close the active view (asking can_close) wherever
    // the focus is in the frame: on the ribbon, in the menu bar, inside the view.
    QList<QKeySequence> close_keys = QKeySequence::keyBindings(QKeySequence::Close);
    // Added only where the desktop's own list lacks it, since two actions with the same key would
    // be ambiguous and Qt would trigger neither.
    if (!close_keys.contains(QKeySequence(Qt::CTRL | Qt::Key_F4)))
        close_keys.prepend(QKeySequence(Qt::CTRL | Qt::Key_F4));
    for (const QKeySequence& close_key : close_keys)
        key(close_key, [this] { mdi_client_->closeActiveSubWindow(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_F6), next);
    key(QKeySequence(Qt::CTRL | Qt::Key_Tab), next);
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6), previous);
    // Qt reports Tab with Shift held as Backtab, so the sequence names that key.
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), previous);
}

QPoint MdiFrame::cascade_place(QSize size) const {
    // One caption's height down and right of the one before, as the cascade lays them out,
    // starting again at the top-left corner before a view would leave the visible part.
    const QWidget* area = mdi_client_->viewport();
    // The lower limit also keeps the divisions below from dividing by zero.
    const int step =
        std::max(8, mdi_client_->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, area));
    // With a step of 20, an area of 800 × 600 and a view of 480 × 360 there is room for 16 steps
    // across and 12 down, so 13 places. The fourth view lands at (60, 60), and the fourteenth
    // starts again at (0, 0).
    const int across = std::max(0, (area->width() - size.width()) / step);
    const int down = std::max(0, (area->height() - size.height()) / step);
    const int places = std::min(across, down) + 1;
    // The new view is already in the MDI client when add_child asks for its place, so it is taken
    // off the count.
    const int others = static_cast<int>(mdi_client_->subWindowList().size()) - 1;
    const int k = std::max(0, others) % places;
    return QPoint(k * step, k * step);
}

void MdiFrame::arrange_icons() {
    // The minimised children line up along the bottom of the MDI client, left to right.
    int x = 0;
    int bottom = mdi_client_->viewport()->height();
    for (QMdiSubWindow* sub : mdi_client_->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized())
            continue;
        QSize s = sub->size();
        // A new row starts above when the next one would stick out: in a width of 500, three of
        // 200 give two below and one above. The test for x > 0 lets one wider than the area stay
        // in its row instead of leaving that row empty.
        if (x > 0 && x + s.width() > mdi_client_->viewport()->width()) {
            x = 0;
            bottom -= s.height();
        }
        sub->move(x, bottom - s.height());
        x += s.width();
    }
}

bool MdiFrame::close_children() {
    std::vector<MdiChild*> kids = mdi_children();
    // All views are asked before the first is destroyed, so one refusal keeps them all open. They
    // are then destroyed without being asked again.
    for (MdiChild* c : kids)
        if (!c->can_close())
            return false;
    for (MdiChild* c : kids)
        c->destroy();
    return true;
}

void MdiFrame::on_size(int w, int h) {
    // The MDI client is in no layout, so it fills the client area only through this call.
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
    // Ends the event loop explicitly, because another top-level window, such as the help window,
    // may still be open and would keep the program running.
    QCoreApplication::quit();
}

bool MdiFrame::eventFilter(QObject* watched, QEvent* e) {
    // Once the command table is closed the frame is being taken down, and late resizes no longer
    // lay out the MDI client. The event itself is passed on in either case.
    if (watched == client_area_ && e->type() == QEvent::Resize && !commands_.closed())
        on_size(client_area_->width(), client_area_->height());
    return QMainWindow::eventFilter(watched, e);
}

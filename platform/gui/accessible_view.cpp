/*
 * Answers Qt's accessibility queries for self-drawn widgets, presenting the selected item as one
 * extra child of the widget. A map from widget to view ties it together: start_accessible() enters
 * the view, the destructor takes it out, and the factory and both interfaces look it up each time
 * they need the view. The interfaces keep no copy of name, figures or place, so an answer reflects
 * the selection at the moment of the query. In the other direction, tell_accessible_item() sends
 * events for the widget and for the object that stands for its item.
 */
#include "platform/gui/accessible_view.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace {

// The views that answer for their widgets, from start_accessible() to their destruction.
QHash<const QWidget*, AccessibleView*>& started_views() {
    static QHash<const QWidget*, AccessibleView*> views;
    return views;
}

// The widget pointer serves as a key and is not dereferenced here; nullptr comes back for a null
// widget and for a view that has not started or is already gone.
AccessibleView* started_view(const QWidget* w) {
    return w != nullptr ? started_views().value(w, nullptr) : nullptr;
}

// What stands for a view's selected item: a child object of the view's widget, so that Qt's
// accessibility cache drops the item's interface when it goes.
class ItemObject : public QObject {
  public:
    explicit ItemObject(QWidget* view_widget) : QObject(view_widget), widget_(view_widget) {}
    QWidget* view_widget() const { return widget_; }

  private:
    QWidget* widget_;
};

// A scroll area's items are drawn on its viewport.
QRect global_rect(const QWidget* w, const QRect& r) {
    // Item rectangles are relative to the viewport, which frames or margins can offset from the
    // widget. Only the corner is mapped and the size is kept: with the viewport at (300, 200) on
    // the screen, an item at (10, 20) of 100 × 15 lands at (310, 220), still 100 × 15.
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(w)) {
        w = area->viewport();
    }
    return QRect(w->mapToGlobal(r.topLeft()), r.size());
}

class ItemInterface : public QAccessibleInterface {
  public:
    explicit ItemInterface(ItemObject* o) : object_(o) {}

    // Becomes false as soon as the view leaves the map, even while the item object still exists.
    bool isValid() const override { return view() != nullptr; }
    QObject* object() const override { return object_; }
    QWindow* window() const override {
        const QWidget* w = widget();
        return w != nullptr && w->window() != nullptr ? w->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return widget() != nullptr ? QAccessible::queryAccessibleInterface(widget()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        const std::optional<AccessibleItem> item = current();
        if (!item) {
            return {};
        }
        switch (t) {
        case QAccessible::Name:
            return item->name;
        case QAccessible::Description:
            return item->description;
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const QWidget* w = widget();
        if (w == nullptr) {
            return {};
        }
        // With no item, or one that gives an empty rectangle, the answer falls through to the
        // whole widget, measured from the widget itself and not its viewport.
        const std::optional<AccessibleItem> item = current();
        if (item && !item->rect.isEmpty()) {
            return global_rect(w, item->rect);
        }
        return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    }
    QAccessible::Role role() const override {
        const AccessibleView* v = view();
        return v != nullptr ? v->accessible_item_role() : QAccessible::ListItem;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        const QWidget* w = widget();
        // A cleared selection leaves the item object alive, so the state has to report that
        // nothing stands behind it at present.
        if (w == nullptr || !current()) {
            s.invalid = 1;
            return s;
        }
        s.selectable = 1;
        // Set without a test, since the item a view hands out is by definition its selected one.
        s.selected = 1;
        s.focusable = 1;
        s.focused = w->hasFocus() ? 1 : 0;
        s.invisible = w->isVisible() ? 0 : 1;
        return s;
    }

  private:
    QWidget* widget() const { return object_ ? object_->view_widget() : nullptr; }
    AccessibleView* view() const { return started_view(widget()); }
    std::optional<AccessibleItem> current() const {
        const AccessibleView* v = view();
        return v != nullptr ? v->accessible_item() : std::nullopt;
    }

    // Turns null when the item object is destroyed; widget(), view() and current() then yield
    // nothing, and the queries built on them return their empty answers.
    QPointer<ItemObject> object_;
};

// A view's widget: the view's text as its name, the selected item's as its description, and the
// item as a child after the widget's own children.
class ViewInterface : public QAccessibleWidget {
  public:
    ViewInterface(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    QString text(QAccessible::Text t) const override {
        if (const AccessibleView* v = view()) {
            // A name set on the widget itself takes precedence over the view's text; the
            // description below follows the same rule.
            if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
                return v->accessible_text();
            }
            if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
                const std::optional<AccessibleItem> item = v->accessible_item();
                return item ? item->name + QStringLiteral(": ") + item->description : QString();
            }
        }
        return QAccessibleWidget::text(t);
    }
    int childCount() const override {
        return QAccessibleWidget::childCount() + (item_shown() ? 1 : 0);
    }
    QAccessibleInterface* child(int index) const override {
        // The item's index is one past the last widget child: with two child widgets childCount()
        // is 3 and the item is child 2. indexOfChild() must keep to the same numbering.
        if (index == QAccessibleWidget::childCount() && item_shown()) {
            return item_interface();
        }
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* c) const override {
        const AccessibleView* v = view();
        if (c != nullptr && v != nullptr && c->object() == v->accessible_item_object()) {
            return item_shown() ? QAccessibleWidget::childCount() : -1;
        }
        return QAccessibleWidget::indexOfChild(c);
    }
    QAccessibleInterface* focusChild() const override {
        if (widget()->hasFocus() && item_shown()) {
            return item_interface();
        }
        return QAccessibleWidget::focusChild();
    }

  private:
    AccessibleView* view() const { return started_view(widget()); }
    bool item_shown() const {
        const AccessibleView* v = view();
        return v != nullptr && v->accessible_item().has_value();
    }
    // Call only after item_shown() returned true: view() is dereferenced here without a test.
    QAccessibleInterface* item_interface() const {
        return QAccessible::queryAccessibleInterface(view()->accessible_item_object());
    }
};

// Item objects are recognised first, then widgets of started views. For anything else nullptr lets
// Qt go on to its other factories and its own interfaces, which is how a view not yet started
// still answers as a plain widget.
QAccessibleInterface* accessible_view_factory(const QString&, QObject* o) {
    if (auto* item = dynamic_cast<ItemObject*>(o)) {
        return new ItemInterface(item);
    }
    if (o != nullptr && o->isWidgetType()) {
        auto* w = static_cast<QWidget*>(o);
        if (const AccessibleView* v = started_view(w)) {
            return new ViewInterface(w, v->accessible_role());
        }
    }
    return nullptr;
}

} // namespace

AccessibleView::AccessibleView(QWidget* self, QAccessible::Role role, QAccessible::Role item_role)
    : self_(self), role_(role), item_role_(item_role), item_object_(new ItemObject(self)) {}

AccessibleView::~AccessibleView() {
    // Must come before the delete: the derived class's accessible_text() and accessible_item() can
    // no longer be called at this point, so no lookup may find the view. Deleting the item object
    // also detaches it from its parent widget, so the widget does not delete it a second time.
    started_views().remove(self_);
    // Its interface goes with it from Qt's cache.
    delete item_object_;
}

void AccessibleView::start_accessible() {
    // The static initialiser runs once per program, however many views start.
    static const bool installed = [] {
        QAccessible::installFactory(accessible_view_factory);
        return true;
    }();
    (void)installed;
    // Has to precede the query below, because the factory makes a ViewInterface only for a widget
    // found in the map.
    started_views().insert(self_, this);
    // A screen reader that asked while the view was being made holds the widget's plain
    // interface: the next question gets the view's.
    if (QAccessible::isActive()) {
        // If nothing was cached, this query itself creates the ViewInterface, and the cast then
        // leaves it in place. Only an interface of another type is dropped from the cache.
        QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(self_);
        if (plain != nullptr && dynamic_cast<ViewInterface*>(plain) == nullptr) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(plain));
        }
    }
}

namespace {
AccessibleView::EventHook event_hook = nullptr;

void send_event(QObject* o, QAccessible::Event type) {
    // The event lives on the stack, so a hook must copy what it needs before it returns.
    QAccessibleEvent e(o, type);
    if (event_hook != nullptr) {
        event_hook(&e);
    }
    QAccessible::updateAccessibility(&e);
}
} // namespace

// The previous hook is returned so that a caller can put it back afterwards.
AccessibleView::EventHook AccessibleView::set_event_hook(EventHook hook) {
    return std::exchange(event_hook, hook);
}

void AccessibleView::tell_accessible_item() {
    // An installed hook counts as a listener, so events are built for it even when accessibility
    // is inactive. A view that has not started sends none in either case.
    if ((event_hook == nullptr && !QAccessible::isActive()) || !started_views().contains(self_)) {
        return;
    }
    // Sent even when the selection was cleared, since the widget's description changes then too;
    // the item's own events need an item and follow after the test.
    send_event(self_, QAccessible::DescriptionChanged);
    if (!accessible_item()) {
        return;
    }
    send_event(item_object_, QAccessible::Selection);
    if (self_->hasFocus()) {
        send_event(item_object_, QAccessible::Focus);
    }
}

#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

#include <optional>

class QObject;
class QWidget;

/// The item of a self-drawn view that a screen reader speaks: the selected row, slice, bar,
/// tile or gauge.
struct AccessibleItem {
    /// What the item is called ("src", "Drive C").
    QString name;
    /// Its figures, as one line ("Own: 1,234 bytes, Cumulative: 5,678 bytes, ...").
    QString description;
    /// Where it is drawn, in the view widget's coordinates (a scroll area's: its viewport's);
    /// empty: the whole view.
    QRect rect;
};

/// A self-drawn view that screen readers can read: its widget answers Qt's accessibility with
/// the view's text as its name, the selected item's name and figures as its description, and
/// one child more than its widgets, the selected item (while there is one), with its own name,
/// description, place and the selected and focused states. Nothing walks the view's rows: a
/// query reads the view's summary and the one selected item.
///
/// The class is mixed into the view's widget class after the widget base (self is that widget).
/// The view calls start_accessible() at the end of its constructor (before it, and once the
/// mixin is destroyed, the widget answers as any widget does; a scan that pumps messages
/// while the view is made cannot reach a view half made) and tell_accessible_item() after its
/// selection changed. The first start_accessible() installs the accessibility factory.
class AccessibleView {
  public:
    /// role: what the view is to a screen reader (QAccessible::Tree, Chart, ...); item_role:
    /// what its selected item is (TreeItem, ListItem, ...).
    AccessibleView(QWidget* self, QAccessible::Role role, QAccessible::Role item_role);
    virtual ~AccessibleView();
    AccessibleView(const AccessibleView&) = delete;
    AccessibleView& operator=(const AccessibleView&) = delete;

    /// From now on the widget answers with the view's text and item.
    void start_accessible();

    /// The whole view in a line ("Drive C Tree Map, 1,234 directories").
    virtual QString accessible_text() const = 0;
    /// The selected item, or nothing.
    virtual std::optional<AccessibleItem> accessible_item() const = 0;

    /// Tells a screen reader that the selection changed: the view's description changed and,
    /// with an item selected, the item has the selection (and the focus, while the view has
    /// it). Costs nothing while no screen reader listens.
    void tell_accessible_item();

    /// What hears every accessibility event that a view sends, before Qt's accessibility does,
    /// whether or not a screen reader listens (tests: the offscreen platform has none); nullptr
    /// for nothing. Returns the one it replaces.
    using EventHook = void (*)(QAccessibleEvent* event);
    static EventHook set_event_hook(EventHook hook);

    QWidget* accessible_widget() const { return self_; }
    QAccessible::Role accessible_role() const { return role_; }
    QAccessible::Role accessible_item_role() const { return item_role_; }
    /// The object that stands for the selected item in Qt's accessibility (owned by the view).
    QObject* accessible_item_object() const { return item_object_; }

  private:
    QWidget* self_;
    QAccessible::Role role_;
    QAccessible::Role item_role_;
    QObject* item_object_;
};

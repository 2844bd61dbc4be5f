// What a screen reader reads of the self-drawn views, through Qt's accessibility on the real
// windows: the view's text, the selected row's or slice's name and figures after the keyboard
// selected it, and the selection and focus events that tell of it.
#include "shell_fixture.h"
#include "views/bar/bar_window.h"
#include "views/largest_files/files_area.h"
#include "views/largest_files/largest_files_window.h"
#include "views/pie/pie_window.h"
#include "views/treemap/data_area.h"
#include "views/treemap/tree_map_window.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the self-drawn views with key presses and checks what Qt's accessibility layer reports
// for them. Each test fills a drive, opens a view by its command number, and compares the
// accessible name, role and selected child with the state of the view itself. The tree map and pie
// tests also keep a Listening alive while keys are pressed; it routes the views' events through
// hear() into its own list, using the file-wide pointer heard. The list is then searched by event
// type and name.
struct Heard {
    QAccessible::Event type;
    QString name; // the object's accessible name when the event came
};
// Points at the events of the living Listening, and is null when there is none. It is a global
// because the hook is a plain function with no place for a context argument.
std::vector<Heard>* heard = nullptr;

// Copies the name at once, since the selected item's interface may speak for another row by the
// time a test looks. Events without an interface are dropped because there is nothing to name.
void hear(QAccessibleEvent* e) {
    if (heard != nullptr && e->accessibleInterface() != nullptr) {
        heard->push_back({e->type(), e->accessibleInterface()->text(QAccessible::Name)});
    }
}

// While it lives, the accessibility events that the views send are heard.
class Listening {
  public:
    Listening() {
        // The list is in place before the hook is installed, and the destructor undoes the two in
        // reverse order, so the hook doesn't run without its target.
        heard = &events;
        old_ = AccessibleView::set_event_hook(hear);
    }
    ~Listening() {
        AccessibleView::set_event_hook(old_);
        heard = nullptr;
    }
    // A copy would restore the hook a second time, and heard would still point into the first
    // object's list.
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;

    bool heard_about(QAccessible::Event type, const QString& name) const {
        for (const Heard& h : events) {
            if (h.type == type && h.name == name) {
                return true;
            }
        }
        return false;
    }
    std::vector<Heard> events;

  private:
    AccessibleView::EventHook old_;
};

// The interface's child that is the selected item: the one with the selected state.
QAccessibleInterface* selected_child(QAccessibleInterface* view) {
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface* c = view->child(i);
        if (c != nullptr && c->state().selected) {
            EXPECT_EQ(view->indexOfChild(c), i);
            return c;
        }
    }
    return nullptr;
}

// The window must be active before the widget can hold the keyboard focus. A failed ASSERT leaves
// this helper but not the calling test, which runs on with the failure recorded.
void focus_on(QWidget* w) {
    w->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
    w->setFocus();
    ASSERT_TRUE(w->hasFocus());
}

// Gives the root two directories, one with a directory nested in it, so that a second key press
// has a further row or slice to reach.
void make_drive(const TempDir& c) {
    c.make_file("media/film.bin", 60000);
    c.make_file("media/music/song.bin", 20000);
    c.make_file("docs/letter.txt", 5000);
}

} // namespace

TEST(ShellAccessible, TreeMapSpeaksItsListingAndTheSelectedRow) {
    ShellFixture shell;
    make_drive(shell.drive_c());
    OpenView view(shell.frame(), 1023);
    auto* tree_map = dynamic_cast<TreeMapWindow*>(view.window());
    ASSERT_NE(tree_map, nullptr);
    DataArea* area = tree_map->data_area();
    focus_on(area);

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(area);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Tree);
    const QString text = a->text(QAccessible::Name);
    EXPECT_TRUE(text.startsWith(tree_map->windowTitle() + QStringLiteral(": ")))
        << text.toStdString();
    // With a count() of 4 the name has to end in ", 4 directories".
    EXPECT_TRUE(text.endsWith(QStringLiteral(", %1 directories").arg(area->count())))
        << text.toStdString();
    EXPECT_EQ(selected_child(a), nullptr) << "nothing is selected yet";
    // Taken before a selection exists; the selected row later shows up as one child more than
    // this.
    const int plain_children = a->childCount();

    // Started after the focus has been set, so that the events of focusing the area itself are not
    // in the list.
    Listening listening;
    // Down selects the root, Down again the first directory below it.
    QTest::keyClick(area, Qt::Key_Down);
    QTest::keyClick(area, Qt::Key_Down);
    // Guards the next line, which dereferences the selected directory. Row 0 is the root, so two
    // presses of Down end on row 1.
    ASSERT_EQ(area->selected_row(), 1);
    const SelectedDirectory& d = *area->selected_directory();
    QAccessibleInterface* item = selected_child(a);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(a->childCount(), plain_children + 1);
    EXPECT_EQ(item->role(), QAccessible::TreeItem);
    EXPECT_EQ(item->text(QAccessible::Name).toStdString(), d.name);
    const QString figures = item->text(QAccessible::Description);
    EXPECT_TRUE(figures.startsWith(QStringLiteral("Own: "))) << figures.toStdString();
    EXPECT_TRUE(figures.contains(QStringLiteral("Files: %1").arg(d.files)))
        << figures.toStdString();
    EXPECT_TRUE(item->state().focused);
    EXPECT_EQ(a->focusChild(), item);
    EXPECT_EQ(item->parent(), a);
    // The row's place on the screen: inside the area, one row high.
    EXPECT_EQ(item->rect().height(), 15);
    // An accessible rect is in screen coordinates, so the viewport's corner is mapped to the
    // screen before the two are compared.
    EXPECT_TRUE(QRect(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size())
                    .contains(item->rect()));
    // The view's own description repeats the selected item: for a row named docs it reads "docs:
    // Own: " and so on.
    EXPECT_EQ(a->text(QAccessible::Description),
              QString::fromStdString(d.name) + QStringLiteral(": ") + figures);
    // Both keys were heard, so the name is what ties these events to the second row and not to the
    // root.
    EXPECT_TRUE(listening.heard_about(QAccessible::Selection, QString::fromStdString(d.name)));
    EXPECT_TRUE(listening.heard_about(QAccessible::Focus, QString::fromStdString(d.name)));
}

TEST(ShellAccessible, PieSpeaksItsSlicesAndTheSelectedOne) {
    ShellFixture shell;
    make_drive(shell.drive_c());
    OpenView view(shell.frame(), 1025);
    auto* pie = dynamic_cast<PieWindow*>(view.window());
    ASSERT_NE(pie, nullptr);
    focus_on(pie);

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(pie);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Chart);
    int slices = 0;
    for (double p : pie->rows().percentages) {
        // Rows with a share of zero don't count as slices: shares of 94.1, 5.9 and 0 make ", 2
        // slices".
        slices += p > 0 ? 1 : 0;
    }
    EXPECT_EQ(a->text(QAccessible::Name),
              pie->windowTitle() + QStringLiteral(", %1 slices").arg(slices));
    EXPECT_EQ(selected_child(a), nullptr);

    Listening listening;
    QTest::keyClick(pie, Qt::Key_Right);
    ASSERT_EQ(pie->selected_row(), 0);
    QTest::keyClick(pie, Qt::Key_Right);
    ASSERT_EQ(pie->selected_row(), 1);
    QAccessibleInterface* item = selected_child(a);
    ASSERT_NE(item, nullptr);
    const SelectedDirectory& d = *pie->selected_directory();
    EXPECT_EQ(item->text(QAccessible::Name).toStdString(), d.name);
    // Rounded to one decimal as in the spoken text: 5.88 gives "5.9", and the description must
    // then begin "5.9 % of the pie, Own: ".
    const QString share = QString::number(pie->rows().percentages[1], 'f', 1);
    EXPECT_TRUE(item->text(QAccessible::Description).startsWith(share + " % of the pie, Own: "))
        << item->text(QAccessible::Description).toStdString();
    EXPECT_TRUE(listening.heard_about(QAccessible::Selection, QString::fromStdString(d.name)));
    EXPECT_TRUE(listening.heard_about(QAccessible::Focus, QString::fromStdString(d.name)));

    // Left goes back; from the first slice it stays.
    QTest::keyClick(pie, Qt::Key_Left);
    QTest::keyClick(pie, Qt::Key_Left);
    EXPECT_EQ(pie->selected_row(), 0);
}

TEST(ShellAccessible, EveryChartAndTableNamesItselfAndItsSelection) {
    ShellFixture shell;
    make_drive(shell.drive_c());
    struct Case {
        int command;
        QAccessible::Role role;
        const char* counted; // what the name ends by counting; nullptr: the gauges' drives
    };
    const Case cases[] = {
        {1021, QAccessible::Chart, " bars"},
        {1045, QAccessible::Chart, " tiles"},
        {1046, QAccessible::Table, " files"},
        {1022, QAccessible::Chart, nullptr},
    };
    for (const Case& c : cases) {
        OpenView view(shell.frame(), c.command);
        ASSERT_NE(view.window(), nullptr) << c.command;
        QWidget* w = view.window();
        // The largest files' table is an area inside the window, so the role and name are asked of
        // that area, though the name still begins with the window's title.
        if (auto* files = dynamic_cast<LargestFilesWindow*>(w)) {
            w = files->files_area();
        }
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr) << c.command;
        EXPECT_EQ(a->role(), c.role) << c.command;
        const QString name = a->text(QAccessible::Name);
        EXPECT_TRUE(name.startsWith(view.window()->windowTitle())) << name.toStdString();
        if (c.counted != nullptr) {
            EXPECT_TRUE(name.endsWith(QString::fromUtf8(c.counted))) << name.toStdString();
        } else {
            // The gauges have no total to count; their name lists drives with the free share, and
            // so ends in a percentage.
            EXPECT_TRUE(name.contains(QStringLiteral("Drive C "))) << name.toStdString();
            EXPECT_TRUE(name.endsWith(QStringLiteral("% free"))) << name.toStdString();
        }
        EXPECT_EQ(selected_child(a), nullptr) << c.command;
    }

    // The bar graph's Right selects the first bar; the largest files' Down the first file.
    OpenView bars(shell.frame(), 1021);
    auto* bar = dynamic_cast<BarWindow*>(bars.window());
    ASSERT_NE(bar, nullptr);
    focus_on(bar);
    QTest::keyClick(bar, Qt::Key_Right);
    // Without a selected bar there would be no directory to dereference for the name comparison
    // below.
    ASSERT_EQ(bar->selected_bar(), 0);
    QAccessibleInterface* item = selected_child(QAccessible::queryAccessibleInterface(bar));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(QAccessible::Name).toStdString(), bar->selected_directory()->name);
    EXPECT_TRUE(item->text(QAccessible::Description).startsWith("Own: "));
}

// The pictures of a selected directory: the tree map with its row highlighted and the
// Directory menu open on it, the cumulative pie with a slice raised, the bar graph with a bar
// framed, and the pie of one directory's subtree.
#include "platform/gui/mdi_child.h"
#include "resources/commands.h"
#include "shell/main_frame.h"
#include "tools/pictures/picture_kit.h"
#include "views/bar/bar_window.h"
#include "views/pie/pie_window.h"
#include "views/treemap/data_area.h"
#include "views/treemap/tree_map_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QWidget>

namespace {

// The view the command opened, placed at the frame's top left at the client size given.
template <typename View> View* open_view(MainFrame* frame, int command, int w, int h) {
    frame->close_children();
    let_windows_paint();
    frame->commands().send_command(command);
    auto* view = dynamic_cast<View*>(frame->active_child());
    if (view != nullptr) {
        if (view->sub_window() != nullptr) {
            view->sub_window()->move(10, 10);
        }
        view->resize_client(w, h);
    }
    return view;
}

} // namespace

bool take_selection_pictures(MainFrame* frame, const QString& dir) {
    QWidget* frame_widget = frame;
    frame_widget->resize(1000, 720);
    bool saved = true;

    auto* tree = open_view<TreeMapWindow>(frame, cmd::tree_map, 700, 420);
    if (tree == nullptr) {
        return false;
    }
    DataArea* area = tree->data_area();
    area->select(2);
    area->setFocus();
    // The menu runs a loop of its own: the picture is taken while it is open, then it closes.
    QTimer::singleShot(400, [&] {
        saved &= save_picture(frame_widget, frame_widget, dir + "/selection_treemap.png");
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    });
    QKeyEvent shift_f10(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
    QApplication::sendEvent(area, &shift_f10);
    if (!QApplication::activePopupWidget()) {
        let_windows_paint();
    }

    auto* pie = open_view<PieWindow>(frame, cmd::cum_pie_chart, 740, 320);
    if (pie == nullptr) {
        return false;
    }
    pie->select_row(1);
    saved &= save_picture(frame_widget, frame_widget, dir + "/selection_pie.png");

    auto* bar = open_view<BarWindow>(frame, cmd::bar_graph, 900, 420);
    if (bar == nullptr) {
        return false;
    }
    bar->select_bar(3);
    saved &= save_picture(frame_widget, frame_widget, dir + "/selection_bar.png");

    // Chart This Directory on the largest top-level directory.
    auto* whole = open_view<PieWindow>(frame, cmd::cum_pie_chart, 740, 320);
    if (whole == nullptr) {
        return false;
    }
    whole->select_row(0);
    frame->commands().send_command(cmd::chart_directory);
    if (MdiChild* chart = frame->active_child(); chart != nullptr && chart != whole) {
        if (chart->sub_window() != nullptr) {
            chart->sub_window()->move(60, 60);
        }
        chart->resize_client(740, 320);
    }
    saved &= save_picture(frame_widget, frame_widget, dir + "/chart_directory.png");
    return saved;
}

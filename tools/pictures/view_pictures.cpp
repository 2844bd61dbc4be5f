// The pictures of single views in the frame: the charts, the tree map, the disk gauges.
#include "platform/gui/mdi_child.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/scroller.h"
#include "resources/commands.h"
#include "shell/main_frame.h"
#include "tools/pictures/picture_kit.h"
#include "views/spacemap/space_map_window.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QWidget>

#include <utility>

bool take_view_pictures(MainFrame* frame, const QString& dir) {
    QWidget* frame_widget = frame;
    frame_widget->resize(1000, 720);
    const std::pair<int, const char*> shots[] = {{cmd::pie_chart, "pie.png"},
                                                 {cmd::cum_pie_chart, "cumpie.png"},
                                                 {cmd::bar_graph, "bar.png"}};
    bool saved = true;
    for (auto [command, file] : shots) {
        // Closing the earlier views leaves the new one alone in the picture; the pause lets
        // pending window work run before the next command.
        frame->close_children();
        let_windows_paint();
        frame->commands().send_command(command);
        MdiChild* view = frame->active_child();
        // A command that opens no view costs only its own pictures: the loop goes on and the
        // result is false.
        if (view == nullptr) {
            saved = false;
            continue;
        }
        if (view->sub_window() != nullptr)
            view->sub_window()->move(10, 10);
        if (command == cmd::bar_graph) {
            view->resize_client(900, 520);
            Scroller* s = view->scroller();
            // Goes to the middle of the horizontal range, with the vertical position at 0.
            s->scroll_to(s->x_range() / 2, 0);
        } else {
            // The pie keeps the size it was set up with; a wider window shows its whole legend.
            view->resize_client(740, 320);
        }
        saved &= save_picture(frame_widget, frame_widget, dir + "/" + file);
        // print_to_pdf is given only the frame, so the pie is printed in its own pass, before the
        // next one closes it.
        if (command == cmd::pie_chart)
            saved &= print_to_pdf(frame, dir + "/pie_print.pdf");
    }
    return saved;
}

bool take_tree_map_pictures(MainFrame* frame, const QString& dir) {
    QWidget* frame_widget = frame;
    frame_widget->resize(720, 520);
    frame->commands().send_command(cmd::tree_map);
    MdiChild* view = frame->active_child();
    if (view == nullptr)
        return false;
    // This sets the outer size of the subwindow, its title bar and border included, unlike
    // resize_client in the chart pictures.
    if (view->sub_window() != nullptr)
        view->sub_window()->setGeometry(10, 10, 660, 398);
    bool saved = save_picture(frame_widget, frame_widget, dir + "/treemap.png");
    saved &= print_to_pdf(frame, dir + "/treemap_print.pdf");
    return saved;
}

bool take_space_map_pictures(MainFrame* frame, const QString& dir) {
    QWidget* frame_widget = frame;
    frame_widget->resize(1000, 720);
    frame->commands().send_command(cmd::space_map);
    // The concrete type is needed below for map_ready, tree, layout and zoom_in; another kind of
    // active child counts as a failure.
    auto* view = dynamic_cast<SpaceMapWindow*>(frame->active_child());
    if (view == nullptr)
        return false;
    if (view->sub_window() != nullptr)
        view->sub_window()->setGeometry(10, 10, 900, 600);
    // The map may not be ready when the command returns. The wait is bounded at 500 rounds so that
    // it cannot hang; after that the picture is taken as things stand.
    for (int i = 0; i < 500 && !view->map_ready(); ++i) {
        let_windows_paint();
    }
    bool saved = save_picture(frame_widget, frame_widget, dir + "/spacemap.png");
    saved &= print_to_pdf(frame, dir + "/spacemap_print.pdf");
    // Zoomed into the largest top-level directory, its largest directory selected, with the
    // tooltip of the selection.
    const SpaceTree* tree = view->tree();
    // Node 0 is the root. With nothing below it there is no directory to zoom into, and the result
    // is false although the first picture and the print were already made.
    if (tree == nullptr || tree->children(0).empty())
        return false;
    // Taking the front as the largest relies on the children being ordered by size, largest first.
    const int32_t top = tree->children(0).front();
    view->zoom_in(top);
    // Zooming can leave the map unready again, and the box looked up below must come from the
    // zoomed layout.
    for (int i = 0; i < 500 && !view->map_ready(); ++i) {
        let_windows_paint();
    }
    if (!tree->children(top).empty()) {
        const int32_t inner = tree->children(top).front();
        // With no box for the directory, or no children at all, the zoomed picture is still taken,
        // without the selection and tooltip, and this is not counted as a failure.
        if (const SpaceBox* box = view->layout()->box_of(inner)) {
            const PixelRect p = pixels_of(box->rect);
            // The middle of the box in viewport coordinates: edges at 100 and 140 give 120.
            const QPoint centre((p.left + p.right) / 2, (p.top + p.bottom) / 2);
            QMouseEvent press(QEvent::MouseButtonPress, centre,
                              view->viewport()->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            // sendEvent returns after the event is handled, so the press is done before the
            // tooltip is asked for at the same point, and both come before the picture without any
            // hover delay.
            QApplication::sendEvent(view->viewport(), &press);
            QHelpEvent help(QEvent::ToolTip, centre, view->viewport()->mapToGlobal(centre));
            QApplication::sendEvent(view->viewport(), &help);
        }
    }
    saved &= save_picture(frame_widget, frame_widget, dir + "/spacemap_zoomed.png");
    return saved;
}

bool take_gauge_pictures(MainFrame* frame, const QString& dir) {
    QWidget* frame_widget = frame;
    // Only the frame is sized here; the gauges keep the place and size that the command gave them.
    frame_widget->resize(560, 320);
    frame->commands().send_command(cmd::disk_gauges);
    bool saved = save_picture(frame_widget, frame_widget, dir + "/gauges.png");
    saved &= print_to_pdf(frame, dir + "/gauges_print.pdf");
    return saved;
}

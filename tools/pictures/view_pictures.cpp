// The pictures of single views in the frame: the charts, the tree map, the disk gauges.
#include "platform/gui/mdi_child.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/scroller.h"
#include "resources/commands.h"
#include "shell/main_frame.h"
#include "tools/pictures/picture_kit.h"

#include <QMdiSubWindow>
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
        frame->close_children();
        let_windows_paint();
        frame->commands().send_command(command);
        MdiChild* view = frame->active_child();
        if (view == nullptr) {
            saved = false;
            continue;
        }
        if (view->sub_window() != nullptr)
            view->sub_window()->move(10, 10);
        if (command == cmd::bar_graph) {
            view->resize_client(900, 520);
            Scroller* s = view->scroller();
            s->scroll_to(s->x_range() / 2, 0);
        } else {
            // The pie keeps the size it was set up with; a wider window shows its whole legend.
            view->resize_client(740, 320);
        }
        saved &= save_picture(frame_widget, frame_widget, dir + "/" + file);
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
    if (view->sub_window() != nullptr)
        view->sub_window()->setGeometry(10, 10, 660, 398);
    bool saved = save_picture(frame_widget, frame_widget, dir + "/treemap.png");
    saved &= print_to_pdf(frame, dir + "/treemap_print.pdf");
    return saved;
}

bool take_gauge_pictures(MainFrame* frame, const QString& dir) {
    QWidget* frame_widget = frame;
    frame_widget->resize(560, 320);
    frame->commands().send_command(cmd::disk_gauges);
    bool saved = save_picture(frame_widget, frame_widget, dir + "/gauges.png");
    saved &= print_to_pdf(frame, dir + "/gauges_print.pdf");
    return saved;
}

#include "views/growth/growth_window.h"

#include "platform/cp437.h"
#include "platform/gui/printer.h"
#include "platform/gui/scroller.h"
#include "views/common/shown_size_units.h"
#include "views/growth/growth_printout.h"

#include <algorithm>

GrowthWindow::GrowthWindow(MdiFrame* frame, std::string_view cp437_title, Printer* printer,
                           GrowthGraph graph)
    : MdiChild(frame, cp437_title), printer_(printer), graph_(std::move(graph)) {
    setObjectName(QStringLiteral("BRVGROWTHWIN"));
    set_icon(1108);
    set_scroll_bars(true, true);
    set_initial_size(600, 400);
    layout_ = plain_growth_layout(graph_);
    create_scroller(8, 15, 0, 0);
    lay_out(0, 0);
    commands().on_command(view_command::print_request, [this] { print_growth(); });
}

void GrowthWindow::follow(char drive_letter, Measure measure, Remake remake) {
    measure_ = measure;
    remake_ = std::move(remake);
    follower_.follow_drive(drive_letter);
}

void GrowthWindow::show_measure(Measure measure) {
    if (measure != measure_) {
        measure_ = measure;
        remake();
    }
}

void GrowthWindow::remake() {
    if (!remake_) {
        return;
    }
    if (std::optional<Titled> titled = remake_(measure_)) {
        show_graph(std::move(*titled));
    }
}

void GrowthWindow::show_graph(Titled titled) {
    graph_ = std::move(titled.graph);
    setWindowTitle(QString::fromStdString(utf8_from_cp437(titled.cp437_title)));
    lay_out(client_rect().right, client_rect().bottom);
}

GrowthWindow::~GrowthWindow() {
    release_scroller();
}

void GrowthWindow::setup_window() {
    MdiChild::setup_window();
    int dots_per_inch = 96;
    if (auto dc = DeviceContext::info_for(viewport())) {
        dots_per_inch = dc->get_device_caps(LOGPIXELSY);
    }
    label_font_ = growth_label_font(dots_per_inch);
    set_up_ = true;
    lay_out(client_rect().right, client_rect().bottom);
}

void GrowthWindow::on_size(int w, int h) {
    MdiChild::on_size(w, h);
    if (set_up_) {
        lay_out(w, h);
    }
}

void GrowthWindow::lay_out(int w, int h) {
    if (set_up_) {
        if (auto dc = DeviceContext::info_for(viewport())) {
            layout_ = growth_layout(*dc, graph_, label_font_, w, h);
        }
    }
    // The list's rows are at most some 9 pixels a character in the system font.
    size_t widest_row = 0;
    for (const std::string& line : graph_.heading) {
        widest_row = std::max(widest_row, line.size() + 20);
    }
    for (size_t i = 0; i < graph_.bars.size(); ++i) {
        widest_row = std::max(widest_row, graph_.change_width + graph_.own_width + 13 +
                                              graph_.bars[i].path.size());
    }
    const int64_t width =
        std::max<int64_t>(static_cast<int64_t>(graph_.bars.size()) * layout_.pitch,
                          static_cast<int64_t>(widest_row) * 9);
    const int64_t height = growth_list_top(graph_, layout_) +
                           static_cast<int64_t>(graph_.bars.size()) * growth_row_height;
    if (Scroller* s = scroller();
        s != nullptr && (s->x_range() != width / 8 || s->y_range() != height / 15)) {
        s->set_range(static_cast<long>(width / 8), static_cast<long>(height / 15));
    }
    viewport()->update();
}

void GrowthWindow::paint(DeviceContext& dc, const Rect& update) {
    reference_ = draw_growth_graph(dc, graph_, layout_, scroller() ? scroller()->x_pos() : 0,
                                   label_font_, update, shown_size_units());
}

void GrowthWindow::print_growth() {
    if (printer_ == nullptr) {
        return;
    }
    GrowthPrintout printout("BRIM Growth Print", graph_);
    printer_->print(this, printout);
}

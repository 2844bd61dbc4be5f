/*
 * Shows a growth graph in a scrolling window, prints it and describes its leftmost bar to
 * accessibility tools. lay_out keeps the layout and the scroll ranges in step with the graph and
 * the client size; painting, finding the leftmost bar and placing it on the screen work from that
 * layout and the scroll position. One scroll unit is 8 pixels across and 15 down. Until
 * setup_window has made the label font, the plain layout stands. A new graph comes through remake,
 * which keeps the present one when the callback returns nothing.
 */
#include "views/growth/growth_window.h"

#include "platform/cp437.h"
#include "platform/gui/printer.h"
#include "platform/gui/scroller.h"
#include "platform/gui/translated_text.h"
#include "views/common/shown_size_units.h"
#include "views/growth/growth_printout.h"

#include <QCoreApplication>

#include <algorithm>

GrowthWindow::GrowthWindow(MdiFrame* frame, std::string_view cp437_title, Printer* printer,
                           GrowthGraph graph)
    : MdiChild(frame, cp437_title), AccessibleView(this, QAccessible::Chart, QAccessible::ListItem),
      printer_(printer), graph_(std::move(graph)) {
    setObjectName(QStringLiteral("BRVGROWTHWIN"));
    set_icon(1108);
    set_scroll_bars(true, true);
    set_initial_size(600, 400);
    layout_ = plain_growth_layout(graph_);
    // Created before lay_out, which sets its ranges; with set_up_ still false, lay_out keeps the
    // plain layout.
    create_scroller(8, 15, 0, 0);
    lay_out(0, 0);
    commands().on_command(view_command::print_request, [this] { print_growth(); });
    start_accessible();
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
    // The graph goes in first, since lay_out takes its bars and text widths from it.
    graph_ = std::move(titled.graph);
    setWindowTitle(QString::fromStdString(utf8_from_cp437(titled.cp437_title)));
    lay_out(client_rect().right, client_rect().bottom);
    // The same bar may stand for another directory now.
    told_bar_ = -1;
    tell_leftmost_bar();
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
    // Set after the font, because lay_out measures the labels with label_font_ once this is true.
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
        // The 13 are two gaps of 2 and the 9 of the mark's column: widths of 10 and 6 with a
        // 13-byte path give 42 characters.
        widest_row = std::max(widest_row, graph_.change_width + graph_.own_width + 13 +
                                              graph_.bars[i].path.size());
    }
    // Ten bars at 20 pixels take 200, but a 42-character row takes 378, so the width is 378 and
    // the range 378 / 8 = 47 units.
    const int64_t width =
        std::max<int64_t>(static_cast<int64_t>(graph_.bars.size()) * layout_.pitch,
                          static_cast<int64_t>(widest_row) * 9);
    const int64_t height = growth_list_top(graph_, layout_) +
                           static_cast<int64_t>(graph_.bars.size()) * growth_row_height;
    if (Scroller* s = scroller();
        s != nullptr && (s->x_range() != width / 8 || s->y_range() != height / 15)) {
        s->set_range(static_cast<long>(width / 8), static_cast<long>(height / 15));
    }
    // Repainted even when the ranges stay the same, as the layout may have changed.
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
    GrowthPrintout printout(translated_cp437("Printout", "BRIM Growth Print"), graph_);
    printer_->print(this, printout);
}

int64_t GrowthWindow::leftmost_bar() const {
    const long x_pos = scroller() != nullptr ? scroller()->x_pos() : 0;
    // Scrolled 4 units, the screen starts at pixel 32, inside bar 1 at pitch 20 (32 / 20 = 1).
    // Without bars, or scrolled past the last one, the result is -1.
    const int64_t first = int64_t{8} * x_pos / std::max(1, layout_.pitch);
    return first < static_cast<int64_t>(graph_.bars.size()) ? first : -1;
}

void GrowthWindow::scrolled() {
    MdiChild::scrolled();
    tell_leftmost_bar();
}

void GrowthWindow::tell_leftmost_bar() {
    const int64_t bar = leftmost_bar();
    // Scrolling down, or sideways within one bar, reports nothing new.
    if (bar != told_bar_) {
        told_bar_ = bar;
        tell_accessible_item();
    }
}

QString GrowthWindow::accessible_text() const {
    const std::vector<std::string>& heading = growth_heading(graph_, shown_size_units());
    // Line 1 is the whole drive's change.
    const QString whole = heading.size() > 1 ? QString::fromStdString(heading[1]) : QString();
    return QCoreApplication::translate("GrowthWindow", "%1, %2, %3 bars")
        .arg(windowTitle(), whole,
             QString::fromStdString(
                 size_text(static_cast<int64_t>(graph_.bars.size()), SizeUnits::bytes)));
}

std::optional<AccessibleItem> GrowthWindow::accessible_item() const {
    const int64_t i = leftmost_bar();
    if (i < 0) {
        return std::nullopt;
    }
    const GrowthBar& bar = graph_.bars[static_cast<size_t>(i)];
    const SizeUnits units = shown_size_units();
    // Bytes come as a bare number and get the word here; the other units are already in the text
    // ("+1.2 KB").
    const auto size = [units](int64_t change) {
        const QString figure = QString::fromStdString(signed_size_text(change, units));
        return units == SizeUnits::bytes
                   ? QCoreApplication::translate("GrowthWindow", "%1 bytes").arg(figure)
                   : figure;
    };
    const QString path = QString::fromStdString(bar.path);
    // The values go in with a single arg call, so a "%1" inside a path is not taken for a place to
    // fill.
    const QString figures =
        bar.kind == GrowthKind::changed
            ? QCoreApplication::translate("GrowthWindow", "Change: %1, Own change: %2, Path: %3")
                  .arg(size(bar.change), size(bar.own_change), path)
            : QCoreApplication::translate("GrowthWindow",
                                          "Change: %1, Own change: %2, %3, Path: %4")
                  .arg(size(bar.change), size(bar.own_change),
                       QString::fromStdString(translated_utf8(
                           "GrowthGraph", bar.kind == GrowthKind::added ? "new" : "removed")),
                       path);
    // The bar's room, up and down from the zero line, where it is on the screen.
    const long x_pos = scroller() != nullptr ? scroller()->x_pos() : 0;
    const long y_pos = scroller() != nullptr ? scroller()->y_pos() : 0;
    // From graph to screen pixels: bar 1 at pitch 20, scrolled 3 units, starts at 20 - 24 = -4.
    const int64_t left = i * layout_.pitch - int64_t{8} * x_pos;
    const int64_t top =
        growth_zero_line(graph_, layout_) - layout_.full_height - int64_t{15} * y_pos;
    // Full height up, full height down and the zero line: 301 rows at 150. Clipping to the
    // viewport leaves 14 of the 18 columns of a bar that starts at -4.
    const QRect room =
        QRect(static_cast<int>(left), static_cast<int>(top), 18, 2 * layout_.full_height + 1)
            .intersected(viewport()->rect());
    return AccessibleItem{QString::fromStdString(bar.name), figures, room};
}

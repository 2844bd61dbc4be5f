/*
 * Keeps one drive's bars in a sorted table and connects them to scrolling, selection, tooltips,
 * printing and the screen reader. load opens the source, fills and sorts the table and sets the
 * scroll range; the constructor calls it once, and reload calls it again when the drive or the
 * measure changes. Mouse and keyboard both go through select_bar, which keeps the selected index
 * and the selected directory in step. Painting and printing fill a BarGraphView from the same
 * table and source and hand it to draw_bar_graph.
 */
#include "views/bar/bar_window.h"

#include "charts/measure_text.h"
#include "charts/size_table_fill.h"
#include "platform/gui/printer.h"
#include "platform/gui/scroller.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"
#include "treefile/size_text.h"
#include "views/bar/bar_printout.h"
#include "views/common/shown_size_units.h"
#include "views/common/view_title.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>
#include <string>

BarWindow::BarWindow(MdiFrame* frame, std::string_view cp437_title, Printer* printer,
                     char drive_letter, const ScanOptions& scan_options, Measure measure)
    : MdiChild(frame, cp437_title), AccessibleView(this, QAccessible::Chart, QAccessible::ListItem),
      drive_letter_(drive_letter), printer_(printer), scan_options_(scan_options) {
    setObjectName(QStringLiteral("BRVBARWIN"));
    set_icon(1108);
    text_colour_ = get_sys_color(COLOR_WINDOWTEXT);
    point_size_ = 7;

    set_border(false); // the bar graph reaches the sub-window's frame
    set_scroll_bars(true, true);
    set_initial_size(500, 300);
    // Kept before load adds the measure suffix, so that a reload starts from the plain title and
    // suffixes do not pile up. measure_ too must be set first, as load asks the source for it.
    base_title_ = windowTitle();
    measure_ = measure;
    load(scan_options);
    commands().on_command(view_command::print_request, [this] { print(); });
    start_accessible();
}

void BarWindow::load(const ScanOptions& scan_options) {
    // Lets go of the old source before opening the new one, so the two are not held at once.
    source_.reset();
    source_ = open_drive_source(drive_letter_, scan_options, SourceRequest{.measure = measure_});
    follower_.follow(*source_);
    bars_.clear();
    fill_size_table(*source_, Weighing::own_size, bars_, source_->measure());
    const auto n = static_cast<int64_t>(bars_.size());
    setWindowTitle(QString::fromStdString(view_title(
        base_title_.toStdString() + shown_measure_suffix(measure_, source_->has_disk_usage()),
        *source_)));
    // The first load creates the scroller; later ones change just its range. The width is in units
    // of 8 pixels: 600 bars give 100 + 1200 = 1300.
    if (scroller() == nullptr) {
        create_scroller(8, 15, static_cast<long>(n / 6 + 2 * n), 30);
    } else {
        scroller()->set_range(static_cast<long>(n / 6 + 2 * n), 30);
    }
    // From here an index in the table is a rank by size, not a record number; the entry's record
    // leads back to the source.
    sort_size_table(bars_, 0, n - 1);
}

void BarWindow::reload(const ScanOptions& scan_options) {
    // A copy, taken before the table is replaced. The old index means nothing in the new table, so
    // the directory is looked up again and its bar found by record number.
    const std::optional<SelectedDirectory> selected = selection_.current();
    selected_bar_ = -1;
    load(scan_options);
    int64_t bar = -1;
    if (selected) {
        const int64_t k = find_directory(*source_, *selected);
        for (int64_t i = 0; k >= 0 && i < bar_count() && bar < 0; ++i) {
            if (bars_[static_cast<size_t>(i)].record == k) {
                bar = i;
            }
        }
    }
    // With no bar found this passes -1, which clears the selection.
    select_bar(bar);
}

void BarWindow::show_measure(Measure measure) {
    // Compares with the measure asked for, which can differ from shown_measure() when the source
    // has no disk usage.
    if (measure != measure_) {
        measure_ = measure;
        reload(scan_options_);
    }
}

BarWindow::~BarWindow() = default;

void BarWindow::setup_window() {
    MdiChild::setup_window();
    // Used when no device context can be had for the viewport.
    int dots_per_inch = 96;
    if (auto dc = DeviceContext::info_for(viewport())) {
        dots_per_inch = dc->get_device_caps(LOGPIXELSY);
    }
    bar_font_ = bar_font_for(dots_per_inch);
}

LogFont BarWindow::bar_font_for(int dots_per_inch) const {
    LogFont font;
    // Negative: the character height in pixels, 9 at 96 dots per inch.
    font.height = -((point_size_ * dots_per_inch + 36) / 72);
    font.weight = FW_MEDIUM;
    font.pitch_and_family = VARIABLE_PITCH;
    font.face_name = "Arial";
    return font;
}

void BarWindow::draw_printed_page(DeviceContext& dc, int64_t first_bar, int64_t bar_count,
                                  int scale_factor) {
    BarGraphView view;
    view.bars = &bars_;
    view.source = source_.get();
    view.text_colour = text_colour_;
    view.font = bar_font_for(dc.get_device_caps(LOGPIXELSY));
    view.page_first_bar = first_bar;
    view.page_bar_count = bar_count;
    view.scale_factor = scale_factor;
    view.units = shown_size_units();
    // The page fields make the update rectangle irrelevant, so an empty one does. The selection
    // stays at -1, so no frame is printed, and the result is dropped so that reference_size_ still
    // tells of the last screen paint.
    draw_bar_graph(dc, view, Rect{});
}

void BarWindow::print() {
    if (printer_ == nullptr) {
        return;
    }
    BarPrintout printout(*this);
    printer_->print(this, printout);
}

void BarWindow::paint(DeviceContext& dc, const Rect& update) {
    BarGraphView view;
    view.bars = &bars_;
    view.source = source_.get();
    view.text_colour = text_colour_;
    view.font = bar_font_;
    view.scroll_x = scroller() ? scroller()->x_pos() : 0;
    view.selected = selected_bar_;
    view.units = shown_size_units();
    reference_size_ = draw_bar_graph(dc, view, update);
}

// Undoes the scrolling, 8 pixels a unit across and 15 down. With x 30 and scroll position 3, gx is
// 54, which lies 14 into bar 2; x 35 gives 59, in the 2-pixel gap, so -1. The height is not
// compared with the bar's, so the space above a bar and its label below count as the bar.
int64_t BarWindow::bar_at(int x, int y) const {
    const long x_pos = scroller() ? scroller()->x_pos() : 0;
    const long y_pos = scroller() ? scroller()->y_pos() : 0;
    const int64_t gx = x + int64_t{8} * x_pos;
    const int64_t gy = y + int64_t{15} * y_pos;
    if (gx < 0 || gy < 0 || gx % bar_pitch >= 18) {
        return -1;
    }
    const int64_t i = gx / bar_pitch;
    return i < bar_count() ? i : -1;
}

void BarWindow::select_bar(int64_t i) {
    std::optional<SelectedDirectory> directory;
    if (i >= 0 && i < bar_count()) {
        directory = read_selected_directory(*source_, bars_[static_cast<size_t>(i)].record);
    }
    // A directory that cannot be had from the source leaves nothing selected, so a valid index
    // goes together with a directory.
    selected_bar_ = directory ? i : -1;
    selection_.set(std::move(directory));
    if (Scroller* s = scroller(); s != nullptr && selected_bar_ >= 0) {
        const int64_t left = selected_bar_ * bar_pitch;
        const int64_t right = left + 18 + selection_frame;
        const int64_t shown_left = int64_t{8} * s->x_pos();
        const int width = client_rect().right;
        if (left - selection_frame < shown_left) {
            // Rounds down so the frame's left side is in view: bar 10 starts at 200, 198 / 8 = 24,
            // and the view starts at 192. Bar 0 would give -2, hence the lower limit.
            s->scroll_to(static_cast<long>(std::max<int64_t>(0, left - selection_frame) / 8),
                         s->y_pos());
        } else if (right > shown_left + width) {
            // Rounds up so the frame's right side is in view: bar 20 ends at 420 with its frame,
            // and at width 300 this is 127 / 8 = 15, showing 120 to 420.
            s->scroll_to(static_cast<long>((right - width + 7) / 8), s->y_pos());
        }
    }
    // Repaints the whole viewport, which removes the old frame as well as drawing the new one.
    viewport()->update();
    tell_accessible_item();
}

QString BarWindow::accessible_text() const {
    // The bar count goes through size_text to be written with commas like a size in bytes.
    return QCoreApplication::translate("BarWindow", "%1, %2 bars")
        .arg(windowTitle(), QString::fromStdString(size_text(bar_count(), SizeUnits::bytes)));
}

std::optional<AccessibleItem> BarWindow::accessible_item() const {
    const std::optional<SelectedDirectory>& d = selection_.current();
    if (!d || selected_bar_ < 0) {
        return std::nullopt;
    }
    return accessible_directory(*d);
}

std::string BarWindow::tooltip_at(int x, int y) {
    const int64_t i = bar_at(x, y);
    if (i < 0) {
        return {};
    }
    // Read from the source at the time of asking; if that gives no directory the text is empty, as
    // it is over a gap.
    const std::optional<SelectedDirectory> directory =
        read_selected_directory(*source_, bars_[static_cast<size_t>(i)].record);
    return directory ? directory_tooltip(*directory) : std::string();
}

bool BarWindow::viewportEvent(QEvent* e) {
    if (answer_tooltip(e, viewport(), [this](int x, int y) { return tooltip_at(x, y); })) {
        return true;
    }
    return MdiChild::viewportEvent(e);
}

void BarWindow::mousePressEvent(QMouseEvent* e) {
    // The right button selects too, so the Directory menu acts on the bar under the pointer. A
    // press in a gap or past the last bar clears the selection.
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) {
        const QPoint p = e->position().toPoint();
        select_bar(bar_at(p.x(), p.y()));
        e->accept();
        return;
    }
    MdiChild::mousePressEvent(e);
}

void BarWindow::contextMenuEvent(QContextMenuEvent* e) {
    show_directory_menu(e->globalPos());
    e->accept();
}

void BarWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier)) {
        QPoint at = viewport()->rect().center();
        if (selected_bar_ >= 0 && scroller() != nullptr) {
            // The middle of the bar's 18 pixels on the baseline, in viewport coordinates: bar 10
            // at scroll position 15 gives 200 - 120 + 9 = 89.
            at = QPoint(static_cast<int>(selected_bar_ * bar_pitch - 8 * scroller()->x_pos() + 9),
                        bar_baseline - 15 * static_cast<int>(scroller()->y_pos()));
        }
        show_directory_menu(viewport()->mapToGlobal(at));
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) {
        const int64_t step = e->key() == Qt::Key_Left ? -1 : 1;
        int64_t next = selected_bar_ + step;
        if (selected_bar_ < 0) {
            // From nothing, the first bar in view.
            next = scroller()
                       ? std::min<int64_t>(bar_count() - 1,
                                           (8 * scroller()->x_pos() + bar_pitch - 1) / bar_pitch)
                       : 0;
        }
        // At either end of the table the key changes nothing and the selection stays, but the
        // event still counts as handled.
        if (next >= 0 && next < bar_count()) {
            select_bar(next);
        }
        e->accept();
        return;
    }
    MdiChild::keyPressEvent(e);
}

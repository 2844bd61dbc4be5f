/*
 * Shows a drive, or one directory of it, as a pie whose slices can be selected by mouse and
 * keyboard. load() opens the source, finds the top directory again, picks the rows and sets the
 * title; painting, hit testing, tooltips and printing then all read those same rows. A selection
 * is a row number plus the directory read for it, set together in select_row(). Record numbers
 * belong to one opened source, so reload() looks the selected directory up again after loading.
 */
#include "views/pie/pie_window.h"

#include "charts/measure_text.h"
#include "charts/select_largest.h"
#include "charts/subtree_selection.h"
#include "platform/cp437.h"
#include "platform/gui/application.h"
#include "platform/gui/message_box.h"
#include "platform/gui/printer.h"
#include "platform/gui/scroller.h"
#include "platform/gui/translated_text.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"
#include "platform/visible_text.h"
#include "scan/drive_source.h"
#include "views/common/shown_size_units.h"
#include "views/common/view_title.h"
#include "views/pie/pie_page.h"
#include "views/pie/pie_printout.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>
#include <optional>
#include <string>

namespace {

// A name below the top's as the subtree pie names it: without the top's name and separator.
std::string below(const std::string& name, const std::string& top_name, char separator) {
    // The separator must follow the prefix, so that only real descendants are shortened: under
    // C:\DATA, C:\DATA\OLD becomes OLD, while C:\DATABASE keeps its whole name.
    if (name.size() > top_name.size() && name.compare(0, top_name.size(), top_name) == 0 &&
        name[top_name.size()] == separator) {
        return name.substr(top_name.size() + 1);
    }
    return name;
}

} // namespace

PieWindow::PieWindow(MdiFrame* frame, std::string_view cp437_title, Printer* printer,
                     char drive_letter, const ScanOptions& scan_options, Weighing weighing,
                     Measure measure, std::optional<SelectedDirectory> top)
    : MdiChild(frame, cp437_title), AccessibleView(this, QAccessible::Chart, QAccessible::ListItem),
      drive_letter_(drive_letter), weighing_(weighing), measure_(measure),
      scan_options_(scan_options) {
    setObjectName(QStringLiteral("BRVPIEWIN"));
    set_icon(1103);
    set_scroll_bars(true, true);
    set_initial_size(360, 330);
    create_scroller(8, 15, 68, 15);
    printer_ = printer;

    // Kept before load() rewrites the window title, so that each reload builds on the plain title
    // and does not add its suffixes twice.
    base_title_ = windowTitle();
    top_directory_ = std::move(top);
    load(scan_options);
    geometry_.scale_factor = 1;

    commands().on_command(view_command::print_request, [this] { print(); });
    start_accessible();
}

void PieWindow::load(const ScanOptions& scan_options) {
    // The size table is taken before the source is opened, which may scan the drive first, and
    // dropped as soon as the selection is copied.
    SizeTable table;
    // The old source goes before the new one is opened, so anything still needed from the old
    // listing must be taken before load(), as reload() does with the selection.
    source_.reset();
    source_ = open_drive_source(drive_letter_, scan_options, SourceRequest{.measure = measure_});
    DriveSource& source = *source_;
    follower_.follow(source);
    // The load opens a tree file once.
    if (int code = source.hold_open(); code != io::ok) {
        run_time_error(code);
    }
    // A top_ of 0 means the whole drive. That is why only a k above 0 counts as found below, and
    // why a selected root is not looked up at all.
    top_ = 0;
    if (top_directory_ && !top_directory_->root) {
        const int64_t k = find_directory(source, *top_directory_);
        if (k > 0) {
            top_ = k;
            top_directory_->index = k;
        } else {
            message_box(this,
                        cp437_from_utf8(filled_in(
                            translated_utf8("PieWindow", "%1 is not in the drive's listing any "
                                                         "more; the chart shows the whole drive."),
                            {visible_text(top_directory_->shown_path)})),
                        cp437_from_utf8(translated_utf8("PieWindow", "INFO")), MB_OK);
            // From now on it is the drive's pie: the next reload says nothing more.
            top_directory_.reset();
        }
    }
    // top_ is above 0 only when top_directory_ was found above, so it holds a value here.
    const std::string top_name = top_ > 0 ? visible_text(top_directory_->name) : std::string();
    const NameEncoding encoding = source.name_encoding();
    const PieNaming naming{encoding, true};
    // A native name's control characters and direction marks show as '?' (visible_text).
    const auto shown = [encoding](std::string name) {
        return encoding == NameEncoding::utf8 ? visible_text(name) : name;
    };
    if (top_ > 0) {
        const std::string top_chart_name = source.chart_name(top_);
        // The top's own record is named in parentheses, such as (DATA), to tell it from the
        // entries below it. top_name is UTF-8 and is converted when the source's names are CP437,
        // because all rows share one encoding.
        const std::string shown_top =
            "(" + (encoding == NameEncoding::cp437 ? cp437_from_utf8(top_name) : top_name) + ")";
        rows_ = select_largest_below(
            source, top_, source.measure(), table,
            [&](int32_t record) {
                return record == top_ ? shown_top
                                      : shown(below(source.chart_name(record), top_chart_name,
                                                    source.separator()));
            },
            naming);
    } else {
        // The weighing applies to the whole drive's pie only; the subtree selection above takes
        // none.
        rows_ = select_largest(
            source, weighing_, source.measure(), table,
            [&](int32_t record) { return shown(source.chart_name(record)); }, naming);
    }
    // The hold ends only after the rows have been chosen, since their names are read from the
    // source during the selection. The source itself stays open to later lookups by select_row()
    // and tooltip_at().
    if (int code = source.release(); code != io::ok) {
        run_time_error(code);
    }
    QString title = base_title_;
    if (top_ > 0) {
        // Both values go into one arg() call, so a "%2" that happens to stand in the title is not
        // taken for a placeholder.
        title = QCoreApplication::translate("PieWindow", "%1 in %2")
                    .arg(title, QString::fromStdString(top_name));
    }
    title += QString::fromUtf8(shown_measure_suffix(measure_, source.has_disk_usage()));
    setWindowTitle(QString::fromStdString(view_title(title.toStdString(), source)));
}

void PieWindow::reload(const ScanOptions& scan_options) {
    const std::optional<SelectedDirectory> selected = selection_.current();
    load(scan_options);
    int row = -1;
    if (selected) {
        // The directory may have another record number in the new listing, or none. If it is gone,
        // or no longer has a row of its own, row stays −1.
        const int64_t k = find_directory(*source_, *selected);
        for (int r = 0; k >= 0 && r < PieSelection::slot_count && row < 0; ++r) {
            if (rows_.records[static_cast<size_t>(r)] == k) {
                row = r;
            }
        }
    }
    // Called with −1 as well: this drops a selection made in the old listing and repaints the pie
    // with the new rows.
    select_row(row);
}

void PieWindow::show_measure(Measure measure) {
    if (measure != measure_) {
        measure_ = measure;
        reload(scan_options_);
    }
}

PieWindow::~PieWindow() {
    release_scroller();
}

void PieWindow::setup_window() {
    MdiChild::setup_window();
    const Rect client = client_rect();
    // The pie is sized from this client size, and on_size() leaves it alone: resizing changes the
    // scroll ranges, not the pie.
    geometry_.client_width = client.right;
    geometry_.client_height = client.bottom;
}

void PieWindow::paint(DeviceContext& dc, const Rect&) {
    total_bytes_ = draw_pie(dc, rows_, geometry_, selected_row_, shown_size_units());
}

int PieWindow::row_at(int x, int y) const {
    const Scroller* s = scroller();
    // Scroll positions count in the 8 by 15 pixel units given to create_scroller(), and the two
    // must agree. Scrolled 5 units right, a click at x = 100 means 100 + 40 = 140 in the pie's own
    // coordinates.
    const int px = x + (s != nullptr ? static_cast<int>(s->x_pos()) * 8 : 0);
    const int py = y + (s != nullptr ? static_cast<int>(s->y_pos()) * 15 : 0);
    return pie_row_at(rows_, geometry_, px, py);
}

void PieWindow::select_row(int row) {
    std::optional<SelectedDirectory> directory;
    if (row >= 0 && row < PieSelection::slot_count) {
        directory = read_selected_directory(*source_, rows_.records[static_cast<size_t>(row)]);
    }
    // The row is marked only if its directory could be read, so the raised slice and the selected
    // directory never differ. A row of −1 clears both.
    selected_row_ = directory ? row : -1;
    selection_.set(std::move(directory));
    viewport()->update();
    tell_accessible_item();
}

QString PieWindow::accessible_text() const {
    int slices = 0;
    for (double p : rows_.percentages) {
        // The same test by which draw_pie() decides whether a row is drawn.
        slices += p > 0 ? 1 : 0;
    }
    return QCoreApplication::translate("PieWindow", "%1, %2 slices").arg(windowTitle()).arg(slices);
}

std::optional<AccessibleItem> PieWindow::accessible_item() const {
    const std::optional<SelectedDirectory>& d = selection_.current();
    if (!d || selected_row_ < 0) {
        return std::nullopt;
    }
    AccessibleItem item = accessible_directory(*d);
    const double share = rows_.percentages[static_cast<size_t>(selected_row_)];
    item.description = QCoreApplication::translate("PieWindow", "%1 % of the pie, %2")
                           .arg(QString::number(share, 'f', 1), item.description);
    return item;
}

std::string PieWindow::tooltip_at(int x, int y) {
    const int row = row_at(x, y);
    if (row < 0) {
        return {};
    }
    // Read afresh for the row under the pointer, so hovering leaves the selection as it is.
    const std::optional<SelectedDirectory> directory =
        read_selected_directory(*source_, rows_.records[static_cast<size_t>(row)]);
    return directory ? directory_tooltip(*directory) : std::string();
}

bool PieWindow::viewportEvent(QEvent* e) {
    if (answer_tooltip(e, viewport(), [this](int x, int y) { return tooltip_at(x, y); })) {
        return true;
    }
    return MdiChild::viewportEvent(e);
}

void PieWindow::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) {
        // A right click selects too, before the context menu opens, as contextMenuEvent() passes
        // on only a screen position. A click beside the pie and its legend gives −1 and clears the
        // selection.
        select_row(row_at(e->position().toPoint().x(), e->position().toPoint().y()));
        e->accept();
        return;
    }
    MdiChild::mousePressEvent(e);
}

void PieWindow::contextMenuEvent(QContextMenuEvent* e) {
    show_directory_menu(e->globalPos());
    e->accept();
}

void PieWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier)) {
        // The keyboard gives no pointer position, so the menu opens at the middle of the viewport.
        show_directory_menu(viewport()->mapToGlobal(viewport()->rect().center()));
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) {
        const int step = e->key() == Qt::Key_Left ? -1 : 1;
        // Without a selection, Right begins at the first row and Left at the last.
        int row = selected_row_ < 0 ? (step > 0 ? 0 : PieSelection::slot_count - 1)
                                    : selected_row_ + step;
        // Rows without a record are stepped over: if rows 4 and 5 have none, Right from row 3
        // lands on 6. Running off either end leaves the selection where it was.
        while (row >= 0 && row < PieSelection::slot_count &&
               rows_.records[static_cast<size_t>(row)] < 0) {
            row += step;
        }
        if (row >= 0 && row < PieSelection::slot_count) {
            select_row(row);
        }
        e->accept();
        return;
    }
    MdiChild::keyPressEvent(e);
}

void PieWindow::on_size(int w, int h) {
    // The content is about 90 units of 8 pixels across and 20 of 15 down.
    int x_range = std::max(90 - w / 8, 0);
    int y_range = 20 - h / 15;
    if (y_range < 0) {
        y_range = 10;
    }
    if (Scroller* s = scroller()) {
        // Ranges are in scroll units: a client 360 pixels wide shows 45 of the 90 units and leaves
        // 45 to scroll, and from 720 pixels on there is nothing left to scroll across.
        s->set_range(x_range, y_range);
        s->set_page_size(w / 8, h / 15);
        s->recompute_page_size();
    }
}

void PieWindow::draw_printed(DeviceContext& dc, int char_width, int line_height, Size page_size) {
    // The window's own geometry is left as it is, so a repaint on the screen
    // while the job runs still draws the screen layout. A printer font under
    // 6 units wide would give scale factor 0 and pile every legend text on
    // the left edge; it prints the screen layout instead.
    PieGeometry page = geometry_;
    // The division comes first and drops its remainder, so the window grows by whole factors: a
    // character width of 50 gives 50 / 15 = 3 and turns 360 into 1080, with a scale factor of 50 /
    // 6 = 8.
    page.client_width = geometry_.client_width * (char_width / 15);
    page.client_height = geometry_.client_height * (line_height / 10);
    page.scale_factor = std::max(char_width / 6, 1);
    const PiePage fitted = fit_pie_to_page(dc, rows_, page, page_size);
    // An extent equal to the page needs no mapping, so the pie is drawn in device units. The −1
    // keeps the screen's selection off the paper.
    if (fitted.extent == page_size) {
        total_bytes_ = draw_pie(dc, rows_, fitted.geometry, -1, shown_size_units());
        return;
    }
    // Maps the larger extent onto the page: 1500 by 2100 units on a page of 1000 by 1400 come out
    // at two thirds of their size, text included. In this mode the window extent is set before the
    // viewport extent, which is fitted to it.
    const int kept_mode = dc.set_map_mode(MM_ISOTROPIC);
    const Size kept_window = dc.set_window_ext(fitted.extent.cx, fitted.extent.cy);
    const Size kept_viewport = dc.set_viewport_ext(page_size.cx, page_size.cy);
    total_bytes_ = draw_pie(dc, rows_, fitted.geometry, -1, shown_size_units());
    // The mode is put back last, because the extents can be changed only while a scalable mode is
    // set.
    dc.set_viewport_ext(kept_viewport.cx, kept_viewport.cy);
    dc.set_window_ext(kept_window.cx, kept_window.cy);
    dc.set_map_mode(kept_mode);
}

void PieWindow::print() {
    if (printer_ == nullptr) {
        return;
    }
    // The printout keeps a reference to this window and lives only until print() returns.
    PiePrintout printout(*this);
    printer_->print(this, printout);
}

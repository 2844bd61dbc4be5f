#include "views/pie/pie_window.h"

#include "charts/measure_text.h"
#include "charts/select_largest.h"
#include "platform/gui/application.h"
#include "platform/gui/printer.h"
#include "platform/gui/scroller.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"
#include "scan/database_view.h"
#include "scan/tree_access.h"
#include "treefile/shared_tree_file.h"
#include "views/pie/pie_printout.h"

#include <algorithm>
#include <optional>
#include <string>

PieWindow::PieWindow(MdiFrame* frame, std::string_view cp437_title, Printer* printer,
                     char drive_letter, const ScanOptions& scan_options, Weighing weighing,
                     Measure measure)
    : MdiChild(frame, cp437_title), drive_letter_(drive_letter), weighing_(weighing) {
    setObjectName(QStringLiteral("BRVPIEWIN"));
    set_icon(1103);
    set_scroll_bars(true, true);
    set_initial_size(360, 330);
    create_scroller(8, 15, 68, 15);
    printer_ = printer;

    // The size table is taken before the tree file is opened, which may scan
    // the drive first, and dropped as soon as the selection is copied. A database
    // that cannot be read leaves the tree file to show.
    {
        SizeTable table;
        TreeFile& file = shared_tree_file();
        open_or_scan(file, drive_letter_, scan_options);
        std::string problem;
        std::optional<DatabaseView> view =
            database_view(drive_letter_, file.modified_ns(), problem);
        if (view) {
            if (int code = file.close(); code != io::ok) {
                run_time_error(code);
            }
            ScanDirectories& source = *view->directories;
            rows_ = select_largest(
                source, weighing_, measure, table,
                [&source](int32_t record) { return source.chart_name(record); },
                PieNaming{NameEncoding::utf8, true});
            from_database_ = true;
            shown_measure_ = measure;
        } else {
            rows_ = select_largest(file, weighing_, table, true);
            if (int code = file.close(); code != io::ok) {
                run_time_error(code);
            }
        }
    }
    if (const std::string suffix = measure_title_suffix(measure, from_database_); !suffix.empty()) {
        setWindowTitle(windowTitle() + QString::fromUtf8(suffix));
    }
    geometry_.scale_factor = 1;

    commands().on_command(view_command::print_request, [this] { print(); });
}

PieWindow::~PieWindow() {
    release_scroller();
}

void PieWindow::setup_window() {
    MdiChild::setup_window();
    const Rect client = client_rect();
    geometry_.client_width = client.right;
    geometry_.client_height = client.bottom;
}

void PieWindow::paint(DeviceContext& dc, const Rect&) {
    total_bytes_ = draw_pie(dc, rows_, geometry_);
}

void PieWindow::on_size(int w, int h) {
    // The content is about 90 units of 8 pixels across and 20 of 15 down.
    int x_range = std::max(90 - w / 8, 0);
    int y_range = 20 - h / 15;
    if (y_range < 0) {
        y_range = 10;
    }
    if (Scroller* s = scroller()) {
        s->set_range(x_range, y_range);
        s->set_page_size(w / 8, h / 15);
        s->recompute_page_size();
    }
}

void PieWindow::draw_printed(DeviceContext& dc, int char_width, int line_height) {
    // The window's own geometry is left as it is, so a repaint on the screen
    // while the job runs still draws the screen layout. A printer font under
    // 6 units wide would give scale factor 0 and pile every legend text on
    // the left edge; it prints the screen layout instead.
    PieGeometry page = geometry_;
    page.client_width = geometry_.client_width * (char_width / 15);
    page.client_height = geometry_.client_height * (line_height / 10);
    page.scale_factor = std::max(char_width / 6, 1);
    total_bytes_ = draw_pie(dc, rows_, page);
}

void PieWindow::print() {
    if (printer_ == nullptr) {
        return;
    }
    PiePrintout printout(*this);
    printer_->print(this, printout);
}

#include "views/bar/bar_window.h"

#include "charts/measure_text.h"
#include "charts/size_table_fill.h"
#include "platform/gui/scroller.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"
#include "scan/tree_access.h"
#include "treefile/tree_file.h"
#include "treefile/tree_file_source.h"

#include <algorithm>
#include <string>

BarWindow::BarWindow(MdiFrame* frame, std::string_view cp437_title, Printer*, char drive_letter,
                     const ScanOptions& scan_options, Measure measure)
    : MdiChild(frame, cp437_title), drive_letter_(drive_letter) {
    setObjectName(QStringLiteral("BRVBARWIN"));
    set_icon(1108);
    text_colour_ = get_sys_color(COLOR_WINDOWTEXT);
    point_size_ = 7;

    set_border(false); // the bar graph reaches the sub-window's frame
    set_scroll_bars(true, true);
    set_initial_size(500, 300);

    TreeFile file;
    open_or_scan(file, drive_letter_, scan_options);
    // A database that cannot be read leaves the tree file to show.
    std::string problem;
    database_ = database_view(drive_letter_, file.modified_ns(), problem);
    if (database_) {
        fill_size_table(*database_->directories, Weighing::own_size, bars_, measure);
        shown_measure_ = measure;
    } else {
        TreeFileSource source(file);
        fill_size_table(source, Weighing::own_size, bars_);
    }
    const auto n = static_cast<int64_t>(bars_.size());
    if (int code = file.close(); code != io::ok) {
        run_time_error(code);
    }
    if (const std::string suffix = measure_title_suffix(measure, from_database());
        !suffix.empty()) {
        setWindowTitle(windowTitle() + QString::fromUtf8(suffix));
    }

    create_scroller(8, 15, static_cast<long>(n / 6 + 2 * n), 30);
    sort_size_table(bars_, 0, n - 1);
}

BarWindow::~BarWindow() = default;

void BarWindow::setup_window() {
    MdiChild::setup_window();
    int dots_per_inch = 96;
    if (auto dc = DeviceContext::info_for(viewport())) {
        dots_per_inch = dc->get_device_caps(LOGPIXELSY);
    }
    bar_font_ = LogFont{};
    // Negative: the character height in pixels, 9 at 96 dots per inch.
    bar_font_.height = -((point_size_ * dots_per_inch + 36) / 72);
    bar_font_.weight = FW_MEDIUM;
    bar_font_.pitch_and_family = VARIABLE_PITCH;
    bar_font_.face_name = "Arial";
}

void BarWindow::paint(DeviceContext& dc, const Rect& update) {
    BarGraphView view;
    view.bars = &bars_;
    view.drive_letter = drive_letter_;
    view.database = database_ ? database_->directories.get() : nullptr;
    view.text_colour = text_colour_;
    view.font = bar_font_;
    view.scroll_x = scroller() ? scroller()->x_pos() : 0;
    reference_size_ = draw_bar_graph(dc, view, update);
}

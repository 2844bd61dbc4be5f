/*
 * Shows one drive's largest files by placing a caption strip, the table and a find bar in one
 * viewport and keeping them in step. The constructor reads the table first, since the heading and
 * the find bar's callbacks work on the area that holds it. Later changes of the drive or the
 * measure go through reload(), which swaps the table, rebuilds the title and then tells the find
 * bar. Printing uses the table the area holds at that moment.
 */
#include "views/largest_files/largest_files_window.h"

#include "charts/measure_text.h"
#include "platform/cp437.h"
#include "platform/drives.h"
#include "platform/gui/printer.h"
#include "platform/gui/translated_text.h"
#include "views/common/find_bar.h"
#include "views/common/view_title.h"
#include "views/largest_files/files_area.h"
#include "views/largest_files/files_heading.h"
#include "views/largest_files/files_printout.h"

#include <QString>

#include <algorithm>

namespace {

constexpr int heading_height = 20;

} // namespace

LargestFilesWindow::LargestFilesWindow(MdiFrame* frame, std::string_view cp437_title,
                                       Printer* printer, char drive_letter,
                                       const ScanOptions& scan_options, Measure measure)
    : MdiChild(frame, cp437_title), printer_(printer), cp437_title_(cp437_title),
      drive_letter_(drive_letter), measure_(measure) {
    setObjectName(QStringLiteral("BRVFILES"));
    set_icon(1104);
    set_initial_size(560, 300);
    follower_.follow_drive(drive_letter);
    area_ = new FilesArea(viewport(), read_file_table(drive_letter, measure, &scan_options));
    set_title();
    heading_ = new FilesHeading(viewport(), area_);
    area_->set_heading(heading_);

    // The names callback below keeps this reference as long as the find bar has it, so the area
    // must go on holding its table in the same object when replace_table() runs.
    const FileTable& table = area_->table();
    FindRows rows;
    rows.count = [this] { return area_->count(); };
    rows.names = [&table](int64_t first, int64_t end, const FindRows::Visit& visit) {
        // The asked range is cut to the rows there are: with 10 rows, a request for −3 to 15
        // visits 0 to 9. A visit that returns false ends the walk early.
        for (int64_t k = std::max<int64_t>(first, 0);
             k < std::min<int64_t>(end, static_cast<int64_t>(table.rows.size())); ++k) {
            if (!visit(k, table.rows[static_cast<size_t>(k)].name())) {
                return;
            }
        }
    };
    find_ = new FindBar(
        viewport(), std::move(rows), [this] { return area_->selected(); },
        [this](int64_t k) { area_->select(k, ScrollTo::middle); });
    find_->view_focus = area_;
    // Showing the bar takes height from the table, so the layout is done again with the unchanged
    // client size.
    find_->on_shown = [this] { on_size(client_rect().right, client_rect().bottom); };
    find_->attach_shortcuts(this);
    commands().on_command(view_command::print_request, [this] { print(); });
}

void LargestFilesWindow::set_title() {
    const FileTable& shown = area_->table();
    std::string title = utf8_from_cp437(cp437_title_);
    if (measure_ != Measure::apparent && shown.from_database) {
        title += shown_measure_suffix(measure_, true);
    }
    // Another machine's path names its host, as every view's title does.
    const std::optional<OtherHostDrive> other = other_host_drive(drive_letter_);
    setWindowTitle(QString::fromStdString(
        view_title(title, other ? other->host + ":" + shown.root : shown.root, shown.taken_ns)));
}

void LargestFilesWindow::reload() {
    area_->replace_table(read_file_table(drive_letter_, measure_));
    set_title();
    find_->listing_changed();
}

void LargestFilesWindow::show_measure(Measure measure) {
    if (measure != measure_) {
        measure_ = measure;
        reload();
    }
}

LargestFilesWindow::~LargestFilesWindow() {
    // Qt deletes the child widgets after this body has run, so the area lets go of its heading
    // pointer while both still exist.
    area_->set_heading(nullptr);
}

void LargestFilesWindow::on_size(int w, int h) {
    w = std::max(0, w);
    const int bar = find_ != nullptr && !find_->isHidden() ? FindBar::bar_height : 0;
    heading_->setGeometry(0, 0, w, heading_height);
    // A height of 300 without the find bar leaves 280 for the table; a window lower than the strip
    // gives 0 instead of a negative height.
    area_->setGeometry(0, heading_height, w, std::max(0, h - heading_height - bar));
    if (bar > 0) {
        find_->setGeometry(0, std::max(heading_height, h - bar), w, bar);
    }
}

void LargestFilesWindow::print() {
    if (printer_ == nullptr) {
        return;
    }
    // The printout lives only in this call and refers to the area's table, so the table must not
    // be replaced while the job draws from it.
    FilesPrintout printout(translated_cp437("Printout", "BRIM Print"), area_->table());
    printer_->print(this, printout);
}

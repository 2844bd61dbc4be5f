/*
 * Stacks a fixed caption strip above a scrolling listing in one MDI child, and passes questions
 * about the selection and the drive, as well as reloads, straight on to the listing. Construction
 * starts with the listing, because both the title and the caption strip draw on it, and
 * destruction takes the two down in reverse. Printing wraps the same listing in a TreePrintout and
 * hands that to the Printer.
 */
#include "views/treemap/tree_map_window.h"

#include "charts/measure_text.h"
#include "platform/cp437.h"
#include "platform/gui/printer.h"
#include "views/common/view_protocol.h"
#include "views/treemap/data_area.h"
#include "views/treemap/heading_area.h"
#include "views/treemap/listing_source.h"
#include "views/treemap/tree_printout.h"

#include <QString>

#include <algorithm>

namespace {

constexpr int heading_height = 20;

} // namespace

TreeMapWindow::TreeMapWindow(MdiFrame* frame, std::string_view cp437_title, Printer* printer,
                             char drive_letter, const ScanOptions& scan_options, Measure measure)
    : MdiChild(frame, cp437_title), printer_(printer) {
    setObjectName(QStringLiteral("BRVTREEMAP"));
    set_icon(1104);
    set_initial_size(440, 300);
    data_ = new DataArea(viewport(), "Data Area", drive_letter, scan_options, measure);
    // The suffix depends on where the listing came from, so this can only run once data_ exists.
    if (measure != Measure::apparent) {
        setWindowTitle(QString::fromStdString(
            utf8_from_cp437(std::string(cp437_title) +
                            measure_title_suffix(measure, data_->listing().from_database()))));
    }
    heading_ = new HeadingArea(viewport(), "Heading Area", data_, drive_letter);
    setFocusProxy(data_); // the keys move the selection in the listing
    data_->set_heading(heading_);
    commands().on_command(view_command::print_request, [this] { print(); });
}

TreeMapWindow::~TreeMapWindow() {
    // The heading goes first: it reads the data area's scroll position while it paints.
    data_->set_heading(nullptr);
    delete heading_;
    heading_ = nullptr;
    delete data_;
    data_ = nullptr;
}

const std::optional<SelectedDirectory>& TreeMapWindow::selected_directory() const {
    return data_->selected_directory();
}

char TreeMapWindow::view_drive() const {
    return data_->drive();
}

void TreeMapWindow::reload(const ScanOptions& scan_options) {
    data_->reload(scan_options);
}

void TreeMapWindow::on_size(int w, int h) {
    heading_->setGeometry(0, 0, std::max(0, w), heading_height);
    // A client height of 300 leaves 280 for the listing; below 20 the height stops at 0 instead of
    // going negative.
    data_->setGeometry(0, heading_height, std::max(0, w), std::max(0, h - heading_height));
}

void TreeMapWindow::print() {
    if (printer_ == nullptr) {
        return;
    }
    // The printout borrows the data area's listing and lives only until this function returns.
    TreePrintout printout("BRIM Print", *data_);
    printer_->print(this, printout);
}

#include "views/treemap/tree_map_window.h"

#include "platform/gui/printer.h"
#include "views/treemap/data_area.h"
#include "views/treemap/heading_area.h"
#include "views/treemap/tree_printout.h"

namespace {

constexpr int print_request = 510;
constexpr int heading_height = 20;

} // namespace

TreeMapWindow::TreeMapWindow(Window* parent, std::string_view cp437_title, Printer* printer)
    : MdiChild(parent, cp437_title), printer_(printer) {
    attributes().w = 440;
    attributes().h = 300;
    data_ = new DataArea(this, "Data Area");
    heading_ = new HeadingArea(this, "Heading Area", data_);
    data_->set_heading(heading_);
    on_command(print_request, [this] { print(); });
}

TreeMapWindow::~TreeMapWindow() {
    // The heading goes first: it reads the data area's scroll position while it paints.
    data_->set_heading(nullptr);
    delete heading_;
    heading_ = nullptr;
    delete data_;
    data_ = nullptr;
}

void TreeMapWindow::get_window_class(WindowClass& wc) const {
    MdiChild::get_window_class(wc);
    wc.icon = 1104;
}

void TreeMapWindow::on_size(int w, int h) {
    heading_->move_window(0, 0, w, heading_height, true);
    data_->move_window(0, heading_height, w, h - heading_height, true);
}

void TreeMapWindow::print() {
    if (printer_ == nullptr) {
        return;
    }
    TreePrintout printout("BRIM Print", *data_);
    printer_->print(this, printout);
}

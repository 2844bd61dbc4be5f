#include "views/treemap/data_area.h"

#include "platform/gui/scroller.h"
#include "scan/database_view.h"
#include "scan/tree_access.h"
#include "treefile/tree_file.h"
#include "views/treemap/heading_area.h"
#include "views/treemap/listing_source.h"
#include "views/treemap/visible_records.h"

#include <QEvent>
#include <QHelpEvent>
#include <QImage>
#include <QString>
#include <QToolTip>

#include <algorithm>
#include <climits>

namespace {

constexpr int initial_width = 530;

/// Rows lie at y = 15 × row in pixel coordinates of 32 bits; a file that claims more records
/// than fit (a damaged or sparse one) scrolls only as far as the rows that do, with a screenful
/// to spare.
constexpr int64_t max_scroll_rows = INT_MAX / screen_row_height - 1000;

long scroll_rows(int64_t count) {
    return static_cast<long>(std::min(count, max_scroll_rows));
}

} // namespace

DataArea::DataArea(QWidget* parent, std::string_view cp437_title, char drive_letter,
                   const ScanOptions& scan_options, Measure measure)
    : ChildWindow(parent, cp437_title) {
    set_scroll_bars(true, true);
    resize(initial_width, height());

    TreeFile file;
    open_or_scan(file, drive_letter, scan_options);
    const int64_t records = std::max<int64_t>(file.count(), 0);
    const int64_t written_ns = file.modified_ns();
    file.close();
    // A database that cannot be read is no reason not to show the tree file.
    std::string problem;
    listing_ = std::make_unique<ListingSource>(
        drive_letter, records, database_view(drive_letter, written_ns, problem), measure);
    lay_out();
    create_scroller(screen_cell_width, screen_row_height, listing_columns() - 40,
                    scroll_rows(count()));
    listing_->find_figures(this, [this] { lay_out(); });
}

DataArea::~DataArea() {
    release_scroller();
}

char DataArea::drive() const {
    return listing_->drive();
}

int64_t DataArea::count() const {
    return listing_->count();
}

long DataArea::listing_columns() const {
    return (layout_.right + screen_cell_width - 1) / screen_cell_width;
}

void DataArea::lay_out() {
    QImage probe(1, 1, QImage::Format_RGB32);
    const DeviceContext dc(probe);
    layout_ = screen_layout(dc, listing_->figures(), listing_->measure());
    if (scroller() != nullptr) {
        on_size(client_rect().right, client_rect().bottom);
        viewport()->update();
    }
    if (heading_ != nullptr) {
        heading_->viewport()->update();
    }
}

void DataArea::wait_for_layout() {
    if (!listing_->ready()) {
        listing_->wait_for_figures();
        lay_out();
    }
}

void DataArea::on_size(int w, int h) {
    (void)h;
    scroller()->set_range(std::max<long>(0, listing_columns() - w / screen_cell_width),
                          scroll_rows(count()));
}

void DataArea::paint(DeviceContext& dc, const Rect& update) {
    if (heading_ != nullptr) {
        heading_->viewport()->update();
    }
    // Only the rows that meet the update rectangle are read and drawn; a row's text may hang
    // below its 15 pixels, which the extent allows for.
    const int extent = std::max(screen_row_height, dc.get_text_metrics().tmHeight);
    const RecordSpan span = records_meeting(update.top, update.bottom, count(), extent);
    if (span.empty()) {
        // The tree file is reopened at every paint, even one that draws no row.
        listing_->read(0, 0, [](int64_t, const Directory&) { return true; });
        return;
    }
    // A file that ended early shows the rows that came.
    listing_->read(span.first, span.last + 1, [&](int64_t k, const Directory& directory) {
        draw_row(dc, directory, static_cast<int>(screen_row_height * (k + 1)), layout_);
        return true;
    });
}

std::string DataArea::path_at(int x, int y) const {
    const long x_pos = scroller() != nullptr ? scroller()->x_pos() : 0;
    const long y_pos = scroller() != nullptr ? scroller()->y_pos() : 0;
    const int64_t logical_x = x + static_cast<int64_t>(x_pos) * screen_cell_width;
    const int64_t logical_y = y + static_cast<int64_t>(y_pos) * screen_row_height;
    const int64_t k = logical_y / screen_row_height - 1;
    if (logical_y < screen_row_height || k >= count() || logical_x >= layout_.own_x) {
        return {};
    }
    return listing_->shown_path(k);
}

bool DataArea::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const std::string path = path_at(help->pos().x(), help->pos().y());
        if (path.empty()) {
            QToolTip::hideText();
            e->ignore();
        } else {
            QToolTip::showText(help->globalPos(), QString::fromStdString(path), viewport());
        }
        return true;
    }
    return ChildWindow::viewportEvent(e);
}

#include "views/treemap/data_area.h"

#include "platform/gui/scroller.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"
#include "scan/tree_access.h"
#include "treefile/tree_file.h"
#include "treefile/tree_file_source.h"
#include "views/treemap/heading_area.h"
#include "views/treemap/tree_row.h"
#include "views/treemap/visible_records.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int initial_width = 530;
/// Columns of the listing: the horizontal range is what of them the client area does not show.
constexpr long listing_columns = 70;

/// Rows lie at y = 15 × row in pixel coordinates of 32 bits; a file that claims more records
/// than fit (a damaged or sparse one) scrolls only as far as the rows that do, with a screenful
/// to spare.
constexpr int64_t max_scroll_rows = INT_MAX / screen_row_height - 1000;

long scroll_rows(int64_t count) {
    return static_cast<long>(std::min(count, max_scroll_rows));
}

} // namespace

DataArea::DataArea(QWidget* parent, std::string_view cp437_title, char drive_letter,
                   const ScanOptions& scan_options)
    : ChildWindow(parent, cp437_title), drive_(drive_letter) {
    set_scroll_bars(true, true);
    resize(initial_width, height());

    TreeFile file;
    open_or_scan(file, drive_, scan_options);
    count_ = std::max<int64_t>(file.count(), 0);
    file.close();
    create_scroller(screen_cell_width, screen_row_height, 30, scroll_rows(count_));
}

DataArea::~DataArea() {
    release_scroller();
}

void DataArea::on_size(int w, int h) {
    (void)h;
    scroller()->set_range(std::max<long>(0, listing_columns - w / screen_cell_width),
                          scroll_rows(count_));
}

void DataArea::paint(DeviceContext& dc, const Rect& update) {
    if (heading_ != nullptr) {
        heading_->viewport()->update();
    }
    TreeFile file;
    const int code = file.open(drive_, true);
    if (code != io::ok) {
        run_time_error(code);
    }
    // Only the rows that meet the update rectangle are read and drawn; a row's text may hang
    // below its 15 pixels, which the extent allows for.
    const int extent = std::max(screen_row_height, dc.get_text_metrics().tmHeight);
    TreeFileSource source(file);
    const RecordSpan span = records_meeting(update.top, update.bottom, source.count(), extent);
    if (!span.empty()) {
        // A file that ended early shows the rows that came.
        source.read(span.first, span.last + 1, [&](int64_t k, const Directory& directory) {
            draw_screen_row(dc, directory, static_cast<int>(screen_row_height * (k + 1)));
            return true;
        });
    }
    file.close();
}

#include "views/treemap/data_area.h"

#include "platform/gui/scroller.h"
#include "scan/drive_source.h"
#include "views/common/shown_size_units.h"
#include "views/common/visible_records.h"
#include "views/treemap/change_column.h"
#include "views/treemap/heading_area.h"
#include "views/treemap/listing_source.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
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

    open_listing(drive_letter, scan_options, measure);
    lay_out();
    create_scroller(screen_cell_width, screen_row_height, listing_columns() - 40,
                    scroll_rows(count()));
    listing_->find_figures([this] { lay_out(); });
}

void DataArea::open_listing(char drive_letter, const ScanOptions& scan_options, Measure measure) {
    // The old listing's search is cancelled first.
    listing_.reset();
    listing_ = std::make_unique<ListingSource>(
        open_drive_source(drive_letter, scan_options, SourceRequest{.measure = measure}));
}

void DataArea::reload(const ScanOptions& scan_options) {
    selection_.set(std::nullopt);
    // The column compared the scan that was listed.
    change_.reset();
    open_listing(listing_->drive(), scan_options, listing_->chosen_measure());
    lay_out();
    listing_->find_figures([this] { lay_out(); });
    viewport()->update();
}

DataArea::~DataArea() {
    change_.reset();
    listing_.reset();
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
    layout_ = screen_layout(dc, listing_->figures(), listing_->measure(), shown_size_units());
    if (const ChangeColumn* change = shown_changes()) {
        change->lay_out(dc, layout_);
    }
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
                          scroll_rows(rows()));
}

void DataArea::paint(DeviceContext& dc, const Rect& update) {
    if (layout_.units != shown_size_units()) {
        // The units were switched since the columns were laid out.
        lay_out();
    }
    if (heading_ != nullptr) {
        heading_->viewport()->update();
    }
    // Only the rows that meet the update rectangle are read and drawn; a row's text may hang
    // below its 15 pixels, which the extent allows for.
    const int extent = std::max(screen_row_height, dc.get_text_metrics().tmHeight);
    const RecordSpan span = records_meeting(update.top, update.bottom, rows(), extent);
    if (span.empty()) {
        // The tree file is reopened at every paint, even one that draws no row.
        listing_->read(0, 0, [](int64_t, const Directory&) { return true; });
        return;
    }
    // Row k of the window shows row `listed` of the listing (−1: a removed directory, with its
    // change when the Change column is shown).
    const int64_t selected = selected_row();
    const auto draw = [&](int64_t k, int64_t listed, const Directory& directory,
                          const RowChange* change) {
        const int y = static_cast<int>(screen_row_height * (k + 1));
        const auto draw_it = [&] {
            if (change != nullptr) {
                draw_change_row(dc, directory, *change, y, layout_);
            } else {
                draw_row(dc, directory, y, layout_);
            }
        };
        if (listed < 0 || listed != selected) {
            draw_it();
            return true;
        }
        // Across the whole listing and whatever of the window lies beyond it.
        const long x_pos = scroller() != nullptr ? scroller()->x_pos() : 0;
        const int right = std::max(layout_.right, static_cast<int>(x_pos * screen_cell_width) +
                                                      client_rect().right);
        dc.fill_rect({0, y, right, y + screen_row_height}, Brush::solid(selection_colour()));
        const ColorRef kept_text = dc.set_text_color(selection_text_colour());
        const ColorRef kept_bk = dc.set_bk_color(selection_colour());
        draw_it();
        dc.set_bk_color(kept_bk);
        dc.set_text_color(kept_text);
        return true;
    };
    if (ChangeColumn* change = shown_changes()) {
        change->read(span.first, span.last + 1, *listing_,
                     [&](int64_t k, const Directory& directory, const RowChange& row,
                         int64_t listed) { return draw(k, listed, directory, &row); });
        return;
    }
    // A file that ended early shows the rows that came.
    listing_->read(span.first, span.last + 1, [&](int64_t k, const Directory& directory) {
        return draw(k, k, directory, nullptr);
    });
}

ChangeColumn* DataArea::shown_changes() const {
    return change_ && change_->ready() ? change_.get() : nullptr;
}

int64_t DataArea::rows() const {
    const ChangeColumn* change = shown_changes();
    return change != nullptr ? change->rows().size() : count();
}

int64_t DataArea::shown_row(int64_t k) const {
    const ChangeColumn* change = shown_changes();
    return change != nullptr && k >= 0 ? change->rows().row_of_newer(k) : k;
}

int64_t DataArea::listed_row(int64_t row) const {
    const ChangeColumn* change = shown_changes();
    if (change == nullptr || row < 0) {
        return row;
    }
    const ChangeRows::Place place = change->rows().at(row);
    return place.removed ? -1 : place.index;
}

void DataArea::show_changes(int64_t older, std::function<void(const std::string& error)> on_done) {
    if (listing_->scan_id() == 0 || change_) {
        return;
    }
    change_ = std::make_unique<ChangeColumn>(
        listing_->database_path(), older, listing_->scan_id(), listing_->measure(),
        listing_->row_order(), [this, on_done = std::move(on_done)] {
            const std::string error = change_->error();
            if (!error.empty()) {
                change_.reset();
            } else if (scroller() != nullptr) {
                // The row at the top stays there while the removed ones come in above it.
                const long top = scroller()->y_pos();
                const int64_t row = top > 0 ? change_->rows().row_of_newer(top - 1) + 1 : 0;
                lay_out();
                scroller()->scroll_to(scroller()->x_pos(), static_cast<long>(row));
            }
            lay_out();
            if (on_done) {
                on_done(error);
            }
        });
}

void DataArea::hide_changes() {
    if (!change_) {
        return;
    }
    long row = 0;
    if (scroller() != nullptr && change_->ready() && scroller()->y_pos() > 0) {
        const ChangeRows::Place place = change_->rows().at(scroller()->y_pos() - 1);
        row = place.removed ? scroller()->y_pos() : static_cast<long>(place.index + 1);
    }
    change_.reset();
    lay_out();
    if (scroller() != nullptr && row > 0) {
        scroller()->scroll_to(scroller()->x_pos(), std::min<long>(row, scroll_rows(count())));
    }
}

int64_t DataArea::row_at(int x, int y) const {
    (void)x;
    const long y_pos = scroller() != nullptr ? scroller()->y_pos() : 0;
    const int64_t logical_y = y + static_cast<int64_t>(y_pos) * screen_row_height;
    const int64_t k = logical_y / screen_row_height - 1;
    // A removed directory's row (Change column) cannot be selected.
    return logical_y < screen_row_height || k >= rows() ? -1 : listed_row(k);
}

int64_t DataArea::selected_row() const {
    // The selection names the directory; a listing ordered largest first shows it elsewhere.
    return selection_.current() ? listing_->row_of(selection_.current()->index) : -1;
}

void DataArea::select(int64_t k) {
    std::optional<SelectedDirectory> directory;
    if (k >= 0 && k < count()) {
        std::string shown = listing_->shown_path(k);
        listing_->read(k, k + 1, [&](int64_t, const Directory& d) {
            directory = describe_directory(listing_->source(), d, listing_->directory_at(k), shown);
            return true;
        });
    }
    selection_.set(std::move(directory));
    if (Scroller* s = scroller(); s != nullptr && selected_row() >= 0) {
        // Row k lies at scroll row k + 1 (after the removed rows before it while the Change
        // column is shown); the rows that fit in the window are a page and one.
        const long row = static_cast<long>(std::min<int64_t>(shown_row(k) + 1, max_scroll_rows));
        const long fits = std::max(1, client_rect().bottom / screen_row_height);
        if (k == 0) {
            s->scroll_to(s->x_pos(), 0); // the space above the first row with it
        } else if (row < s->y_pos()) {
            s->scroll_to(s->x_pos(), row);
        } else if (row >= s->y_pos() + fits) {
            s->scroll_to(s->x_pos(), row - fits + 1);
        }
    }
    viewport()->update();
}

std::string DataArea::tooltip_at(int x, int y) {
    const int64_t k = row_at(x, y);
    if (k < 0) {
        return {};
    }
    std::optional<SelectedDirectory> directory;
    const std::string shown = listing_->shown_path(k);
    listing_->read(k, k + 1, [&](int64_t, const Directory& d) {
        directory = describe_directory(listing_->source(), d, k, shown);
        return true;
    });
    return directory ? directory_tooltip(*directory) : std::string();
}

void DataArea::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) {
        const QPoint p = e->position().toPoint();
        select(row_at(p.x(), p.y()));
        setFocus(Qt::MouseFocusReason);
        e->accept();
        return;
    }
    ChildWindow::mousePressEvent(e);
}

QPoint DataArea::menu_point() const {
    const long y_pos = scroller() != nullptr ? scroller()->y_pos() : 0;
    const int64_t k = selected_row();
    const int64_t y = (shown_row(k) + 1 - y_pos) * screen_row_height + screen_row_height;
    if (k < 0 || y < 0 || y > client_rect().bottom) {
        return viewport()->rect().center();
    }
    return {layout_.own_x / 2, static_cast<int>(y)};
}

void DataArea::contextMenuEvent(QContextMenuEvent* e) {
    const QPoint at = e->reason() == QContextMenuEvent::Mouse
                          ? e->globalPos()
                          : viewport()->mapToGlobal(menu_point());
    show_directory_menu(at);
    e->accept();
}

void DataArea::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier)) {
        show_directory_menu(viewport()->mapToGlobal(menu_point()));
        e->accept();
        return;
    }
    const int64_t last = count() - 1;
    const int64_t page = std::max<int64_t>(1, client_rect().bottom / screen_row_height - 1);
    const int64_t now = selected_row();
    int64_t next = -1;
    switch (e->key()) {
    case Qt::Key_Up:
        next = now < 0 ? 0 : now - 1;
        break;
    case Qt::Key_Down:
        next = now < 0 ? 0 : now + 1;
        break;
    case Qt::Key_PageUp:
        next = now < 0 ? 0 : std::max<int64_t>(0, now - page);
        break;
    case Qt::Key_PageDown:
        next = now < 0 ? 0 : std::min(last, now + page);
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = last;
        break;
    default:
        ChildWindow::keyPressEvent(e);
        return;
    }
    if (next >= 0 && next <= last) {
        select(next);
    }
    e->accept();
}

std::string DataArea::path_at(int x, int y) const {
    const long x_pos = scroller() != nullptr ? scroller()->x_pos() : 0;
    const long y_pos = scroller() != nullptr ? scroller()->y_pos() : 0;
    const int64_t logical_x = x + static_cast<int64_t>(x_pos) * screen_cell_width;
    const int64_t logical_y = y + static_cast<int64_t>(y_pos) * screen_row_height;
    const int64_t k = logical_y / screen_row_height - 1;
    if (logical_y < screen_row_height || k >= rows() || logical_x >= layout_.own_x) {
        return {};
    }
    if (ChangeColumn* change = shown_changes()) {
        return change->shown_path(k, *listing_);
    }
    return listing_->shown_path(k);
}

bool DataArea::viewportEvent(QEvent* e) {
    if (answer_tooltip(e, viewport(), [this](int x, int y) { return tooltip_at(x, y); })) {
        return true;
    }
    return ChildWindow::viewportEvent(e);
}

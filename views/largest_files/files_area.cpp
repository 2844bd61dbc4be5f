/*
 * Shows the file table as a scrolling list and handles selection, the tooltip, the file menu and
 * what a screen reader is told. Row k is drawn on scroll line k + 1, below one blank line, and
 * painting, hit testing, scrolling and the accessible rectangle all share that offset. Mouse and
 * keyboard both change the selection through select(), which scrolls, repaints and reports it. A
 * new table or a new width goes through on_size(), which measures the columns before it sets the
 * scroll ranges.
 */
#include "views/largest_files/files_area.h"

#include "platform/cp437.h"
#include "platform/gui/drawing_objects.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/message_box.h"
#include "platform/gui/scroller.h"
#include "platform/gui/translated_text.h"
#include "platform/visible_text.h"
#include "treefile/size_text.h"
#include "views/common/row_metrics.h"
#include "views/common/selection.h"
#include "views/common/shown_size_units.h"
#include "views/common/visible_records.h"
#include "views/largest_files/files_heading.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

constexpr int gap = screen_cell_width;
// In a narrower window the path column stops shrinking at 20 cells, and the area scrolls sideways
// instead.
constexpr int min_path_width = 20 * screen_cell_width;

} // namespace

FilesArea::FilesArea(QWidget* parent, FileTable table)
    : ChildWindow(parent, "Data Area"),
      AccessibleView(this, QAccessible::Table, QAccessible::ListItem), table_(std::move(table)) {
    set_scroll_bars(true, true);
    lay_out(width());
    // The horizontal range starts at 0; on_size() sets it from the measured columns.
    create_scroller(screen_cell_width, screen_row_height, 0, static_cast<long>(count()));
    menu_ = new QMenu(this);
    open_folder_ =
        menu_->addAction(QCoreApplication::translate("FilesArea", "Open Containing &Folder"));
    copy_path_ = menu_->addAction(QCoreApplication::translate("FilesArea", "&Copy Path"));
    connect(open_folder_, &QAction::triggered, this, [this] { open_containing_folder(); });
    connect(copy_path_, &QAction::triggered, this, [this] { copy_path(); });
    start_accessible();
}

QString FilesArea::accessible_text() const {
    QString title = windowTitle();
    for (const QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        // The nearest enclosing MDI child gives the title; without one the area's own title stays.
        if (dynamic_cast<const MdiChild*>(w) != nullptr) {
            title = w->windowTitle();
            break;
        }
    }
    // The count is formatted as a size in bytes for its commas, as in "1,000".
    return QCoreApplication::translate("FilesArea", "%1, %2 files")
        .arg(title, QString::fromStdString(size_text(count(), SizeUnits::bytes)));
}

std::optional<AccessibleItem> FilesArea::accessible_item() const {
    if (selected_ < 0 || selected_ >= count()) {
        return std::nullopt;
    }
    const FileRow& row = table_.rows[static_cast<size_t>(selected_)];
    const SizeUnits units = shown_size_units();
    QString size = QString::fromStdString(size_text(row.size, units));
    // In bytes the text is a bare number, so the word is added; in units it already carries one.
    if (units == SizeUnits::bytes) {
        size = QCoreApplication::translate("FilesArea", "%1 bytes").arg(size);
    }
    QRect place;
    const long y_pos = scroller() != nullptr ? scroller()->y_pos() : 0;
    // Row 4 with y_pos 2 lies at (4 + 1 − 2) × 15 = 45. A row scrolled out of view is still
    // reported, with an empty rectangle.
    const int64_t top = (selected_ + 1 - y_pos) * screen_row_height;
    if (top >= 0 && top < viewport()->height()) {
        place = QRect(0, static_cast<int>(top), viewport()->width(), screen_row_height);
    }
    return AccessibleItem{QString::fromStdString(visible_text(std::string(row.name()))),
                          QCoreApplication::translate("FilesArea", "Size: %1, Path: %2")
                              .arg(size, QString::fromStdString(visible_text(row.path))),
                          place};
}

void FilesArea::replace_table(FileTable table) {
    // The path is copied before the old rows go, because row numbers mean nothing in the new
    // table. If the path is not found there, nothing is selected.
    const std::string selected_path = selected_ >= 0 && selected_ < count()
                                          ? table_.rows[static_cast<size_t>(selected_)].path
                                          : std::string();
    table_ = std::move(table);
    selected_ = -1;
    for (int64_t k = 0; !selected_path.empty() && k < count() && selected_ < 0; ++k) {
        if (table_.rows[static_cast<size_t>(k)].path == selected_path) {
            selected_ = k;
        }
    }
    // The window has kept its size, but the row count and the widest size may differ, so columns
    // and scroll ranges are worked out again.
    on_size(client_rect().right, client_rect().bottom);
}

// The gate for both menu commands: null without a selection or when the shown path is not the
// native one. The pointer leads into table_.rows, so it holds only until the table is replaced.
const FileRow* FilesArea::usable_selection() const {
    if (selected_ < 0 || selected_ >= count()) {
        return nullptr;
    }
    const FileRow& row = table_.rows[static_cast<size_t>(selected_)];
    return row.exact_path ? &row : nullptr;
}

QMenu* FilesArea::file_menu() {
    const bool usable = usable_selection() != nullptr;
    open_folder_->setEnabled(usable);
    copy_path_->setEnabled(usable);
    return menu_;
}

void FilesArea::show_file_menu(const QPoint& global_pos) {
    // popup() returns at once, and the table may change while the menu is open; the commands
    // therefore ask usable_selection() again when they run.
    file_menu()->popup(global_pos);
}

void FilesArea::open_containing_folder() {
    const FileRow* row = usable_selection();
    if (row == nullptr) {
        return;
    }
    // "/home/film.mkv" has name_at 6 and gives "/home"; "/film.mkv" has name_at 1 and would give
    // an empty string, hence the root.
    const std::string folder =
        row->name_at <= 1 ? std::string("/") : row->path.substr(0, row->name_at - 1);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)))) {
        message_box(this,
                    cp437_from_utf8(filled_in(
                        translated_utf8("FilesArea", "No file manager could open %1: the desktop "
                                                     "has no program for folders."),
                        {visible_text(folder)})),
                    cp437_from_utf8(translated_utf8("FilesArea", "INFO")),
                    MB_OK | MB_ICONEXCLAMATION);
    }
}

void FilesArea::copy_path() {
    if (const FileRow* row = usable_selection()) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(row->path));
    }
}

FilesArea::~FilesArea() {
    release_scroller();
}

// Text can be measured only through a device context, and outside a paint there is none, so a
// one-pixel image serves as the device. It must outlive the context made on it.
void FilesArea::lay_out(int width) {
    QImage probe(1, 1, QImage::Format_RGB32);
    const DeviceContext dc(probe);
    layout_ = file_layout(dc, table_.widest(), screen_row_height, gap, width, min_path_width);
}

void FilesArea::on_size(int w, int h) {
    (void)h;
    lay_out(w);
    // Rounded up to whole cells. With paths from 256 and a width of 300, the path column takes its
    // least 160 and ends at 416; that makes 53 columns against 37 in view, a range of 16.
    const long columns = (layout_.right() + gap + screen_cell_width - 1) / screen_cell_width;
    scroller()->set_range(std::max<long>(0, columns - w / screen_cell_width),
                          static_cast<long>(count()));
    viewport()->update();
    if (heading_ != nullptr) {
        heading_->viewport()->update();
    }
}

void FilesArea::paint(DeviceContext& dc, const Rect& update) {
    if (heading_ != nullptr) {
        heading_->viewport()->update();
    }
    if (table_.rows.empty()) {
        draw_message(dc, 5, screen_row_height, screen_row_height, table_.message);
        return;
    }
    // A font taller than the row hangs into the rows below, so a row counts as touched for the
    // full height of its text.
    const int extent = std::max(screen_row_height, dc.get_text_metrics().tmHeight);
    const RecordSpan span = records_meeting(update.top, update.bottom, count(), extent);
    for (int64_t k = span.first; k <= span.last; ++k) {
        const int y = static_cast<int>(screen_row_height * (k + 1));
        if (k == selected_) {
            // The bar reaches past the path column even when only a narrow strip is repainted.
            const int right = std::max(update.right, layout_.right() + gap);
            dc.fill_rect(Rect{0, y, right, y + screen_row_height},
                         Brush::solid(selection_colour()));
            const ColorRef old_text = dc.set_text_color(selection_text_colour());
            const ColorRef old_bk = dc.set_bk_color(selection_colour());
            draw_file_row(dc, table_.rows[static_cast<size_t>(k)], y, layout_, shown_size_units());
            // Restored so that the rows after the selected one are drawn in the normal colours.
            dc.set_bk_color(old_bk);
            dc.set_text_color(old_text);
        } else {
            draw_file_row(dc, table_.rows[static_cast<size_t>(k)], y, layout_, shown_size_units());
        }
    }
}

int64_t FilesArea::row_at(int x, int y) const {
    (void)x;
    const long y_pos = scroller() != nullptr ? scroller()->y_pos() : 0;
    const int64_t logical_y = y + static_cast<int64_t>(y_pos) * screen_row_height;
    // At y = 50 with y_pos 2 the logical y is 80, and 80 / 15 − 1 gives row 4. The blank first
    // line would give −1 and is caught by the test below, as is any point above it.
    const int64_t k = logical_y / screen_row_height - 1;
    if (logical_y < screen_row_height || k >= count()) {
        return -1;
    }
    return k;
}

std::string FilesArea::path_at(int x, int y) const {
    const int64_t k = row_at(x, y);
    return k < 0 ? std::string() : table_.rows[static_cast<size_t>(k)].path;
}

// A row outside the table leaves the selection as it was, while −1 clears it, so the result of
// row_at() can be passed straight in.
void FilesArea::select(int64_t k, ScrollTo scroll) {
    if (k < -1 || k >= count()) {
        return;
    }
    selected_ = k;
    if (k >= 0 && scroller() != nullptr) {
        Scroller& s = *scroller();
        // Row k is scroll line k + 1; the first row also shows the blank line above it.
        const long line = static_cast<long>(k + 1);
        // At least one line, since a page of 0 would scroll one line beyond the row.
        const long page = std::max(1, s.y_page());
        const bool in_view = line >= s.y_pos() && line < s.y_pos() + page;
        if (k == 0) {
            s.scroll_to(s.x_pos(), 0);
        } else if (scroll == ScrollTo::middle && !in_view) {
            s.scroll_to(s.x_pos(), std::max(0L, line - page / 2));
        } else if (line < s.y_pos()) {
            s.scroll_to(s.x_pos(), line);
        } else if (line >= s.y_pos() + page) {
            s.scroll_to(s.x_pos(), line - page + 1);
        }
    }
    viewport()->update();
    tell_accessible_item();
}

bool FilesArea::viewportEvent(QEvent* e) {
    if (answer_tooltip(e, viewport(),
                       [this](int x, int y) { return visible_text(path_at(x, y)); })) {
        return true;
    }
    if (e->type() == QEvent::ContextMenu) {
        auto* menu = static_cast<QContextMenuEvent*>(e);
        // A right click first selects the row under the pointer, so the menu acts on that file;
        // beside the rows it clears the selection and the items are greyed. From the keyboard the
        // selection stays.
        if (menu->reason() == QContextMenuEvent::Mouse) {
            select(row_at(menu->pos().x(), menu->pos().y()));
        }
        show_file_menu(menu->globalPos());
        return true;
    }
    if (e->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(e);
        if (mouse->button() == Qt::LeftButton) {
            const QPoint at = mouse->position().toPoint();
            select(row_at(at.x(), at.y()));
            // Taking the focus lets the arrow keys carry on from the clicked row.
            setFocus(Qt::MouseFocusReason);
            return true;
        }
    }
    return ChildWindow::viewportEvent(e);
}

void FilesArea::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier)) ||
        e->key() == Qt::Key_Menu) {
        // The menu opens at the middle of the selected row, kept within the viewport when that row
        // is scrolled away: row 4 with y_pos 2 gives 75 + 7 − 30 = 52. This comes before the
        // selection test, so the menu opens without a selection too.
        const int y = static_cast<int>(
            std::clamp<int64_t>(screen_row_height * (selected_ + 1) + screen_row_height / 2 -
                                    (scroller() ? scroller()->y_pos() * screen_row_height : 0),
                                0, viewport()->height()));
        show_file_menu(viewport()->mapToGlobal(QPoint(2 * screen_cell_width, y)));
        e->accept();
        return;
    }
    if (selected_ < 0 || scroller() == nullptr) {
        ChildWindow::keyPressEvent(e);
        return;
    }
    const int64_t page = std::max(1, scroller()->y_page());
    int64_t to = selected_;
    switch (e->key()) {
    case Qt::Key_Up:
        to = selected_ - 1;
        break;
    case Qt::Key_Down:
        to = selected_ + 1;
        break;
    case Qt::Key_PageUp:
        to = selected_ - page;
        break;
    case Qt::Key_PageDown:
        to = selected_ + page;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = count() - 1;
        break;
    default:
        ChildWindow::keyPressEvent(e);
        return;
    }
    // Steps past either end stop at the first or last row. A selection means there is at least one
    // row, so the upper bound is not below 0, as clamp requires.
    select(std::clamp<int64_t>(to, 0, count() - 1));
    e->accept();
}

/*
 * Shows one drive's directories as a treemap that is worked out off the window's thread and
 * painted from a finished bitmap. A change of size, zoom or file tiles ends in ask_for_map, which
 * records what is wanted and starts a job when none runs; take_result installs the finished map
 * and asks again, so the window catches up with its latest state. Directories are numbers into
 * tree_, valid for one source only, so reload carries the zoom and the selection across as
 * SelectedDirectory values. The first job has source_ to itself until its result arrives.
 */
#include "views/spacemap/space_map_window.h"

#include "charts/measure_text.h"
#include "charts/space_legend.h"
#include "platform/gui/printer.h"
#include "platform/gui/translated_text.h"
#include "platform/visible_text.h"
#include "treefile/formatting.h"
#include "treefile/size_text.h"
#include "views/common/shown_size_units.h"
#include "views/common/view_title.h"
#include "views/spacemap/space_map_drawing.h"
#include "views/spacemap/space_map_labels.h"
#include "views/spacemap/space_map_legend.h"
#include "views/spacemap/space_map_printout.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

/// A finished map, made on the thread and handed to the window.
struct SpaceMapWindow::Result {
    // What this map was made for, which may no longer be what the window wants; take_result keeps
    // it as shown_ to compare with wanted_.
    Request request;
    // The tree the job was given, or the one it has just read when the window had none yet.
    std::shared_ptr<const SpaceTree> tree;
    std::shared_ptr<const SpaceLayout> layout;
    RgbImage image;
};

namespace {

// A size as the tooltip says it: "1,234 bytes" in bytes, "1.2 KB" in units.
std::string bytes_text(int64_t bytes) {
    const SizeUnits units = shown_size_units();
    const std::string text = size_text(bytes, units);
    if (units != SizeUnits::bytes) {
        return text;
    }
    // The number itself picks singular or plural, so 1 gives "1 byte" and 0 gives "0 bytes".
    return filled_in(bytes == 1 ? translated_utf8("SpaceMapWindow", "%1 byte")
                                : translated_utf8("SpaceMapWindow", "%1 bytes"),
                     {text});
}

// "Size: 1,234 bytes", or "On disk: ..." in the disk measure.
std::string weight_text(bool disk, int64_t bytes) {
    return filled_in(disk ? translated_utf8("SpaceMapWindow", "On disk: %1")
                          : translated_utf8("SpaceMapWindow", "Size: %1"),
                     {bytes_text(bytes)});
}

} // namespace

SpaceMapWindow::SpaceMapWindow(MdiFrame* frame, std::string_view cp437_title, Printer* printer,
                               char drive_letter, const ScanOptions& scan_options, Measure measure,
                               bool file_tiles)
    : MdiChild(frame, cp437_title), AccessibleView(this, QAccessible::Chart, QAccessible::ListItem),
      base_title_(windowTitle().toStdString()), asked_measure_(measure), file_tiles_(file_tiles),
      printer_(printer), scan_options_(scan_options) {
    setObjectName(QStringLiteral("BRVSPACEWIN"));
    set_icon(1104);
    set_border(false);
    set_initial_size(480, 360);
    viewport()->setMouseTracking(true);
    legend_ = new SpaceMapLegend(this);
    // Keeps a strip free below the viewport, which resizeEvent fills with the legend, so that map
    // pixels and viewport pixels stay the same.
    setViewportMargins(0, 0, 0, legend_->band_height());
    selection_.link_to(this);
    source_ = std::make_unique<SpaceMapSource>(drive_letter, scan_options, measure);
    follower_.follow(source_->source());
    // Needs source_ to be in place, and builds on base_title_, which was taken from the window
    // before any suffix was added.
    update_title();
    commands().on_command(view_command::print_request, [this] { print(); });
    commands().on_command(space_map_command::zoom_out, [this] { zoom_out(); });
    commands().on_command(space_map_command::zoom_in, [this] { zoom_in(selected_); });
    start_accessible();
}

// The job goes first of the members that it reads: it is waited for before the source goes.
SpaceMapWindow::~SpaceMapWindow() {
    job_.cancel();
}

// The first map is asked for here and not in the constructor. A size event that asks as well does
// no harm: while a job runs, asking only renews wanted_.
void SpaceMapWindow::setup_window() {
    MdiChild::setup_window();
    ask_for_map();
}

// A finished map is not enough: after a resize or a zoom the old layout is still there, but shown_
// differs from wanted_ until the new one is taken.
bool SpaceMapWindow::map_ready() const {
    return !working_ && layout_ != nullptr && shown_ == wanted_;
}

void SpaceMapWindow::on_size(int, int) {
    ask_for_map();
}

// While a job runs, only wanted_ changes and later requests overwrite earlier ones. If the window
// grows from 480 to 500, 510 and 520 pixels wide during one job, take_result's closing call starts
// a single further job, for 520.
void SpaceMapWindow::ask_for_map() {
    const Rect client = client_rect();
    // A source that keeps no files (a tree file) lays the map out as without them.
    wanted_ = {root_, std::max(client.width(), 0), std::max(client.height(), 0),
               file_tiles_ && files_ != nullptr && !files_->sizes.empty()};
    if (!working_ && !(layout_ && shown_ == wanted_)) {
        start_job();
    }
}

void SpaceMapWindow::start_job() {
    working_ = true;
    // The first job reads the directories too: until its result is taken, the window leaves
    // the source to it (every use of the source waits for a map).
    SpaceMapSource* source = tree_ ? nullptr : source_.get();
    // The job holds its own share of the files, so the window may drop files_ meanwhile.
    std::shared_ptr<const SpaceMapFiles> files = wanted_.files ? files_ : nullptr;
    // The work captures copies and shared pointers but not the window, so it cannot touch members
    // that change while it runs. Exactly one of tree and source is set: with a tree the source is
    // not read at all. The stop token is ignored, so a cancelled job still runs to its end.
    job_.start(
        [request = wanted_, tree = tree_, source, files](std::stop_token) {
            Result result;
            result.request = request;
            result.tree = tree ? tree : std::make_shared<const SpaceTree>(source->take_nodes());
            auto layout = std::make_shared<SpaceLayout>(
                lay_out_space(*result.tree, result.request.root, result.request.width,
                              result.request.height, {}, files ? &files->sizes : nullptr));
            shade_space_map(*layout, result.image);
            result.layout = std::move(layout);
            return result;
        },
        [this](Result result) { take_result(std::move(result)); });
}

// Order matters here. The tree, layout and request must be in place before the labels, the
// selection and the legend, which read them, and working_ must be false before the last call, or
// no further job could start.
void SpaceMapWindow::take_result(Result result) {
    working_ = false;
    tree_ = result.tree;
    layout_ = result.layout;
    shown_ = result.request;
    bitmap_ = space_map_bitmap(result.image);
    if (QImage* pixels = bitmap_.image()) {
        // The labels go into the bitmap once: a paint only copies it.
        DeviceContext dc(*pixels);
        draw_space_labels(dc, 0, 0, *layout_, result.image,
                          [this](const SpaceTile& tile) { return label_of(tile); });
    }
    // A selection carried over a reload waits until now because select refuses every number while
    // there is no tree. reselect_ is cleared first so that it is used once.
    if (reselect_ >= 0) {
        const int32_t k = reselect_;
        reselect_ = -1;
        select(k);
    }
    update_legend();
    viewport()->update();
    if (file_tiles_ && !files_) {
        // The tree is here now, and the source is the window's again: the files are placed.
        files_ = std::make_shared<const SpaceMapFiles>(source_->largest_files(*tree_));
    }
    // Starts a second job when files were just found, as wanted_.files then turns true while the
    // map shown was made without them; does nothing when the map already fits.
    ask_for_map();
}

// Finding the files reads the source, so without a tree or during a job it is left to take_result.
// Switching off keeps files_, and switching on again before a reload needs no second read.
void SpaceMapWindow::show_file_tiles(bool on) {
    file_tiles_ = on;
    if (on && !files_ && tree_ && !working_) {
        files_ = std::make_shared<const SpaceMapFiles>(source_->largest_files(*tree_));
    }
    ask_for_map();
}

void SpaceMapWindow::reload(const ScanOptions& scan_options) {
    // The running job reads the old source: it is let finish and its map is not taken.
    job_.cancel();
    working_ = false;
    // The zoomed and the selected directory are taken down as SelectedDirectory values while the
    // old source still exists, since number 12 in the old tree may be another directory in the new
    // one.
    std::optional<SelectedDirectory> zoomed;
    if (tree_ && root_ != 0) {
        zoomed = source_->selected(root_);
    }
    const std::optional<SelectedDirectory> chosen = selection_.current();
    selected_ = -1;
    // The names are kept by directory number, so they would label the wrong directories of the new
    // source.
    names_.clear();
    const char drive = source_->drive_letter();
    source_ = std::make_unique<SpaceMapSource>(drive, scan_options, asked_measure_);
    follower_.follow(source_->source());
    // find gives −1 for a directory that is gone, which becomes 0: the map falls back to the whole
    // drive.
    root_ = zoomed ? std::max(source_->find(*zoomed), 0) : 0;
    // While the new map is being made, selected_ is −1 but selection_ still holds the directory;
    // it is emptied now only if the new source lacks it.
    reselect_ = chosen ? source_->find(*chosen) : -1;
    if (reselect_ < 0) {
        selection_.set(std::nullopt);
    }
    // The old picture stays until the new map is finished; nothing else of it is used.
    tree_.reset();
    // Without a layout, clicks and tooltips find no tile, so the old picture cannot be used to
    // pick a directory by an outdated number. Without a tree, the next job reads the directories
    // anew.
    layout_.reset();
    files_.reset();
    // Must come before ask_for_map: for a zoomed map the title reads the source, which the job
    // then takes for itself.
    update_title();
    ask_for_map();
}

void SpaceMapWindow::show_measure(Measure measure) {
    // Compared with the measure asked for, not the source's own: a tree file stays apparent when
    // disk is asked, and comparing with that would reload on every repeated request for disk.
    if (measure != asked_measure_) {
        asked_measure_ = measure;
        reload(scan_options_);
    }
}

// Sets the number and the directory together. A number out of range, or a directory that cannot be
// read, clears both, so −1 is the plain way to select nothing.
void SpaceMapWindow::select(int32_t k) {
    std::optional<SelectedDirectory> directory;
    if (tree_ && k >= 0 && k < tree_->size()) {
        directory = source_->selected(k);
    }
    selected_ = directory ? k : -1;
    selection_.set(std::move(directory));
    viewport()->update();
    tell_accessible_item();
}

QString SpaceMapWindow::accessible_text() const {
    const int64_t n = tree_ ? tree_->size() : 0;
    // size_text in bytes serves only to group the digits of the count, as in "1,234 tiles".
    return QCoreApplication::translate("SpaceMapWindow", "%1, %2 tiles")
        .arg(windowTitle(), QString::fromStdString(size_text(n, SizeUnits::bytes)));
}

std::optional<AccessibleItem> SpaceMapWindow::accessible_item() const {
    const std::optional<SelectedDirectory>& d = selection_.current();
    if (!d || selected_ < 0) {
        return std::nullopt;
    }
    // Stays an empty rectangle when the directory has no box of its own in the present layout.
    QRect place;
    if (const SpaceBox* box = layout_ ? layout_->box_of(selected_) : nullptr) {
        const PixelRect p = pixels_of(box->rect);
        place = QRect(p.left, p.top, p.right - p.left, p.bottom - p.top);
    }
    return accessible_directory(*d, place);
}

void SpaceMapWindow::follow_selection(const SelectedDirectory& directory) {
    // A scan and a tree file name their directories differently: neither is found in the other.
    if (!tree_ || directory.from_database != source_->source().exact()) {
        return;
    }
    const int32_t k = source_->find(directory);
    if (k < 0 || k >= tree_->size()) {
        return;
    }
    // Zoomed out to the nearest directory above both the one zoomed into and k.
    int32_t zoom = root_;
    // Relies on pre-order, where a parent's number is lower than its child's: climbing from d
    // either lands on top or passes it. With top 5, the chain 12, 9, 5 is below it; the chain 12,
    // 3 is not.
    const auto below = [this](int32_t d, int32_t top) {
        while (d > top) {
            d = tree_->node(d).parent;
        }
        return d == top;
    };
    // Ends at 0 at the latest, as every directory lies below the root. A directory already inside
    // the zoomed one leaves the zoom as it is.
    while (zoom > 0 && !below(k, zoom)) {
        zoom = std::max(tree_->node(zoom).parent, 0);
    }
    if (zoom != root_) {
        root_ = zoom;
        update_title();
        ask_for_map();
    }
    select(k);
}

bool SpaceMapWindow::can_zoom_into(int32_t k) const {
    if (!tree_ || k <= 0 || k >= tree_->size() || k == root_) {
        return false;
    }
    const std::span<const int32_t> children = tree_->children(k);
    // Largest first: the first child holds bytes when any does.
    return !children.empty() && tree_->weight(children.front()) > 0;
}

// Works from the layout's root and not root_, which a zoom changes at once while the old layout is
// still shown. Climbing stops at that root because nothing above it is part of the map.
const SpaceBox* SpaceMapWindow::outlined_box() const {
    if (!layout_ || !tree_ || selected_ < 0 || selected_ >= tree_->size()) {
        return nullptr;
    }
    for (int32_t k = selected_; k >= 0; k = tree_->node(k).parent) {
        if (const SpaceBox* box = layout_->box_of(k)) {
            return box;
        }
        if (k == layout_->root) {
            break;
        }
    }
    return nullptr;
}

// The reference stays valid while other names are added, as an unordered_map does not move its
// elements, but reload clears them all.
const std::string& SpaceMapWindow::name_of(int32_t k) {
    auto found = names_.find(k);
    if (found == names_.end()) {
        found = names_.emplace(k, source_->name_of(k)).first;
    }
    return found->second;
}

TileLabel SpaceMapWindow::label_of(const SpaceTile& tile) {
    if (const std::string* path = file_path_of(tile)) {
        const int64_t bytes = files_->sizes.at(tile.node)[static_cast<size_t>(tile.file)];
        // Without a slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole text is
        // the name; "/a/b.txt" gives "b.txt".
        return {visible_text(path->substr(path->find_last_of('/') + 1)),
                label_size_text(bytes, shown_size_units())};
    }
    // A tile for a directory's own files shows the weight of those files alone, any other the
    // weight of the whole directory.
    const int64_t bytes = tile.files ? tree_->files_weight(tile.node) : tree_->weight(tile.node);
    return {tile_name(tile, visible_text(name_of(tile.node))),
            label_size_text(bytes, shown_size_units())};
}

// sizes and paths run in parallel, so tile.file is an index into both. Callers look up the size
// only after a path was found here.
const std::string* SpaceMapWindow::file_path_of(const SpaceTile& tile) const {
    if (tile.file < 0 || !files_) {
        return nullptr;
    }
    const auto found = files_->paths.find(tile.node);
    if (found == files_->paths.end() || static_cast<size_t>(tile.file) >= found->second.size()) {
        return nullptr;
    }
    return &found->second[static_cast<size_t>(tile.file)];
}

void SpaceMapWindow::update_legend() {
    std::vector<LegendItem> items;
    if (tree_) {
        // Uses the root of the map shown, not root_, which may already be ahead of it.
        for (const SpaceLegendEntry& entry : space_legend(*tree_, shown_.root)) {
            const std::string name = visible_text(name_of(entry.node));
            items.push_back(
                {entry.colour,
                 entry.root_files
                     ? filled_in(translated_utf8("SpaceMapWindow", "%1 (files)"), {name})
                     : name});
        }
    }
    legend_->set_items(std::move(items));
}

void SpaceMapWindow::resizeEvent(QResizeEvent* e) {
    MdiChild::resizeEvent(e);
    const QRect map = viewport()->geometry();
    // QRect's bottom is its last row, so for a map 300 rows high from 0 it is 299 and the legend
    // starts at 300.
    legend_->setGeometry(map.left(), map.bottom() + 1, map.width(), legend_->band_height());
}

void SpaceMapWindow::paint(DeviceContext& dc, const Rect&) {
    if (bitmap_.empty()) {
        dc.text_out(8, 8, translated_cp437("SpaceMapWindow", "Laying out the map ..."));
        return;
    }
    // The outline is drawn over the bitmap at each paint, so a new selection needs a repaint but
    // no new map.
    draw_space_map(dc, 0, 0, bitmap_, outlined_box());
}

std::string SpaceMapWindow::measure_words() const {
    if (source_->measure() == Measure::disk) {
        return translated_utf8("SpaceMapWindow", "on disk");
    }
    if (asked_measure_ == Measure::disk) {
        return translated_utf8("SpaceMapWindow",
                               "apparent sizes (the tree file holds no disk usage)");
    }
    return translated_utf8("SpaceMapWindow", "apparent size");
}

void SpaceMapWindow::update_title() {
    std::string title =
        base_title_ + shown_measure_suffix(asked_measure_, source_->source().has_disk_usage());
    // Zoomed in, the title names the directory shown instead of the drive's root.
    const std::string place = root_ != 0 ? source_->figures_of(root_).path : std::string();
    setWindowTitle(QString::fromStdString(view_title(title, source_->source(), place)));
}

// Changes the zoom and title at once, while the picture follows when its job is done. The check
// also turns away −1, so callers may pass selected_ as it is.
void SpaceMapWindow::zoom_in(int32_t directory) {
    if (!can_zoom_into(directory)) {
        return;
    }
    root_ = directory;
    update_title();
    ask_for_map();
}

void SpaceMapWindow::zoom_out() {
    if (!tree_ || root_ == 0) {
        return;
    }
    root_ = std::max(tree_->node(root_).parent, 0);
    update_title();
    ask_for_map();
}

std::string SpaceMapWindow::tooltip_at(int x, int y) {
    if (!layout_ || !tree_) {
        return {};
    }
    const SpaceTile* tile = layout_->tile_at(x, y);
    if (tile == nullptr) {
        return {};
    }
    const bool disk = source_->measure() == Measure::disk;
    // A file's tile gets only its path and size. A directory's own files tile goes on below and
    // shows the figures of the whole directory.
    if (const std::string* path = file_path_of(*tile)) {
        const int64_t bytes = files_->sizes.at(tile->node)[static_cast<size_t>(tile->file)];
        return visible_text(*path) + "\n" + weight_text(disk, bytes);
    }
    const SpaceFigures figures = source_->figures_of(tile->node);
    std::string text = visible_text(figures.path);
    // The weight the map gives it, which a tree file's blank cumulative figure does not lower.
    text += "\n" + weight_text(disk, tree_->weight(tile->node));
    text += "\n" + filled_in(figures.files == 1
                                 ? translated_utf8("SpaceMapWindow", "Own files: %1 in %2 file")
                                 : translated_utf8("SpaceMapWindow", "Own files: %1 in %2 files"),
                             {bytes_text(figures.own), std::to_string(figures.files)});
    const size_t subdirs = tree_->children(tile->node).size();
    text += "\n" + filled_in(translated_utf8("SpaceMapWindow", "Subdirectories: %1"),
                             {std::to_string(subdirs)});
    return text;
}

std::vector<std::string> SpaceMapWindow::printed_heading() {
    std::vector<std::string> lines;
    lines.push_back(
        filled_in(translated_utf8("SpaceMapWindow", "Drive %1 Space Map, %2, scanned %3"),
                  {std::string(1, source_->drive_letter()), measure_words(),
                   scan_time_text(source_->scan_time())}));
    if (root_ != 0) {
        lines.push_back(visible_text(source_->figures_of(root_).path));
    }
    return lines;
}

void SpaceMapWindow::draw_printed(DeviceContext& dc, int x, int y, int width, int height) {
    if (!tree_ || width <= 0 || height <= 0) {
        return;
    }
    // The legend under the map, as many lines as it needs up to three.
    std::vector<LegendItem> items = legend_->items();
    // The legend's height is needed before the map can be laid out, so this call is made for its
    // result; the legend is placed under the map at the end.
    const int legend_height = draw_space_legend(dc, x, 0, width, items, 3, false);
    const int gap = dc.get_text_metrics().tmHeight / 2;
    height -= legend_height + gap;
    if (height <= 0) {
        return;
    }
    const Rect client = client_rect();
    int map_width = width;
    int map_height = height;
    if (client.width() > 0 && client.height() > 0) {
        // The smaller ratio keeps the window's proportions within the page. A 480 × 360 window on
        // 2400 × 3000 pixels gives ratios 5 and 8.33, so the map is 2400 × 1800.
        const double scale =
            std::min(double(width) / client.width(), double(height) / client.height());
        map_width = std::max(1, static_cast<int>(client.width() * scale));
        map_height = std::max(1, static_cast<int>(client.height() * scale));
    }
    // Laid out for the page's own pixels instead of enlarging the window's bitmap, so small
    // directories can get tiles that the screen had no room for. It is drawn without the
    // selection's outline.
    const SpaceLayout page = lay_out_space(*tree_, root_, map_width, map_height, {},
                                           shown_.files && files_ ? &files_->sizes : nullptr);
    RgbImage image;
    shade_space_map(page, image);
    draw_space_map(dc, x, y, space_map_bitmap(image), nullptr);
    draw_space_labels(dc, x, y, page, image,
                      [this](const SpaceTile& tile) { return label_of(tile); });
    draw_space_legend(dc, x, y + map_height + gap, width, items, 3);
}

void SpaceMapWindow::print() {
    if (printer_ == nullptr) {
        return;
    }
    if (!tree_ && job_.started()) {
        // Printed at once after opening: the first map is waited for here.
        job_.wait();
    }
    if (!tree_) {
        return;
    }
    SpaceMapPrintout printout(*this);
    printer_->print(this, printout);
}

bool SpaceMapWindow::viewportEvent(QEvent* e) {
    switch (e->type()) {
    case QEvent::Paint:
        // Just after the window has grown, the bitmap is still the smaller old one; the usual path
        // is then taken.
        if (!bitmap_.empty() && bitmap_.width() >= viewport()->width() &&
            bitmap_.height() >= viewport()->height()) {
            // The map covers the whole client area: it is copied without clearing the area
            // first, which would write every pixel twice.
            QPainter painter(viewport());
            painter.setClipRegion(static_cast<QPaintEvent*>(e)->region());
            DeviceContext dc(painter, *viewport());
            paint(dc, client_rect());
            return true;
        }
        return MdiChild::viewportEvent(e);
    case QEvent::ToolTip:
        return answer_tooltip(e, viewport(), [this](int x, int y) { return tooltip_at(x, y); });
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(e);
        // The right button selects too, so that the context menu acts on the directory under the
        // pointer. A press outside every tile clears the selection.
        if ((mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton) && layout_) {
            const QPoint p = mouse->position().toPoint();
            const SpaceTile* tile = layout_->tile_at(p.x(), p.y());
            select(tile ? tile->node : -1);
        }
        setFocus(Qt::MouseFocusReason);
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(e);
        if (mouse->button() == Qt::LeftButton && layout_) {
            const QPoint p = mouse->position().toPoint();
            if (const SpaceTile* tile = layout_->tile_at(p.x(), p.y())) {
                // Selecting comes before zooming, so a directory that zoom_in refuses, such as one
                // without subdirectories, is still selected.
                select(tile->node);
                zoom_in(tile->node);
            }
        }
        return true;
    }
    default:
        return MdiChild::viewportEvent(e);
    }
}

void SpaceMapWindow::show_menu(const QPoint& global_pos) {
    QMenu menu(this);
    if (QMenu* directory = directory_menu()) {
        // The frame's own items, greyed or enabled as its menu bar has them.
        menu.addActions(directory->actions());
        menu.addSeparator();
    }
    QAction* in = menu.addAction(QCoreApplication::translate("SpaceMapWindow", "Zoom &In"));
    in->setEnabled(can_zoom_into(selected_));
    QAction* out = menu.addAction(QCoreApplication::translate("SpaceMapWindow", "Zoom &Out"));
    out->setEnabled(root_ != 0);
    // exec runs an event loop, so a map or a reload may arrive while the menu is open. The zoom
    // therefore uses selected_ as it is afterwards, and zoom_in checks it again. A dismissed menu
    // returns null, which matches neither action.
    QAction* chosen = menu.exec(global_pos);
    if (chosen == in) {
        zoom_in(selected_);
    } else if (chosen == out) {
        zoom_out();
    }
}

void SpaceMapWindow::contextMenuEvent(QContextMenuEvent* e) {
    QPoint at = e->globalPos();
    if (e->reason() != QContextMenuEvent::Mouse) {
        // From the keyboard: at the selected directory, else in the middle of the map.
        at = viewport()->mapToGlobal(viewport()->rect().center());
        // A selected directory too small for a box of its own leaves the menu in the middle of the
        // map.
        if (const SpaceBox* box =
                layout_ && selected_ >= 0 ? layout_->box_of(selected_) : nullptr) {
            const PixelRect p = pixels_of(box->rect);
            at = viewport()->mapToGlobal(QPoint((p.left + p.right) / 2, (p.top + p.bottom) / 2));
        }
    }
    show_menu(at);
    e->accept();
}

void SpaceMapWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier)) {
        // Sent as a keyboard request, so contextMenuEvent ignores the pointer's position and
        // places the menu by the selection.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
        contextMenuEvent(&menu);
        e->accept();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Backspace:
        zoom_out();
        e->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        zoom_in(selected_);
        e->accept();
        return;
    default:
        MdiChild::keyPressEvent(e);
    }
}

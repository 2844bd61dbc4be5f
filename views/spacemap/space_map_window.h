#pragma once

#include "charts/cushion.h"
#include "charts/space_layout.h"
#include "platform/gui/accessible_view.h"
#include "platform/gui/drawing_objects.h"
#include "platform/gui/mdi_child.h"
#include "scan/scan_options.h"
#include "views/common/background_job.h"
#include "views/common/change_follower.h"
#include "views/common/measured_view.h"
#include "views/common/selection.h"
#include "views/common/view_protocol.h"
#include "views/spacemap/space_map_source.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

class Printer;
class SpaceMapLegend;
struct TileLabel;
struct ScanOptions;

namespace space_map_command {
/// To a space map: zoom out to the parent of the directory that fills it.
constexpr int zoom_out = 1201;
/// To a space map: zoom into the selected directory.
constexpr int zoom_in = 1202;
} // namespace space_map_command

/// The space map window "BRVSPACEWIN": the whole drive as one rectangle, cut into one per
/// directory in proportion to its size (charts/space_layout.h), shaded as cushions in the
/// colours of the top-level directories (charts/cushion.h).
///
/// The constructor finds the drive's directories (space_map_source.h: the newest complete
/// database scan, else the tree file, scanning first when there is neither) and counts itself as
/// a printable view. Reading the scan's rows, laying out and shading run on a thread of their own:
/// each size and zoom asks for a map, the window keeps the last finished one and paints from it, so
/// a paint only copies pixels; until the first map is finished the client area stays white.
///
/// Every tile large enough says what it is: its directory's name and, where there is room, its
/// size (space_map_labels.h). Below the map a band of two lines, the legend
/// (space_map_legend.h), names the top-level directory of each colour; the colours stay with
/// their directories when the map is zoomed (charts/space_layout.h, space_colour). With file
/// tiles (show_file_tiles) the largest files of the drive's scan have tiles of their own inside
/// their directories', named after the file, whose tooltip gives the file's path and size.
///
/// The mouse: hovering shows the directory's full path and sizes in a tooltip, a click (either
/// button) selects it (outlined; a directory's own files tile selects the directory) for the
/// frame's Directory commands, a double click zooms into it so that it fills the window, unless
/// nothing below it holds bytes (can_zoom_into): then it is only selected.
/// Backspace (or space_map_command::zoom_out, or the context menu) zooms out a level. The
/// context menu (the right button, the Menu key, Shift+F10) holds the Directory commands, then
/// Zoom In and Zoom Out. A directory selected here is selected in the drive's open tree maps, and
/// one selected there is selected and outlined here (LinkedView), the map zoomed out as far as
/// it takes to show it; a directory too small for a rectangle of its own outlines the
/// rectangle it lies in. The title names the
/// directory zoomed into. Command 510 prints the map on `printer` (one page, "BRIM Space Map
/// Print"): a null printer makes it do nothing. The printer is not owned.
///
/// The window follows its drive: when the drive's source tells of a change (a scan, a rescan, a
/// move to the trash, a tree file replaced under it; change_follower.h) it reloads from the
/// event loop, with the copy of the scan options it keeps; show_measure() reloads in another
/// measure.
///
/// To a screen reader the window is a chart named after its title with its directories
/// counted, whose one item is the selected tile's directory with its figures and place
/// (accessible_view.h).
class SpaceMapWindow : public MdiChild,
                       public SelectingView,
                       public MeasuredView,
                       public AccessibleView {
  public:
    /// With file_tiles the largest files have tiles of their own (show_file_tiles).
    SpaceMapWindow(MdiFrame* frame, std::string_view cp437_title, Printer* printer,
                   char drive_letter, const ScanOptions& scan_options,
                   Measure measure = Measure::apparent, bool file_tiles = false);
    ~SpaceMapWindow() override;
    void setup_window() override;

    char drive_letter() const { return source_->drive_letter(); }
    Measure measure() const { return source_->measure(); }
    /// The directory that fills the map (0, the root, until zoomed).
    int32_t zoom_root() const { return root_; }
    /// The selected directory; −1 for none.
    int32_t selected() const { return selected_; }
    /// Selects directory k (−1: none), as a click on its tile does.
    void select(int32_t k);
    /// True when directory k can fill the map: it is not the drive's root nor the directory
    /// zoomed into, and some directory below it holds bytes.
    bool can_zoom_into(int32_t k) const;
    /// The band under the map that holds the legend.
    SpaceMapLegend* legend() const { return legend_; }
    /// Gives the drive's largest files (those its recorded scan keeps) tiles of their own inside
    /// their directories' tiles, labelled with the file's name, or takes them away; the map is
    /// laid out again.
    void show_file_tiles(bool on);
    bool file_tiles() const { return file_tiles_; }

    const std::optional<SelectedDirectory>& selected_directory() const override {
        return selection_.current();
    }
    char view_drive() const override { return source_->drive_letter(); }
    /// Finds the drive's directories again and lays the map out anew, still zoomed into the
    /// same directory and with the same one selected when they are there.
    void reload(const ScanOptions& scan_options) override;
    LinkedView linked_view() const override { return LinkedView::space_map; }
    /// Selects the directory (zoomed out until it is in the map), as a click on it would but
    /// without telling the tree maps again.
    void follow_selection(const SelectedDirectory& directory) override;
    void show_measure(Measure measure) override;
    /// True once the map for the present size and zoom is finished and shown.
    bool map_ready() const;
    /// The last finished map; nullptr before the first.
    const SpaceLayout* layout() const { return layout_.get(); }
    /// The tree the map is laid out from; nullptr before the first map is finished.
    const SpaceTree* tree() const { return tree_.get(); }

    /// What the tooltip says at client pixel (x, y); empty outside every tile.
    std::string tooltip_at(int x, int y);
    /// The heading of the printed page, its lines from the top.
    std::vector<std::string> printed_heading();

    void zoom_in(int32_t directory);
    void zoom_out();

    /// Draws the map on the printer's page: laid out afresh with its labels to fill the width ×
    /// height pixels at (x, y) with the window's proportions, less the legend under it.
    void draw_printed(DeviceContext& dc, int x, int y, int width, int height);

    QString accessible_text() const override;
    std::optional<AccessibleItem> accessible_item() const override;

  protected:
    void paint(DeviceContext& dc, const Rect& update) override;
    void on_size(int w, int h) override;
    bool viewportEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    struct Request {
        int32_t root = 0;
        int width = 0;
        int height = 0;
        /// The largest files have tiles.
        bool files = false;
        friend bool operator==(const Request&, const Request&) = default;
    };
    struct Result;

    /// Asks for the map of the present size and zoom; starts the thread when it is idle.
    void ask_for_map();
    void start_job();
    /// Shows the map the job made, and asks for the next when the window has changed since.
    void take_result(Result result);
    void update_title();
    void show_menu(const QPoint& global_pos);
    void print();
    std::string measure_words() const;
    /// Directory k's name for a label, read once and kept until the next reload.
    const std::string& name_of(int32_t k);
    TileLabel label_of(const SpaceTile& tile);
    /// The whole path of the file a tile stands for; nullptr for a directory's tile.
    const std::string* file_path_of(const SpaceTile& tile) const;
    /// The legend of the map shown.
    void update_legend();
    /// The box the selection is outlined by: the selected directory's, else that of the
    /// nearest directory above it that has one; nullptr for none.
    const SpaceBox* outlined_box() const;

    PrintableViewMark printable_;
    std::string base_title_;
    Measure asked_measure_;
    std::unique_ptr<SpaceMapSource> source_;
    std::shared_ptr<const SpaceTree> tree_;
    std::shared_ptr<const SpaceLayout> layout_;
    Bitmap bitmap_;
    Request shown_;
    Request wanted_;
    bool working_ = false;
    int32_t root_ = 0;
    int32_t selected_ = -1;
    /// The directory to select once the reloaded map is in; −1 for none.
    int32_t reselect_ = -1;
    DirectorySelection selection_;
    std::unordered_map<int32_t, std::string> names_;
    bool file_tiles_ = false;
    /// The largest files in their directories, found once file tiles are asked for and the tree
    /// is there; nullptr until then.
    std::shared_ptr<const SpaceMapFiles> files_;
    SpaceMapLegend* legend_ = nullptr; // a child widget: destroyed with the window
    Printer* printer_ = nullptr;
    ScanOptions scan_options_;
    ChangeFollower follower_{[this] { reload(scan_options_); }};
    /// Last, so that it goes first: the work it runs reads source_.
    BackgroundJob job_;
};

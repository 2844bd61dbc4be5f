#pragma once

#include "charts/pie_selection.h"
#include "charts/size_table_fill.h"
#include "platform/gui/accessible_view.h"
#include "platform/gui/mdi_child.h"
#include "scan/drive_source.h"
#include "scan/scan_options.h"
#include "views/common/change_follower.h"
#include "views/common/measured_view.h"
#include "views/common/selection.h"
#include "views/common/view_protocol.h"
#include "views/pie/pie_drawing.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class Printer;
struct ScanOptions;

/// The pie chart window "BRVPIEWIN": an MDI child that shows the 16 largest
/// directories of its drive, weighed by own size or cumulatively, as a pie with
/// a legend.
///
/// The constructor does all the data work before the window exists: it counts
/// itself as a printable view (view_protocol.h), opens the tree file of the
/// drive letter (scanning the drive first with the given scan options when
/// there is none; a copy is kept for reloads), makes the selection with the weighing,
/// copies it and closes the file. When the scan database holds a complete scan
/// of the drive at least as new as the tree file, the selection is made from it
/// instead: 64-bit sizes in the measure, names in full in UTF-8 (cut to the
/// legend's 30 characters with "..."). A tree file alone has apparent sizes only;
/// the title then says so when disk usage was asked for. From then on the window
/// reads neither again until its drive changes.
///
/// The pie keeps the client size the window had when it was set up; resizing
/// only changes what can be scrolled. Command 510 prints it on `printer` (one
/// page, "BRIM Pie Print", made smaller when it would not fit: pie_page.h); a
/// null printer makes 510 do nothing. The printer is not owned.
///
/// A click on a slice or a legend line selects its directory (ALL OTHER names none), drawn
/// raised; hovering over one shows the directory's tooltip; the right button, the Menu key and
/// Shift+F10 open the frame's Directory menu on the selection. Right selects the next slice
/// that names a directory in the legend's order (from none, the first), Left the one before;
/// Up and Down scroll as before.
///
/// To a screen reader the window is a chart named after its title with its slices counted,
/// whose one item is the selected slice: its directory's name, share and figures
/// (accessible_view.h).
///
/// Given a top, the pie is the cumulative pie of that directory's subtree (Chart This
/// Directory): the directory in the place of the root, named "(<name>)", its children by their
/// names below it, and " in <name>" after the title. The top is found in the drive's source by
/// its index and shown path (find_directory); when it is not there any more, a message says so
/// and the pie shows the whole drive.
///
/// The window follows its drive: when the drive's source tells of a change (a scan, a rescan, a
/// move to the trash; change_follower.h) it reloads from the event loop. reload() reads the
/// drive's source again with the same weighing and top, and show_measure() in another measure;
/// the selected directory stays selected when it still has a slice.

class PieWindow : public MdiChild,
                  public SelectingView,
                  public MeasuredView,
                  public AccessibleView {
  public:
    PieWindow(MdiFrame* frame, std::string_view cp437_title, Printer* printer, char drive_letter,
              const ScanOptions& scan_options, Weighing weighing,
              Measure measure = Measure::apparent, std::optional<SelectedDirectory> top = {});
    ~PieWindow() override;
    void setup_window() override;

    const PieSelection& rows() const { return rows_; }
    /// The client size captured at set-up and scale factor 1.
    PieGeometry screen_geometry() const { return geometry_; }
    /// The sum of the 16 byte counts, as the last drawing showed it.
    int64_t total_bytes() const { return total_bytes_; }
    char drive_letter() const { return drive_letter_; }
    Weighing weighing() const { return weighing_; }
    /// The source the selection was read from.
    const DriveSource& source() const { return *source_; }
    /// The measure the sizes are in: apparent whenever the source has no disk usage.
    Measure shown_measure() const { return source_->measure(); }
    /// The directory whose subtree the pie charts: 0 for the whole drive.
    int64_t top() const { return top_; }

    const std::optional<SelectedDirectory>& selected_directory() const override {
        return selection_.current();
    }
    void reload(const ScanOptions& scan_options) override;
    void show_measure(Measure measure) override;
    char view_drive() const override { return drive_letter_; }
    /// The selected row, −1 for none.
    int selected_row() const { return selected_row_; }
    /// Selects the directory of a row (−1, or a row naming no one directory, selects none).
    void select_row(int row);
    /// The tooltip text for a point of the client area; empty where no directory is.
    std::string tooltip_at(int x, int y);

    QString accessible_text() const override;
    std::optional<AccessibleItem> accessible_item() const override;

    /// Draws the page of the pie printout: the window's geometry scaled from
    /// the printer font's average character width and height, made to fit the
    /// printable area of page_size device units (pie_page.h).
    void draw_printed(DeviceContext& dc, int char_width, int line_height, Size page_size);

  protected:
    void paint(DeviceContext& dc, const Rect& update) override;
    void on_size(int w, int h) override;
    bool viewportEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void print();
    void load(const ScanOptions& scan_options);
    int row_at(int x, int y) const;

    PrintableViewMark printable_;
    PieSelection rows_;
    int64_t total_bytes_ = 0;
    PieGeometry geometry_;
    char drive_letter_;
    Weighing weighing_;
    Printer* printer_ = nullptr;
    std::unique_ptr<DriveSource> source_; // kept for the selection's figures
    Measure measure_ = Measure::apparent;
    int64_t top_ = 0;
    std::optional<SelectedDirectory> top_directory_;
    QString base_title_;
    int selected_row_ = -1;
    DirectorySelection selection_;
    ScanOptions scan_options_;
    ChangeFollower follower_{[this] { reload(scan_options_); }};
};

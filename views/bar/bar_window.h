#pragma once

#include "charts/size_table.h"
#include "platform/gui/accessible_view.h"
#include "platform/gui/mdi_child.h"
#include "scan/drive_source.h"
#include "scan/scan_options.h"
#include "views/bar/bar_drawing.h"
#include "views/common/change_follower.h"
#include "views/common/measured_view.h"
#include "views/common/selection.h"
#include "views/common/view_protocol.h"

#include <QString>

#include <optional>
#include <string_view>

class Printer;
struct ScanOptions;

/// The bar graph window "BRVBARWIN": one bar per directory of its drive, its
/// height proportional to the directory's own size, largest first, rescaled as
/// the user scrolls (the bar at scroll position div 3 is drawn full height).
///
/// The constructor reads every record's
/// own size into the bar table (scanning the drive first with the given scan
/// options when there is no tree file; a copy is kept for reloads), then sorts the table. The
/// window keeps that table until its drive changes; labels are read afresh from the tree file at
/// each paint. When the scan database holds a complete scan of the drive at least as new as the
/// tree file, the bars are that scan's 64-bit own sizes in the measure and the labels its names in
/// UTF-8; the window keeps that scan open until it reloads, so it shows one scan, never a mix. A
/// tree file alone has apparent sizes only; the title then says so when disk usage was asked for.
///
/// The window follows its drive: when the drive's source tells of a change (a scan, a rescan, a
/// move to the trash, a tree file replaced under it; change_follower.h) it reloads from the
/// event loop; show_measure() reloads in another measure. The scroll position stays as far as
/// the bars reach, and the selected directory stays selected while it has a bar.
/// It counts as a printable view while it exists; the print request (510) prints the bars a
/// page a screenful (bar_printout.h) through the printer given at construction (none: nothing
/// happens).
///
/// A click on a bar selects its directory, framed in the selection colour; Left and Right move
/// the selection to the neighbouring bar, scrolling it into view; hovering over a bar shows the
/// directory's tooltip; the right button, the Menu key and Shift+F10 open the frame's Directory
/// menu on the selection.
/// To a screen reader the window is a chart named after its title with its bars counted, whose
/// one item is the selected bar's directory with its figures (accessible_view.h).
class BarWindow : public MdiChild,
                  public SelectingView,
                  public MeasuredView,
                  public AccessibleView {
  public:
    BarWindow(MdiFrame* frame, std::string_view cp437_title, Printer* printer, char drive_letter,
              const ScanOptions& scan_options, Measure measure = Measure::apparent);
    ~BarWindow() override;
    void setup_window() override;

    const SizeTable& bar_table() const { return bars_; }
    int64_t bar_count() const { return static_cast<int64_t>(bars_.size()); }
    char drive_letter() const { return drive_letter_; }
    /// The own size drawn at full height by the last paint.
    int64_t reference_size() const { return reference_size_; }
    const LogFont& bar_font() const { return bar_font_; }
    /// The source the bars were read from.
    const DriveSource& source() const { return *source_; }
    /// The measure of the bars: apparent whenever the source has no disk usage.
    Measure shown_measure() const { return source_->measure(); }

    const std::optional<SelectedDirectory>& selected_directory() const override {
        return selection_.current();
    }
    char view_drive() const override { return drive_letter_; }
    /// Fills and sorts the bar table again from the drive's source.
    void reload(const ScanOptions& scan_options) override;
    void show_measure(Measure measure) override;
    /// The selected bar (its index in the bar table), −1 for none.
    int64_t selected_bar() const { return selected_bar_; }
    /// Selects bar i (outside the table: none) and scrolls it into view.
    void select_bar(int64_t i);
    /// The bar under a point of the client area, −1 for none.
    int64_t bar_at(int x, int y) const;
    /// The tooltip text for a point of the client area; empty where no bar is.
    std::string tooltip_at(int x, int y);

    QString accessible_text() const override;
    std::optional<AccessibleItem> accessible_item() const override;

    /// The bar font at a resolution: 7 points of a medium Arial.
    LogFont bar_font_for(int dots_per_inch) const;
    /// Draws a printed page's graph: bar_count bars from first_bar, at the scale factor, in the
    /// bar font at dc's resolution (BarGraphView's page).
    void draw_printed_page(DeviceContext& dc, int64_t first_bar, int64_t bar_count,
                           int scale_factor);

  protected:
    void paint(DeviceContext& dc, const Rect& update) override;
    bool viewportEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void load(const ScanOptions& scan_options);
    void print();

    PrintableViewMark printable_;
    QString base_title_;
    Measure measure_ = Measure::apparent;
    LogFont bar_font_;
    ColorRef text_colour_ = 0;
    int point_size_ = 7;
    SizeTable bars_;
    char drive_letter_;
    Printer* printer_ = nullptr;
    std::unique_ptr<DriveSource> source_;
    int64_t reference_size_ = 0;
    int64_t selected_bar_ = -1;
    DirectorySelection selection_;
    ScanOptions scan_options_;
    ChangeFollower follower_{[this] { reload(scan_options_); }};
};

#pragma once

#include "platform/gui/accessible_view.h"
#include "platform/gui/mdi_child.h"
#include "views/common/change_follower.h"
#include "views/common/view_protocol.h"

#include <cstdint>
#include <string>
#include <string_view>

class Printer;

/// The vertical scroll range of a gauge window for a number of gauges, in 15-pixel units:
/// 5 × count − 8 below 5 gauges, − 4 from 5 to 9, − 2 from 10 on. Below 0 for fewer than two
/// gauges; the window then does not scroll vertically.
long gauge_vertical_range(int gauge_count);

/// The disk gauge window ("BRVGAUGEWIN"): an MDI child showing a gauge of free and used space
/// for every drive from C to Z that reports a size.
///
/// Construction refills the program's gauge table (gauge_table.h); the window counts as a
/// printable view while it exists (view_protocol.h). The window is 450 × 190 pixels with both
/// scroll bars, scrolling in 8 × 15 pixel units over 40 units across and
/// gauge_vertical_range(count) units down. Command 510 prints the gauges on one page through the
/// printer object given at construction (none: the command does nothing).
///
/// When a change of any drive is told (a scan, a rescan, a move to the trash;
/// scan/drive_changes.h), the window refills the gauge table from the event loop and shows it.
///
/// To a screen reader the window is a chart named after its title followed by each gauge's
/// drive and free percentage ("Free Space by Drive: Drive C 45.3% free, ..."); it has no item
/// (accessible_view.h).
class GaugeWindow : public MdiChild, public AccessibleView {
  public:
    /// frame is the main frame window; the title is in code page 437 ("Free Space by Drive");
    /// printer may be nullptr and is not owned.
    GaugeWindow(MdiFrame* frame, std::string_view cp437_title, Printer* printer);
    ~GaugeWindow() override;

    /// The scale factor of the gauges on the screen; the printout draws at its own.
    static constexpr int16_t screen_scale_factor = 1;
    int16_t scale_factor() const { return screen_scale_factor; }

    QString accessible_text() const override;
    std::optional<AccessibleItem> accessible_item() const override { return std::nullopt; }

    /// The print request (command 510).
    void print_gauges();

  protected:
    void paint(DeviceContext& dc, const Rect& update) override;

  private:
    /// Refills the gauge table and scrolls over its gauges.
    void fill();

    PrintableViewMark printable_;
    Printer* printer_ = nullptr;
    ChangeFollower follower_{[this] {
        fill();
        viewport()->update();
    }};
};

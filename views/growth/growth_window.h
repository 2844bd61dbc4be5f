#pragma once

#include "db/scan_growth.h"
#include "platform/gui/mdi_child.h"
#include "views/common/view_protocol.h"
#include "views/growth/growth_graph.h"

#include <string_view>

class Printer;

/// The growth view ("BRVGROWTHWIN"): what grew and what shrank on a drive between two of its
/// scans, as a graph of bars up for growth and down for shrinkage from a zero line, largest
/// change first and rescaled as the user scrolls, with the change list as text below the bars.
/// It counts as a printable view while it exists; the print request (510) prints the bars and
/// the change list (growth_printout.h) through the printer given at construction (none:
/// nothing happens). Scrolls in 8 × 15 pixel units over the bars' width (or the list's,
/// whichever is wider) and the list's length.
class GrowthWindow : public MdiChild {
  public:
    GrowthWindow(MdiFrame* frame, std::string_view cp437_title, Printer* printer,
                 GrowthGraph graph);
    ~GrowthWindow() override;
    void setup_window() override;

    const GrowthGraph& graph() const { return graph_; }
    /// The change drawn at full height by the last paint.
    int64_t reference_change() const { return reference_; }
    const LogFont& label_font() const { return label_font_; }

    /// The print request (command 510).
    void print_growth();

  protected:
    void paint(DeviceContext& dc, const Rect& update) override;

  private:
    PrintableViewMark printable_;
    Printer* printer_;
    GrowthGraph graph_;
    LogFont label_font_;
    int64_t reference_ = 0;
};

#pragma once

#include "db/scan_growth.h"
#include "platform/gui/accessible_view.h"
#include "platform/gui/mdi_child.h"
#include "views/common/change_follower.h"
#include "views/common/measured_view.h"
#include "views/common/view_protocol.h"
#include "views/growth/growth_graph.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class Printer;

/// The growth view ("BRVGROWTHWIN"): what grew and what shrank on a drive between two of its
/// scans, as a graph of bars up for growth and down for shrinkage from a zero line, largest
/// change first and rescaled as the user scrolls, with the change list as text below the bars.
/// It counts as a printable view while it exists; the print request (510) prints the bars and
/// the change list (growth_printout.h) through the printer given at construction (none:
/// nothing happens). Scrolls in 8 × 15 pixel units over the bars' width (or the list's,
/// whichever is wider) and the list's length. The graph is laid out for the window's client
/// size (growth_layout) whenever it changes: the bars take the window's height, spread over its
/// width when they are few, and their labels lie across where they fit.
///
/// Given a way to make its graph again (follow()), the window follows its drive: when a change
/// of the drive is told (a scan, a rescan, a move to the trash; scan/drive_changes.h) it makes
/// the graph again from the event loop, and show_measure() makes it in another measure.
///
/// To a screen reader the window is a chart named after its title, the whole drive's change
/// and the number of directories that changed. The view selects nothing; the bar it singles
/// out is the one at its left edge, drawn at full height as the scale, so that bar's directory
/// with its changes is the chart's one item, and scrolling the graph moves it (accessible_view.h).
class GrowthWindow : public MdiChild, public MeasuredView, public AccessibleView {
  public:
    /// A graph with its title (code page 437).
    struct Titled {
        std::string cp437_title;
        GrowthGraph graph;
    };
    /// Makes the graph anew in the measure, against the drive's scans as they are now; nothing
    /// when it cannot be made (the window then keeps the graph it shows).
    using Remake = std::function<std::optional<Titled>(Measure measure)>;

    GrowthWindow(MdiFrame* frame, std::string_view cp437_title, Printer* printer,
                 GrowthGraph graph);
    ~GrowthWindow() override;
    void setup_window() override;

    const GrowthGraph& graph() const { return graph_; }
    /// The change drawn at full height by the last paint.
    int64_t reference_change() const { return reference_; }
    const LogFont& label_font() const { return label_font_; }
    /// The layout of the graph for the window's present size.
    const GrowthLayout& layout() const { return layout_; }

    /// The print request (command 510).
    void print_growth();

    /// Follows the drive's changes, shown in the measure, making the graph with remake.
    void follow(char drive_letter, Measure measure, Remake remake);
    void show_measure(Measure measure) override;
    /// Shows another graph, the scroll position kept as far as the graph reaches.
    void show_graph(Titled titled);
    /// Makes the graph again and shows it (nothing without a way to make it).
    void remake();

    /// The bar at the left edge of the client area, the scale's (an index of graph().bars);
    /// −1 when the graph has no bars there.
    int64_t leftmost_bar() const;
    QString accessible_text() const override;
    std::optional<AccessibleItem> accessible_item() const override;
    void scrolled() override;

  protected:
    void paint(DeviceContext& dc, const Rect& update) override;
    void on_size(int w, int h) override;

  private:
    PrintableViewMark printable_;
    Printer* printer_;
    GrowthGraph graph_;
    /// Lays the graph out for a client area of w × h pixels and sets the scroll ranges for it.
    void lay_out(int w, int h);

    LogFont label_font_;
    GrowthLayout layout_;
    bool set_up_ = false;
    int64_t reference_ = 0;
    Measure measure_ = Measure::apparent;
    Remake remake_;
    /// The leftmost bar a screen reader was last told of.
    int64_t told_bar_ = -1;
    /// Tells a screen reader of the leftmost bar when it is another than last told.
    void tell_leftmost_bar();
    ChangeFollower follower_{[this] { remake(); }};
};

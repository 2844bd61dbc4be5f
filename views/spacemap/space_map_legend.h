#pragma once

#include "platform/gui/child_window.h"
#include "platform/gui/device_context.h"

#include <QtGlobal>

#include <string>
#include <vector>

/// One entry of a space map's legend: a chart colour (views/common/chart_colours.h) and what it
/// stands for, in UTF-8.
struct LegendItem {
    int colour = 0;
    std::string text;
};

/// What the legend says after its colours: what the shading of the map means.
inline constexpr const char* legend_shading_note =
    QT_TRANSLATE_NOOP("SpaceMapLegend", "Shaded: one cushion per directory");

/// Draws the legend of a space map in a band width pixels wide with its top-left corner at
/// (x, y), in the context's font, and returns the band's height: each item a square of its
/// colour followed by its text (cut with "..." beyond 24 average character widths), the items
/// from left to right in lines, then legend_shading_note. When they need more than most_lines
/// lines, the last items give way to "and N more" so that the note still shows. With draw false
/// nothing is drawn and only the height is found.
int draw_space_legend(DeviceContext& dc, int x, int y, int width,
                      const std::vector<LegendItem>& items, int most_lines, bool draw = true);

/// The band under the space map that holds its legend (draw_space_legend on white, a grey line
/// at its top): two lines high whatever it lists, so that the map keeps its size when the legend
/// changes; no scroll bars.
class SpaceMapLegend : public ChildWindow {
  public:
    explicit SpaceMapLegend(QWidget* parent);

    void set_items(std::vector<LegendItem> items);
    const std::vector<LegendItem>& items() const { return items_; }
    /// The band's height in pixels.
    int band_height();

  protected:
    void paint(DeviceContext& dc, const Rect& update) override;

  private:
    std::vector<LegendItem> items_;
};

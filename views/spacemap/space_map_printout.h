#pragma once

#include "platform/gui/printout.h"

class SpaceMapWindow;

/// The printout of a space map window: one page headed "Brimview for Windows" at 28 character
/// widths, then the drive, the measure and the date of the scan (and the directory zoomed
/// into), then the map with its labels, laid out again to fill the rest of the page with the
/// window's proportions, and its legend under it. The window is not owned and must outlive it.
class SpaceMapPrintout : public Printout {
  public:
    explicit SpaceMapPrintout(SpaceMapWindow& window);

    void set_print_params(DeviceContext* dc, Size page_size) override;
    void print_page(int page) override;

  private:
    SpaceMapWindow& window_;
    int char_width_ = 0;
    int line_height_ = 0;
};

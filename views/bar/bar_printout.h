#pragma once

#include "platform/gui/printout.h"

#include <cstdint>

class BarWindow;

/// The bar graph's printout ("BRIM Bar Print"): a page for every screenful of bars, as many as
/// fit across the page at a scale factor of the printer font's character width div 10 (3 for
/// its 30-unit font: a bar 60 device units apart, 450 tall at full height; less, down to 1,
/// when the longest labels would not end on the page). Each page is headed "Brimview for
/// Windows - all directories, page N" (and the measure, as the other printouts say it) and
/// shows its bars drawn as the window draws them scrolled to the page's first bar: that bar at
/// full height and its size on the scale legend above them, each bar's label running down
/// below it. The labels are read from the window's source while the page prints. The window is
/// not owned and must outlive the printout.
class BarPrintout : public Printout {
  public:
    explicit BarPrintout(BarWindow& window);

    void set_print_params(DeviceContext* dc, Size page_size) override;
    /// Every page, with the print dialog.
    bool get_dialog_info(int& min_page, int& max_page, int& from_page, int& to_page) override;
    void print_page(int page) override;
    bool has_next_page(int page) override;

    int page_count() const { return page_count_; }
    int64_t bars_per_page() const { return bars_per_page_; }
    int scale_factor() const { return scale_factor_; }

  private:
    BarWindow& window_;
    int line_height_ = 1;
    int scale_factor_ = 1;
    int64_t bars_per_page_ = 1;
    int page_count_ = 1;
};

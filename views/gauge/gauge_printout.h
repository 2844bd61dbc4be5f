#pragma once

#include "platform/gui/printout.h"

#include <cstdint>
#include <string_view>

struct GaugeTable;

/// The gauge printout ("BRIM Gauge Print"): one page with the heading "Brimview for Windows"
/// at 28 character widths across the top and the gauges of the table drawn below it at scale
/// factor character width div 6 (5 for the printer's 30-unit default font). Gauges that fall
/// below the end of the page are cut off; there is never a second page.
class GaugePrintout : public Printout {
  public:
    /// The table is drawn, not owned, and must outlive the printout.
    GaugePrintout(std::string_view cp437_title, const GaugeTable& table);

    /// The printer font's average character width in device units, read by set_print_params.
    int16_t character_width() const { return character_width_; }

    void set_print_params(DeviceContext* dc, Size page_size) override;
    /// One page, with the print dialog.
    bool get_dialog_info(int& min_page, int& max_page, int& from_page, int& to_page) override;
    /// Draws the heading and the gauges at the printout's scale factor.
    void print_page(int page) override;
    bool has_next_page(int page) override;

  private:
    const GaugeTable& table_;
    int16_t character_width_ = 0;
};

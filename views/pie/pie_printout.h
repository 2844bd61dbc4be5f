#pragma once

#include "platform/gui/printout.h"

class PieWindow;

/// The printout of a pie chart window: one page headed "Brimview for Windows"
/// at 28 character widths, with the pie and legend drawn in the printed layout
/// scaled from the printer font and made to fit the page. The window is not owned and must
/// outlive it.
class PiePrintout : public Printout {
  public:
    explicit PiePrintout(PieWindow& window);

    void set_print_params(DeviceContext* dc, Size page_size) override;
    bool get_dialog_info(int& min_page, int& max_page, int& from_page, int& to_page) override;
    bool has_next_page(int page) override;
    void print_page(int page) override;

  private:
    PieWindow& window_;
    int char_width_ = 0;
    int line_height_ = 0;
};

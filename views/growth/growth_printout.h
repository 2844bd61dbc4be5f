#pragma once

#include "platform/gui/printout.h"
#include "views/growth/growth_graph.h"

#include <string_view>

/// The growth printout ("BRIM Growth Print"): the change list on as many pages as it needs,
/// each page headed by the drive and the two scans' times and its page number, the first also
/// by the rest of the view's heading; then one line per directory as the view's list shows it,
/// in the printer's default font. An empty list prints one page that says nothing changed.
class GrowthPrintout : public Printout {
  public:
    /// The graph is printed, not owned, and must outlive the printout.
    GrowthPrintout(std::string_view cp437_title, const GrowthGraph& graph);

    void set_print_params(DeviceContext* dc, Size page_size) override;
    /// Every page, with the print dialog.
    bool get_dialog_info(int& min_page, int& max_page, int& from_page, int& to_page) override;
    void print_page(int page) override;
    bool has_next_page(int page) override;

    int page_count() const { return page_count_; }

  private:
    /// The list rows on page page (from 1): first and end.
    size_t first_row(int page) const;
    size_t end_row(int page) const;

    const GrowthGraph& graph_;
    int line_height_ = 1;
    size_t rows_first_page_ = 1;
    size_t rows_per_page_ = 1;
    int page_count_ = 1;
};

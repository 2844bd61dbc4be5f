#pragma once

#include "platform/gui/printout.h"
#include "views/growth/growth_graph.h"

#include <string>
#include <string_view>
#include <vector>

/// The growth printout ("BRIM Growth Print"), in the printer's default font. The first page
/// holds the view's heading (its second line with the scale of the bars, as the view shows it),
/// then the bars that fit across the page as the view draws them scrolled to its left end
/// (the largest change at full height, marks and labels included) at a scale factor of the
/// printer font's character width div 10 (3 for its 30-unit font; less, down to 1, when the
/// bars would not fit below the heading), then the change list, one row per directory as the
/// view lists it. The list runs on over as many pages as it needs, each further page headed by
/// the two scans' times and its page number. Every text line is wrapped within the page's
/// width: a heading line goes on two characters in, a list row's path under the path. An
/// empty list prints one page of the heading that says nothing changed.
class GrowthPrintout : public Printout {
  public:
    /// The graph is printed, not owned, and must outlive the printout.
    GrowthPrintout(std::string_view cp437_title, const GrowthGraph& graph);

    /// Lays out the pages for the printer's metrics and page size.
    void set_print_params(DeviceContext* dc, Size page_size) override;
    /// Every page, with the print dialog.
    bool get_dialog_info(int& min_page, int& max_page, int& from_page, int& to_page) override;
    void print_page(int page) override;
    bool has_next_page(int page) override;

    int page_count() const { return page_count_; }
    /// The scale factor and the number of bars of the first page (0 for an empty list).
    int bar_scale() const { return bar_scale_; }
    int64_t printed_bars() const { return printed_bars_; }

  private:
    /// One printed line of the list: its text and where it starts.
    struct ListLine {
        std::string text;
        int x = 0;
    };
    /// The first list line of page page (from 1) and the end of its lines.
    size_t first_line(int page) const;
    size_t end_line(int page) const;
    /// The heading of a page after the first, wrapped.
    std::vector<std::string> later_heading(int page) const;

    const GrowthGraph& graph_;
    int line_height_ = 1;
    int char_width_ = 1;
    std::vector<std::string> heading_;
    int bar_scale_ = 1;
    int64_t printed_bars_ = 0;
    int zero_ = 0;
    int labels_top_ = 0;
    int list_top_ = 0;
    std::vector<ListLine> list_;
    size_t lines_first_page_ = 0;
    size_t lines_per_page_ = 1;
    int later_list_top_ = 0;
    int page_count_ = 1;
};

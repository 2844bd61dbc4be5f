#pragma once

#include "views/common/listing_printout.h"
#include "views/treemap/tree_row.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class ChangeColumn;
class DataArea;
class ListingSource;

/// The printed tree listing ("BRIM Print"): on every page the heading "Brimview for Windows",
/// the column captions, then as many records as fit, each drawn by print_line in the printer
/// font's character width and line height.
///
/// Pages: lines per page = page height div line height − 5 (at least 1, so that a font taller
/// than the page still prints one row a page); the page count offered in the print dialog is
/// record count div lines per page + 1, which is one more than is printed when the count is a
/// multiple of the lines per page: has_next_page ends the job after the last record.
///
/// The rows come from what the data area lists: its recorded scan, or its tree file, reopened for
/// every page (one that cannot be opened ends the program with the run time's error report; a
/// file that has become shorter prints the records it still has). The columns are as wide as the
/// listing's widest figures need in the printer's font (print_layout), the captions move with
/// them, and names are clipped to their column with "...". With disk usage chosen the heading
/// says whether the sizes are on disk or, from a tree file alone, still apparent. While the
/// data area shows its Change column, the printout prints it too, with the removed directories'
/// rows in grey. It prints the rows the data area shows: a folded branch prints as its one row
/// with the fold mark, its subtree left out.
class TreePrintout : public ListingPrintout {
  public:
    /// Prints what the data area shows, as many rows as it has in view.
    TreePrintout(std::string_view cp437_title, const DataArea& data);
    /// The same for a listing of its own, all its rows.
    TreePrintout(std::string_view cp437_title, std::unique_ptr<ListingSource> listing);
    ~TreePrintout() override;

    void set_print_params(DeviceContext* dc, Size page_size) override;
    void print_page(int page) override;
    bool has_next_page(int page) override;

    int page_count() const override;
    int64_t first_row() const { return first_row_; }
    int64_t last_row() const { return last_row_; }

    const RowLayout& layout() const { return layout_; }

  private:
    std::unique_ptr<ListingSource> own_listing_;
    ListingSource* listing_;
    const DataArea* data_ = nullptr; ///< whose rows are printed, when the printout has one
    ChangeColumn* change_ = nullptr; ///< the data area's Change column when it is shown
    int64_t count_;
    RowLayout layout_;
    int64_t first_row_ = 0;
    int64_t last_row_ = -1;
};

#pragma once

#include "views/common/listing_printout.h"
#include "views/largest_files/file_rows.h"
#include "views/largest_files/file_table.h"

#include <string_view>

/// The printed Largest Files table ("BRIM Print"): on every page the heading "Brimview for
/// Windows - Largest Files of drive C" (with " - sizes on disk" for disk usage) from the first
/// character, the captions just above line 2, then from line 3 as many files as fit (page height
/// div line height − 5, at least 1), in the printer font, paths clipped to the page with "...".
/// A table without rows prints its message on one page.
class FilesPrintout : public ListingPrintout {
  public:
    /// The table must outlive the printout.
    FilesPrintout(std::string_view cp437_title, const FileTable& table);

    void set_print_params(DeviceContext* dc, Size page_size) override;
    void print_page(int page) override;
    bool has_next_page(int page) override;

    int page_count() const override;
    const FileLayout& layout() const { return layout_; }

  private:
    const FileTable& table_;
    FileLayout layout_;
};

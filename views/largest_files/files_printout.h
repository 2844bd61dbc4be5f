#pragma once

#include "platform/gui/printout.h"
#include "views/largest_files/file_rows.h"
#include "views/largest_files/file_table.h"

#include <string_view>

/// The printed Largest Files table ("BRIM Print"): on every page the heading "Brimview for
/// Windows - Largest Files of drive C" (with " - sizes on disk" for disk usage), the captions
/// just above line 2, then from line 3 as many files as fit (page height div line height − 5,
/// at least 1), in the printer font, paths clipped to the page with "...". A table without rows
/// prints its message on one page.
class FilesPrintout : public Printout {
  public:
    /// The table must outlive the printout.
    FilesPrintout(std::string_view cp437_title, const FileTable& table);

    void set_print_params(DeviceContext* dc, Size page_size) override;
    bool get_dialog_info(int& min_page, int& max_page, int& from_page, int& to_page) override;
    void print_page(int page) override;
    bool has_next_page(int page) override;

    int lines_per_page() const { return lines_per_page_; }
    int page_count() const;
    const FileLayout& layout() const { return layout_; }

  private:
    const FileTable& table_;
    FileLayout layout_;
    int char_width_ = 0;
    int line_height_ = 0;
    int lines_per_page_ = 1;
};

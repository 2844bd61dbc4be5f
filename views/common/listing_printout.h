#pragma once

#include "platform/gui/printout.h"
#include "treefile/directory_source.h"

#include <cstdint>
#include <string>
#include <string_view>

/// A printed listing that runs over pages (the tree listing, the Largest Files table), in the
/// printer font: every page has its heading on line 0, the column captions just above line 2
/// (caption_y) and its rows from line 3 (row_y), lines_per_page rows of one line height each. The
/// print dialog offers pages 1 to page_count().
class ListingPrintout : public Printout {
  public:
    using Printout::Printout;

    /// Measures the printer font: its line height and average character width, and the rows a
    /// page holds, page height div line height − 5, at least 1 (a font taller than the page still
    /// prints one row a page). A listing that lays out its columns overrides this and calls it
    /// first.
    void set_print_params(DeviceContext* dc, Size page_size) override;
    /// Pages 1 to page_count(), all of them chosen; true (the dialog is shown).
    bool get_dialog_info(int& min_page, int& max_page, int& from_page, int& to_page) override;

    /// The number of pages the print dialog offers (valid after set_print_params).
    virtual int page_count() const = 0;

    int char_width() const { return char_width_; }
    int line_height() const { return line_height_; }
    int lines_per_page() const { return lines_per_page_; }

  protected:
    /// The y of the column captions: 6 device units above line 2.
    int caption_y() const { return 2 * line_height_ - 6; }
    /// The top of the page's row `line` (0 for its first row).
    int row_y(int64_t line) const {
        return 3 * line_height_ + static_cast<int>(line * line_height_);
    }

  private:
    int char_width_ = 0;
    int line_height_ = 0;
    int lines_per_page_ = 1;
};

/// The heading line of a printed page: "Brimview for Windows", then subject (empty, or " - " and
/// what is listed), then, with disk usage chosen, " - sizes on disk" when the source has disk
/// usage, or what every view's title says of a tree file alone (which holds apparent sizes only).
/// Code page 437, as the subject is.
std::string page_heading(std::string_view subject, Measure chosen, bool has_disk_usage);

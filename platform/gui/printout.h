#pragma once

#include "platform/gui/device_context.h"
#include "platform/gui/gdi_types.h"

#include <string>
#include <string_view>

/// A printout: what a view prints. The printer object (printer.h) drives it:
///
/// 1. set_print_params(dc, page size): the printer's device context (its metrics are valid
///    now, drawing starts later) and the page size in device units.
/// 2. get_dialog_info: the page range to offer; true shows the print dialog.
/// 3. The job starts under title().
/// 4. For page = from, from + 1, ... up to to: print_page(page), which draws the whole page;
///    then has_next_page(page): false ends the job early.
///
/// The device context stays valid from set_print_params until the print operation returns.
class Printout {
  public:
    /// The title names the print job (and the PDF document); at most 32 characters are kept.
    explicit Printout(std::string_view cp437_title);
    Printout(const Printout&) = delete;
    Printout& operator=(const Printout&) = delete;
    virtual ~Printout();

    const std::string& title() const { return title_; }

    /// Keeps the device context and page size (derived versions call this first).
    virtual void set_print_params(DeviceContext* dc, Size page_size);
    /// Defaults: pages 1 to 1, from 1 to 1, no dialog (false). max_page 0 means unknown.
    virtual bool get_dialog_info(int& min_page, int& max_page, int& from_page, int& to_page);
    /// Draws page `page` (from 1).
    virtual void print_page(int page) = 0;
    /// Asked after page `page` is printed; the default: false.
    virtual bool has_next_page(int page) {
        (void)page;
        return false;
    }

  protected:
    DeviceContext* dc = nullptr; ///< the printer's device context (set_print_params)
    Size page_size;              ///< in device units

  private:
    std::string title_;
};

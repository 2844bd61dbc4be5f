/*
 * Prints a tree listing page by page, either the rows a data area has in view or the whole of a
 * listing handed over. set_print_params has to come before print_page, since it measures the
 * columns in the printer's font. print_page then notes the rows it covered in first_row_ and
 * last_row_, and has_next_page goes by last_row_, so its answer holds for the page printed last.
 */
#include "views/treemap/tree_printout.h"

#include "platform/gui/translated_text.h"
#include "platform/io_codes.h"
#include "views/common/shown_size_units.h"
#include "views/treemap/change_column.h"
#include "views/treemap/data_area.h"
#include "views/treemap/listing_source.h"

#include <algorithm>
#include <climits>

namespace {

// The middle is column 38, where a 20-character heading from 28 has its centre. A heading of 40
// characters starts at 38 − 20 = 18, and one of 80 would start at −2 and is held at 1.
int heading_column(const std::string& heading) {
    // The usual heading starts at 28; a longer one is centred on the same middle.
    return heading.size() <= 20 ? 28 : std::max(1, 38 - static_cast<int>(heading.size()) / 2);
}

} // namespace

// Borrows the listing and the Change column, so the data area must outlive the printout.
TreePrintout::TreePrintout(std::string_view cp437_title, const DataArea& data)
    : ListingPrintout(cp437_title), listing_(&data.listing()), data_(&data),
      change_(data.shown_changes()), count_(data.rows()) {}

// Members are initialised in the order of their declaration: own_listing_ has to stay declared
// before listing_ and count_, which are both read through it.
TreePrintout::TreePrintout(std::string_view cp437_title, std::unique_ptr<ListingSource> listing)
    : ListingPrintout(cp437_title), own_listing_(std::move(listing)), listing_(own_listing_.get()),
      count_(listing_->count()) {}

// Defined here, where ListingSource is a complete type, as the unique_ptr needs for deleting it;
// the header only declares the class.
TreePrintout::~TreePrintout() = default;

void TreePrintout::set_print_params(DeviceContext* device, Size size) {
    ListingPrintout::set_print_params(device, size);
    // A large listing may still hold the root's figures only, and columns measured from those
    // could be too narrow for the rows.
    listing_->wait_for_figures();
    layout_ = print_layout(
        *device, listing_->figures(), listing_->measure(), char_width(), line_height(), size.cx,
        change_ != nullptr ? change_->room(*device, char_width(), shown_size_units(),
                                           ChangeColumn::Caption::first_word)
                           : 0,
        shown_size_units());
    if (change_ != nullptr) {
        change_->lay_out(*device, layout_, ChangeColumn::Caption::first_word);
    }
}

int TreePrintout::page_count() const {
    // An empty listing counts one page, and 130 rows at 60 a page give 130 / 60 + 1 = 3. The
    // number is capped before it is narrowed to int.
    const int64_t pages = count_ / lines_per_page() + 1;
    return static_cast<int>(std::min<int64_t>(pages, INT_MAX));
}

bool TreePrintout::has_next_page(int page) {
    (void)page;
    // Rows count from 0. In an empty listing last_row_ is −1 and so is count_ − 1, which ends the
    // job.
    return last_row_ < count_ - 1;
}

void TreePrintout::print_page(int page) {
    const int w = char_width();
    // The Change column's caption is its first word; the heading says since when.
    const std::string heading =
        page_heading({}, listing_->chosen_measure(), listing_->has_disk_usage()) +
        (change_ != nullptr ? "    " + change_->caption() : std::string());
    dc->text_out(heading_column(heading) * w, 0, heading);
    // Each caption moves with its column.
    const int captions = caption_y();
    dc->text_out(6, captions, translated_cp437("TreePrintout", "Directory"));
    dc->text_out(layout_.own_x + 5 * w, captions, translated_cp437("TreePrintout", "Size"));
    dc->text_out(layout_.cum_x + 2 * w, captions, translated_cp437("TreePrintout", "Cum. Size"));
    dc->text_out(layout_.files_x - 2 * w, captions, translated_cp437("TreePrintout", "Files"));
    dc->text_out(layout_.subdirs_x - 3 * w, captions, translated_cp437("TreePrintout", "Subdirs"));
    if (change_ != nullptr) {
        const std::string caption = change_caption();
        dc->text_out(layout_.change_right - dc->get_text_extent(caption).cx, captions, caption);
    }

    // Page 3 at 60 lines covers rows 120 to 179, cut to 129 when there are 130 rows. The cast
    // comes before the product so that it is made in 64 bits.
    first_row_ = static_cast<int64_t>(page - 1) * lines_per_page();
    last_row_ = std::min(static_cast<int64_t>(page) * lines_per_page() - 1, count_ - 1);
    const auto y_of = [&](int64_t k) { return row_y(k - first_row_); };
    // Rows of a data area come with their change and fold state; a listing of the printout's own
    // has neither and is read directly.
    const int read =
        data_ != nullptr
            ? data_->read_rows(first_row_, last_row_ + 1,
                               [&](int64_t k, const Directory& row, const RowChange* change,
                                   int64_t, bool folded) {
                                   if (change != nullptr) {
                                       draw_change_row(*dc, row, *change, y_of(k), layout_);
                                   } else {
                                       draw_row(*dc, row, y_of(k), layout_);
                                   }
                                   if (folded) {
                                       // Drawn after the row, because the mark's white box has to
                                       // cover the tree lines beneath it.
                                       draw_fold_mark(*dc, row, y_of(k), layout_);
                                   }
                                   return true;
                               })
            : listing_->read(first_row_, last_row_ + 1, [&](int64_t k, const Directory& row) {
                  draw_row(*dc, row, y_of(k), layout_);
                  return true;
              });
    if (read != io::ok) {
        // The listing is shorter than when the window counted it: this is the last page.
        last_row_ = count_ - 1;
    }
}

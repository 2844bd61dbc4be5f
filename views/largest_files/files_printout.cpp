/*
 * Prints a file table page by page. set_print_params() must run first, because it works out the
 * column layout that print_page() uses for the captions and for each row. page_count() and
 * print_page() both divide the rows by lines_per_page(), so the pages counted and the rows drawn
 * agree.
 */
#include "views/largest_files/files_printout.h"

#include "platform/gui/translated_text.h"
#include "views/common/shown_size_units.h"

#include <algorithm>
#include <climits>
#include <string>

FilesPrintout::FilesPrintout(std::string_view cp437_title, const FileTable& table)
    : ListingPrintout(cp437_title), table_(table) {}

void FilesPrintout::set_print_params(DeviceContext* device, Size size) {
    ListingPrintout::set_print_params(device, size);
    layout_ = file_layout(*device, table_.widest(), line_height(), char_width(), size.cx,
                          10 * char_width());
}

int FilesPrintout::page_count() const {
    const int64_t rows = static_cast<int64_t>(table_.rows.size());
    // Rounds up, so 101 rows at 50 lines give (101 + 49) / 50 = 3 pages. An empty table still gets
    // one page, on which print_page() writes the message.
    const int64_t pages = std::max<int64_t>(1, (rows + lines_per_page() - 1) / lines_per_page());
    return static_cast<int>(std::min<int64_t>(pages, INT_MAX));
}

bool FilesPrintout::has_next_page(int page) {
    return page < page_count();
}

void FilesPrintout::print_page(int page) {
    const std::string subject =
        filled_in(translated_cp437("FilesPrintout", " - Largest Files of drive %1"),
                  {std::string(1, table_.drive)});
    dc->text_out(char_width(), 0, page_heading(subject, table_.measure, table_.from_database));
    if (table_.rows.empty()) {
        draw_message(*dc, char_width(), row_y(0), line_height(), table_.message);
        return;
    }
    draw_file_captions(*dc, caption_y(), layout_);
    const auto lines = static_cast<size_t>(lines_per_page());
    // Pages count from 1: with 50 lines, page 3 starts at row 100, and end stops it at the last
    // row.
    const size_t first = static_cast<size_t>(page - 1) * lines;
    const size_t end = std::min(table_.rows.size(), first + lines);
    for (size_t k = first; k < end; ++k) {
        draw_file_row(*dc, table_.rows[k], row_y(static_cast<int64_t>(k - first)), layout_,
                      shown_size_units());
    }
}

/*
 * Splits the table into pages measured in the printer's font. set_print_params() has to come
 * first, since the page count, the columns and the row positions all rest on the line height and
 * lines per page it sets.
 */
#include "views/largest_files/files_printout.h"

#include <algorithm>
#include <climits>
#include <string>

FilesPrintout::FilesPrintout(std::string_view cp437_title, const FileTable& table)
    : Printout(cp437_title), table_(table) {}

void FilesPrintout::set_print_params(DeviceContext* device, Size size) {
    Printout::set_print_params(device, size);
    const TextMetrics tm = device->get_text_metrics();
    line_height_ = tm.tmHeight;
    char_width_ = tm.tmAveCharWidth;
    // Of the five lines held back, three lie above the rows and two stay free below: a page of 66
    // lines takes 61 files.
    const int lines = line_height_ > 0 ? size.cy / line_height_ - 5 : 0;
    lines_per_page_ = std::max(lines, 1);
    layout_ =
        file_layout(*device, table_.widest(), line_height_, char_width_, size.cx, 10 * char_width_);
}

int FilesPrintout::page_count() const {
    const int64_t rows = static_cast<int64_t>(table_.rows.size());
    // Rounds up, so 100 files at 61 to a page make 160 / 61 = 2 pages; an empty table still gets
    // one for its message.
    const int64_t pages = std::max<int64_t>(1, (rows + lines_per_page_ - 1) / lines_per_page_);
    return static_cast<int>(std::min<int64_t>(pages, INT_MAX));
}

bool FilesPrintout::get_dialog_info(int& min_page, int& max_page, int& from_page, int& to_page) {
    min_page = from_page = 1;
    max_page = to_page = page_count();
    return true;
}

bool FilesPrintout::has_next_page(int page) {
    return page < page_count();
}

void FilesPrintout::print_page(int page) {
    const int h = line_height_;
    std::string heading = "Brimview for Windows - Largest Files of drive ";
    heading += table_.drive;
    if (table_.from_database && table_.measure == Measure::disk) {
        heading += " - sizes on disk";
    }
    dc->text_out(char_width_, 0, heading);
    if (table_.rows.empty()) {
        draw_message(*dc, char_width_, 3 * h, h, table_.message);
        return;
    }
    draw_file_captions(*dc, 2 * h - 6, layout_);
    // Pages count from 1: with 61 lines, page 2 starts at index 61.
    const size_t first = static_cast<size_t>(page - 1) * static_cast<size_t>(lines_per_page_);
    const size_t end = std::min(table_.rows.size(), first + static_cast<size_t>(lines_per_page_));
    for (size_t k = first; k < end; ++k) {
        draw_file_row(*dc, table_.rows[k], 3 * h + static_cast<int>(k - first) * h, layout_);
    }
}

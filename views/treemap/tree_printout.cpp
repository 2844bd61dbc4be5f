#include "views/treemap/tree_printout.h"

#include "platform/io_codes.h"
#include "platform/run_time.h"
#include "treefile/tree_file.h"
#include "treefile/tree_file_source.h"
#include "views/treemap/data_area.h"
#include "views/treemap/tree_row.h"

#include <algorithm>
#include <climits>

TreePrintout::TreePrintout(std::string_view cp437_title, const DataArea& data)
    : TreePrintout(cp437_title, data.drive(), data.count()) {}

TreePrintout::TreePrintout(std::string_view cp437_title, char drive_letter, int64_t count)
    : Printout(cp437_title), drive_(drive_letter), count_(count) {}

void TreePrintout::set_print_params(DeviceContext* device, Size size) {
    Printout::set_print_params(device, size);
    const TextMetrics tm = device->get_text_metrics();
    line_height_ = tm.tmHeight;
    char_width_ = tm.tmAveCharWidth;
    const int lines = line_height_ > 0 ? size.cy / line_height_ - 5 : 0;
    lines_per_page_ = std::max(lines, 1);
}

int TreePrintout::page_count() const {
    const int64_t pages = count_ / lines_per_page_ + 1;
    return static_cast<int>(std::min<int64_t>(pages, INT_MAX));
}

bool TreePrintout::get_dialog_info(int& min_page, int& max_page, int& from_page, int& to_page) {
    min_page = from_page = 1;
    max_page = to_page = page_count();
    return true;
}

bool TreePrintout::has_next_page(int page) {
    (void)page;
    return last_row_ < count_ - 1;
}

void TreePrintout::print_page(int page) {
    const int w = char_width_;
    const int h = line_height_;
    dc->text_out(28 * w, 0, "Brimview for Windows");
    const int caption_y = 2 * h - 6;
    dc->text_out(6, caption_y, "Directory");
    dc->text_out(23 * w, caption_y, "Size");
    dc->text_out(38 * w, caption_y, "Cum. Size");
    dc->text_out(52 * w, caption_y, "Files");
    dc->text_out(59 * w, caption_y, "Subdirs");

    TreeFile file;
    const int code = file.open(drive_, true);
    if (code != io::ok) {
        run_time_error(code);
    }
    first_row_ = static_cast<int64_t>(page - 1) * lines_per_page_;
    last_row_ = std::min(static_cast<int64_t>(page) * lines_per_page_ - 1, count_ - 1);
    TreeFileSource source(file);
    const int read = source.read(first_row_, last_row_ + 1, [&](int64_t k, const Directory& row) {
        print_line(*dc, row, static_cast<int>((k - first_row_) * h), w, h);
        return true;
    });
    if (read != io::ok) {
        // The file is shorter than when the window counted it: this is the last page.
        last_row_ = count_ - 1;
    }
    file.close();
}

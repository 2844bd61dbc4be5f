/*
 * Measures the columns of a file table in a context's current font, then draws its captions, rows
 * or message there. The layout comes first and must be made in the font used for drawing, because
 * both captions and rows take their x positions from it. Sizes and paths are measured again as
 * each row is drawn, to end a size at the right edge and to cut a path to its room.
 */
#include "views/largest_files/file_rows.h"

#include "platform/gui/device_context.h"
#include "platform/gui/translated_text.h"
#include "platform/visible_text.h"

#include <algorithm>

namespace {

/// The widest date text: every digit as wide as the widest digit of the font.
const std::string widest_date = "0000-00-00 00:00";

int text_width(const DeviceContext& dc, const std::string& text) {
    return dc.get_text_extent_utf8(text).cx;
}

} // namespace

std::string file_size_text(int64_t bytes, SizeUnits units) {
    return size_text(bytes, units);
}

FileLayout file_layout(const DeviceContext& dc, int64_t widest, int height, int gap, int width,
                       int min_path_width) {
    FileLayout layout;
    layout.height = height;
    // The widest of the three texts sets the column, so nine-digit sizes fit even in a table of
    // small files.
    const int sizes = std::max({text_width(dc, file_size_text(widest)),
                                text_width(dc, file_size_text(999'999'999)),
                                text_width(dc, translated_cp437("FileRows", "Size"))});
    // With a gap of 8 and sizes 88 wide, sizes end at 96 and dates start at 112; dates 128 wide
    // put the paths at 256, and a width of 640 leaves them 376.
    layout.size_right = gap + sizes;
    layout.date_x = layout.size_right + 2 * gap;
    layout.path_x = layout.date_x + text_width(dc, widest_date) + 2 * gap;
    layout.path_width = std::max(min_path_width, width - layout.path_x - gap);
    return layout;
}

std::string shown_file_path(const DeviceContext& dc, const FileRow& row, int width) {
    // Control characters and direction marks show as '?' (visible_text).
    const std::string path = visible_text(row.path);
    if (text_width(dc, path) <= width) {
        return path;
    }
    const std::string name = visible_text(std::string(row.name()));
    const int name_width = text_width(dc, "/" + name);
    // A name_at of 0 would make name_at - 1 wrap round. In a room of 376 the name with its slash
    // may take 188.
    if (row.name_at > 0 && name_width <= width / 2) {
        const std::string folder = visible_text(row.path.substr(0, row.name_at - 1));
        return dc.clipped_utf8(folder, width - name_width) + "/" + name;
    }
    return dc.clipped_utf8(path, width);
}

void draw_file_captions(DeviceContext& dc, int y, const FileLayout& layout) {
    const std::string size = translated_cp437("FileRows", "Size");
    dc.text_out(layout.size_right - dc.get_text_extent(size).cx, y, size);
    dc.text_out(layout.date_x, y, translated_cp437("FileRows", "Modified"));
    dc.text_out(layout.path_x, y, translated_cp437("FileRows", "Path"));
}

void draw_message(DeviceContext& dc, int x, int y, int height, const std::string& message) {
    size_t from = 0;
    // For "a\nb" the lines are 0 to 1 and 2 to 3, and from = 4 ends the loop.
    while (from <= message.size()) {
        const size_t end = std::min(message.find('\n', from), message.size());
        dc.text_out_utf8(x, y, std::string_view(message).substr(from, end - from));
        y += height;
        from = end + 1;
    }
}

void draw_file_row(DeviceContext& dc, const FileRow& row, int y, const FileLayout& layout,
                   SizeUnits units) {
    const std::string size = file_size_text(row.size, units);
    dc.text_out_utf8(layout.size_right - text_width(dc, size), y, size);
    dc.text_out_utf8(layout.date_x, y, modified_text(row.mtime));
    dc.text_out_utf8(layout.path_x, y, shown_file_path(dc, row, layout.path_width));
}

#include "views/treemap/tree_row.h"

#include "platform/gui/device_context.h"
#include "treefile/formatting.h"

#include <algorithm>

namespace {

constexpr size_t name_capacity = 63;

int32_t saturated(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

std::string count_text(int16_t count, bool screen) {
    std::string text = std::to_string(count);
    if (screen) {
        pad_size_screen(text, 4, count);
    } else {
        pad_size_print(text, 4);
    }
    return text;
}

// The listing shows the sizes and counts as the tree file's fields hold them.
int32_t own_size_field(const Directory& directory) {
    return saturated(directory.own_size);
}
int16_t count_field(int64_t count) {
    return static_cast<int16_t>(std::clamp<int64_t>(count, INT16_MIN, INT16_MAX));
}

void line(DeviceContext& dc, int x1, int y1, int x2, int y2) {
    dc.move_to(x1, y1);
    dc.line_to(x2, y2);
}

} // namespace

int prefix_length(std::string_view tree_line) {
    return tree_prefix_length(tree_line);
}

std::string row_name(const Directory& directory, int prefix) {
    std::string name = std::string(directory.tree_line) + attr_suffix(directory.attr);
    if (name.size() > name_capacity) {
        name.resize(name_capacity);
    }
    const auto skip = static_cast<size_t>(std::max(prefix, 0));
    return skip >= name.size() ? std::string() : name.substr(skip);
}

std::string screen_size_text(int64_t bytes) {
    std::string text = std::to_string(bytes);
    insert_commas(text);
    // The extra spaces only depend on orders below 10,000,000, so a saturated value pads the
    // same as the full one.
    pad_size_screen(text, 12, saturated(bytes));
    return text;
}

std::string print_size_text(int64_t bytes) {
    std::string text = std::to_string(bytes);
    insert_commas(text);
    pad_size_print(text, 12);
    return text;
}

void draw_tree_lines(DeviceContext& dc, std::string_view tree_line, int prefix, int y, int cell,
                     int height, int half) {
    const int columns = std::min<int>(prefix, static_cast<int>(tree_line.size()));
    for (int i = 1; i <= columns; ++i) {
        const int x = (i - 1) * cell + 5;
        const int right = i * cell + 5;
        switch (static_cast<unsigned char>(tree_line[i - 1])) {
        case 0xB3: // │
            line(dc, x, y, x, y + height);
            break;
        case 0xC4: // ─
            line(dc, x, y + half, right, y + half);
            break;
        case 0xC3: // ├
            line(dc, x, y, x, y + height);
            line(dc, x, y + half, right, y + half);
            break;
        case 0xC0: // └
            dc.move_to(x, y);
            dc.line_to(x, y + half);
            dc.line_to(right, y + half);
            break;
        default:
            break;
        }
    }
}

void draw_screen_row(DeviceContext& dc, const Directory& directory, int y) {
    const std::string_view tree_line = directory.tree_line;
    const int j = prefix_length(tree_line);
    draw_tree_lines(dc, tree_line, j, y, screen_cell_width, screen_row_height, 8);
    dc.text_out(screen_cell_width * j + 5, y, row_name(directory, j));
    dc.text_out(screen_own_size_x, y, format_size_screen(own_size_field(directory)));
    const int64_t cumulative = directory.cumulative_size;
    if (cumulative != 0) {
        dc.text_out(screen_cum_size_x, y, screen_size_text(cumulative));
    }
    dc.text_out(screen_files_x, y, count_text(count_field(directory.file_count), true));
    const int16_t subtree = count_field(directory.subtree_count);
    if (subtree > 1) {
        dc.text_out(screen_subdirs_x, y, count_text(subtree, true));
    }
}

void print_line(DeviceContext& dc, const Directory& directory, int offset, int char_width,
                int line_height) {
    const int y = 3 * line_height + offset;
    const std::string_view tree_line = directory.tree_line;
    const int j = prefix_length(tree_line);
    draw_tree_lines(dc, tree_line, j, y, char_width, line_height, line_height / 2);
    dc.text_out(j * char_width + 5, y, row_name(directory, j));
    dc.text_out(18 * char_width, y, format_size_print(own_size_field(directory)));
    const int64_t cumulative = directory.cumulative_size;
    dc.text_out(36 * char_width, y,
                cumulative == 0 ? std::string(" ") : print_size_text(cumulative));
    dc.text_out(54 * char_width, y, count_text(count_field(directory.file_count), false));
    const int16_t subtree = count_field(directory.subtree_count);
    if (subtree > 1) {
        dc.text_out(62 * char_width, y, count_text(subtree, false));
    }
}

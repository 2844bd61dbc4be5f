/*
 * Works out where the columns of a listing row go, on screen or on paper, and draws rows into
 * them. screen_layout and print_layout measure the listing's widest figures and return a
 * RowLayout, which draw_row and the fold mark functions then take for the rows. Measuring and
 * drawing turn numbers into text through the same functions, so a width found for the widest
 * figure holds for the rows too. The tree lines come from CP437 box bytes at the start of a
 * directory's line, and drawn_prefix limits how many of them are drawn so that the name keeps some
 * room.
 */
#include "views/treemap/tree_row.h"

#include "platform/cp437.h"
#include "platform/gui/device_context.h"
#include "platform/visible_text.h"
#include "treefile/formatting.h"
#include "views/treemap/listing_source.h"

#include <algorithm>

namespace {

// Bytes of a line that row_name keeps, the tree prefix and the attribute suffix included.
constexpr size_t name_capacity = 63;

// Holds a value at the nearest end of the 32-bit range instead of letting it wrap: 3,000,000,000
// becomes 2,147,483,647, not a negative number.
int32_t saturated(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

void line(DeviceContext& dc, int x1, int y1, int x2, int y2) {
    dc.move_to(x1, y1);
    dc.line_to(x2, y2);
}

std::string count_text(const RowLayout& layout, int64_t count) {
    return layout.screen ? screen_count_text(count) : print_count_text(count);
}

/// The usual places of the number columns and the end of the listing.
struct UsualColumns {
    // Column c has the room from x[c] to x[c + 1]; the fifth place closes the last column.
    int x[5]; // own, cumulative, files, subdirs, end
};

// Places the columns from left to right, each starting where the one before it ends. A column
// keeps its usual room unless its widest text needs more, and then pushes those after it: at x =
// 300 with room 100, a text of 130 and characters 8 wide, it ends at 430 and the next starts at
// 438 instead of 400.
RowLayout layout_for(const DeviceContext& dc, const ListingFigures& figures, RowLayout layout,
                     const UsualColumns& usual) {
    const auto extent = [&](const std::string& text) { return dc.get_text_extent(text).cx; };
    const auto size = [&](int64_t v) { return extent(column_size_text(layout, v)); };
    const auto count = [&](int64_t v) { return extent(count_text(layout, v)); };
    // The least values are measured as well, since a minus sign can make them the widest.
    // Cumulative sizes of 0 and subtree counts up to 1 get no width because draw_row leaves them
    // out.
    const int widths[4] = {
        std::max({size(figures.own), size(figures.least_own), size(0)}),
        figures.cumulative != 0 ? size(figures.cumulative) : 0,
        std::max({count(figures.files), count(figures.least_files), count(0)}),
        figures.subtree > 1 ? count(figures.subtree) : 0,
    };
    // The two arrays let one loop handle the four columns by number. The first column's place is
    // set ahead of the loop: it moves right of its usual place when the deepest prefix and the
    // least room for a name need more.
    int* const x[4] = {&layout.own_x, &layout.cum_x, &layout.files_x, &layout.subdirs_x};
    int* const right[4] = {&layout.own_right, &layout.cum_right, &layout.files_right,
                           &layout.subdirs_right};
    *x[0] = std::max(usual.x[0], 5 + layout.cell * figures.deepest_prefix +
                                     layout.char_width * RowLayout::name_room_cells);
    for (int c = 0; c < 4; ++c) {
        const int room = usual.x[c + 1] - usual.x[c];
        int next = *x[c] + room;
        *right[c] = 0;
        // A right end of 0 tells column_text to start at the column's left edge. A widened column
        // gets a real right end, and one character of space is left after it.
        if (widths[c] > room) {
            *right[c] = *x[c] + widths[c];
            next = *right[c] + layout.char_width;
        } else if (c < 2 && layout.units != SizeUnits::bytes) {
            // Unit texts differ in width: they line up on the right, where the figures of
            // the usual columns end.
            const int usual =
                extent(layout.screen ? screen_size_text(10'000'000) : print_size_text(10'000'000));
            *right[c] = *x[c] + std::min(room, std::max(usual, widths[c]));
        }
        if (c < 3) {
            *x[c + 1] = next;
        } else {
            // After the last column the next free place is the right edge of the whole listing.
            layout.right = next;
        }
    }
    return layout;
}

/// The text at x, or ending at right when the column is widened.
void column_text(DeviceContext& dc, int x, int right, int y, const std::string& text) {
    dc.text_out(right == 0 ? x : right - dc.get_text_extent(text).cx, y, text);
}

// Places are counted in characters of the printer's font, and a tree glyph takes one character.
// print_line draws with this as it is; print_layout starts from it and widens it.
RowLayout usual_print_layout(int char_width, int line_height) {
    RowLayout layout;
    layout.screen = false;
    layout.char_width = char_width;
    layout.cell = char_width;
    layout.height = line_height;
    layout.half = line_height / 2;
    layout.own_x = 18 * char_width;
    layout.cum_x = 36 * char_width;
    layout.files_x = 54 * char_width;
    layout.subdirs_x = 62 * char_width;
    layout.right = 70 * char_width;
    return layout;
}

} // namespace

RowLayout screen_layout(const DeviceContext& dc, const ListingFigures& figures, Measure measure,
                        SizeUnits units, int fit_width) {
    RowLayout layout;
    layout.measure = measure;
    layout.units = units;
    layout = layout_for(dc, figures, layout,
                        {{screen_own_size_x, screen_cum_size_x, screen_files_x, screen_subdirs_x,
                          screen_listing_right}});
    // The own size column may not move left of this: its usual place, or the room for
    // fitted_name_cells if that is more.
    const int least = std::max(screen_own_size_x, 5 + layout.cell * fitted_name_cells);
    const int over = layout.right - fit_width;
    // A fit_width of 0 or less asks for no fitting.
    if (fit_width <= 0 || over <= 0 || layout.own_x <= least) {
        return layout;
    }
    // The number columns move left together, as far as the window needs and the name column
    // can give.
    const int shift = std::min(over, layout.own_x - least);
    for (int* x :
         {&layout.own_x, &layout.cum_x, &layout.files_x, &layout.subdirs_x, &layout.right}) {
        *x -= shift;
    }
    for (int* right :
         {&layout.own_right, &layout.cum_right, &layout.files_right, &layout.subdirs_right}) {
        // 0 means that the column has no right end; shifting it would make a negative number that
        // column_text takes for one.
        if (*right != 0) {
            *right -= shift;
        }
    }
    return layout;
}

RowLayout print_layout(const DeviceContext& dc, const ListingFigures& figures, Measure measure,
                       int char_width, int line_height, int page_width, int reserve,
                       SizeUnits units) {
    RowLayout usual = usual_print_layout(char_width, line_height);
    usual.measure = measure;
    usual.units = units;
    // When the reserved room does not fit beside the usual columns, closer ones are used. With
    // characters 10 wide, a page of 800 and 120 reserved, 700 + 120 is too much, so the columns
    // end at 560 instead of 700.
    if (reserve > 0 && usual.right + reserve > page_width) {
        usual.own_x = 14 * char_width;
        usual.cum_x = 28 * char_width;
        usual.files_x = 42 * char_width;
        usual.subdirs_x = 49 * char_width;
        usual.right = 56 * char_width;
    }
    // From here on page_width is what is left for the tree listing's own columns.
    page_width -= reserve;
    const UsualColumns columns{
        {usual.own_x, usual.cum_x, usual.files_x, usual.subdirs_x, usual.right}};
    RowLayout layout = layout_for(dc, figures, usual, columns);
    // Narrower glyph cells help only when the prefix has pushed own_x to the right; wide figures
    // alone are not cured by them. The test for a prefix above 0 also guards the division below.
    if (layout.right > page_width && figures.deepest_prefix > 0 && layout.own_x > usual.own_x) {
        // Paper does not scroll: a deep tree's lines narrow instead.
        const int room = usual.own_x - 5 - char_width * RowLayout::name_room_cells;
        // Takes the widest cell that lets the deepest prefix fit before the usual own_x, but no
        // less than a quarter character or 1 pixel. With characters 12 wide, a room of 100 and a
        // prefix of 20 that is max(1, 3, 5) = 5. A negative room falls back on the lower limits.
        usual.cell = std::max({1, char_width / 4, room / figures.deepest_prefix});
        usual.half = line_height / 2;
        layout = layout_for(dc, figures, usual, columns);
    }
    return layout;
}

int prefix_length(std::string_view tree_line) {
    return tree_prefix_length(tree_line);
}

// Cuts the line with its suffix to the capacity first and takes the prefix off afterwards, so a
// deep row keeps fewer bytes of its name: a line of 70 bytes with a prefix of 6 leaves 57. A
// prefix as long as the cut line or longer gives an empty name.
std::string row_name(const Directory& directory, int prefix) {
    std::string name = std::string(directory.tree_line) + attr_suffix(directory.attr);
    if (name.size() > name_capacity) {
        name.resize(name_capacity);
    }
    const auto skip = static_cast<size_t>(std::max(prefix, 0));
    return skip >= name.size() ? std::string() : name.substr(skip);
}

std::string shown_name(const DeviceContext& dc, const Directory& directory, int prefix, int width) {
    const bool utf8 = directory.encoding == NameEncoding::utf8;
    const std::string suffix = attr_suffix(directory.attr);
    const std::string_view line = directory.tree_line;
    // A native name's control characters and direction marks show as '?' (visible_text).
    std::string name = line.size() > static_cast<size_t>(std::max(prefix, 0))
                           ? std::string(line.substr(prefix))
                           : std::string();
    if (utf8) {
        name = visible_text(name);
    }
    // A CP437 name is cut to its capacity before the conversion, as one of its bytes can become
    // several in UTF-8. UTF-8 names are not cut here, only clipped to the width below.
    const std::string whole = utf8 ? name + suffix : utf8_from_cp437(row_name(directory, prefix));
    if (dc.get_text_extent_utf8(whole).cx <= width) {
        return whole;
    }
    const std::string shown = utf8 ? name : utf8_from_cp437(name);
    // The attribute suffix is kept whole and the name clipped in front of it as long as "W..."
    // fits there; in a narrower column the two are clipped as one text.
    const int room = width - dc.get_text_extent(suffix).cx;
    if (room >= dc.get_text_extent("W...").cx) {
        return dc.clipped_utf8(shown, room) + suffix;
    }
    return dc.clipped_utf8(shown + suffix, width);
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

std::string column_size_text(const RowLayout& layout, int64_t bytes) {
    if (layout.units != SizeUnits::bytes) {
        return size_text(bytes, layout.units);
    }
    return layout.screen ? screen_size_text(bytes) : print_size_text(bytes);
}

std::string screen_count_text(int64_t count) {
    std::string text = std::to_string(count);
    pad_size_screen(text, 4, saturated(count));
    return text;
}

std::string print_count_text(int64_t count) {
    std::string text = std::to_string(count);
    pad_size_print(text, 4);
    return text;
}

void draw_tree_lines(DeviceContext& dc, std::string_view tree_line, int prefix, int y, int cell,
                     int height, int half) {
    // Bounded by the line's length too, so that the index below stays inside a line shorter than
    // its prefix.
    const int columns = std::min<int>(prefix, static_cast<int>(tree_line.size()));
    for (int i = 1; i <= columns; ++i) {
        // Column i runs from its own left edge to that of the next: with cells of 16, column 2
        // goes from 21 to 37. Horizontal strokes therefore meet the following glyph, and
        // full-height vertical ones meet the row below.
        const int x = (i - 1) * cell + 5;
        const int right = i * cell + 5;
        // Where char is signed these bytes are negative and would match none of the cases without
        // the cast.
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
        // The vertical stroke stops at half height, since the branch does not go on below this
        // row.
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

namespace {

/// The prefix columns drawn before the name: all of them, unless the name would be left less
/// than its room before the own size (a deep row in a narrowed name column, or before the
/// widest figures of a large listing are known).
int drawn_prefix(const Directory& directory, const RowLayout& layout) {
    const int j = shown_prefix(directory);
    const int room = layout.own_x - 5 - layout.char_width * RowLayout::name_room_cells;
    // With a room of 60 and cells of 16, three columns are drawn of a prefix of 8. No room gives
    // 0, and the divisor is kept at 1 or more.
    return std::min(j, std::max(0, room / std::max(1, layout.cell)));
}

} // namespace

int name_left(const Directory& directory, const RowLayout& layout) {
    return layout.cell * drawn_prefix(directory, layout) + 5;
}

void draw_row(DeviceContext& dc, const Directory& directory, int y, const RowLayout& layout) {
    // Two prefixes are needed: j, the whole one, is what shown_name strips from the line, while
    // glyphs, the part drawn, decides where the name starts. Stripping only glyphs would leave box
    // bytes in the name of a deep row.
    const int j = shown_prefix(directory);
    const int glyphs = drawn_prefix(directory, layout);
    draw_tree_lines(dc, directory.tree_line, glyphs, y, layout.cell, layout.height, layout.half);
    const int name_x = layout.cell * glyphs + 5;
    // Without room before the own size the name is left out, and the numbers are still drawn.
    if (name_x < layout.own_x) {
        dc.text_out_utf8(name_x, y, shown_name(dc, directory, j, layout.own_x - name_x));
    }
    column_text(dc, layout.own_x, layout.own_right, y,
                column_size_text(layout, directory.own(layout.measure)));
    const int64_t cumulative = directory.cumulative(layout.measure);
    if (cumulative != 0) {
        column_text(dc, layout.cum_x, layout.cum_right, y, column_size_text(layout, cumulative));
    } else if (!layout.screen) {
        dc.text_out(layout.cum_x, y, " ");
    }
    column_text(dc, layout.files_x, layout.files_right, y,
                count_text(layout, directory.file_count));
    // The same limit as in layout_for, which measures this column only for counts above 1.
    if (directory.subtree_count > 1) {
        column_text(dc, layout.subdirs_x, layout.subdirs_right, y,
                    count_text(layout, directory.subtree_count));
    }
}

Rect fold_mark_rect(const DeviceContext& dc, const Directory& directory, int y,
                    const RowLayout& layout) {
    // Scales with the smaller of the cell and the half height, at least 3: with both at 8 it is 8
    // × 3 / 8 = 3, which makes a box 7 pixels wide.
    const int half = std::max(3, std::min(layout.cell, layout.half) * 3 / 8);
    const int name_x = name_left(directory, layout);
    // One cell left of the name is the left edge of the last glyph drawn, where its vertical
    // stroke runs.
    int centre = name_x - layout.cell;
    // With no glyph column drawn there is no stroke to sit on, so the mark goes half a cell behind
    // the name as shown, clipped or not.
    if (drawn_prefix(directory, layout) == 0) {
        const int j = shown_prefix(directory);
        const std::string name = shown_name(dc, directory, j, std::max(0, layout.own_x - name_x));
        centre = name_x + dc.get_text_extent_utf8(name).cx + layout.cell / 2 + half;
    }
    const int middle = y + layout.half;
    return {centre - half, middle - half, centre + half + 1, middle + half + 1};
}

void draw_fold_mark(DeviceContext& dc, const Directory& directory, int y, const RowLayout& layout) {
    const Rect box = fold_mark_rect(dc, directory, y, layout);
    // Blanks the tree lines under the mark before its frame and plus are drawn.
    dc.fill_rect(box, Brush::solid(rgb(255, 255, 255)));
    // The rectangle's right and bottom lie one past its last pixels, so the frame is drawn one
    // pixel inside them.
    const int r = box.right - 1;
    const int b = box.bottom - 1;
    dc.move_to(box.left, box.top);
    dc.line_to(r, box.top);
    dc.line_to(r, b);
    dc.line_to(box.left, b);
    dc.line_to(box.left, box.top);
    const int cx = (box.left + r) / 2;
    const int cy = (box.top + b) / 2;
    // Keeps the plus clear of the frame: in a box 7 pixels wide, r − left is 6 and the arm is 6 /
    // 2 − 2 = 1, which is also the least.
    const int arm = std::max(1, (r - box.left) / 2 - 2);
    line(dc, cx - arm, cy, cx + arm + 1, cy);
    line(dc, cx, cy - arm, cx, cy + arm + 1);
}

void draw_screen_row(DeviceContext& dc, const Directory& directory, int y) {
    // Uses a default layout, not one measured from a listing, so wide figures do not move the
    // columns.
    draw_row(dc, directory, y, RowLayout{});
}

void print_line(DeviceContext& dc, const Directory& directory, int offset, int char_width,
                int line_height) {
    // offset counts from below the top three lines of the page.
    draw_row(dc, directory, 3 * line_height + offset, usual_print_layout(char_width, line_height));
}

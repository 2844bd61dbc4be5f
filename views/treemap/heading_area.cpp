/*
 * Builds the caption line over the tree map's columns and paints it, moved sideways with the data
 * area's scroll position. While the columns keep their default places and no change column has a
 * right edge, the line goes out as one string. Otherwise each caption is placed by itself.
 * Painting alters the device context's origin and colours and restores them at the end.
 */
#include "views/treemap/heading_area.h"

#include "platform/gui/scroller.h"
#include "platform/gui/translated_text.h"
#include "views/treemap/change_column.h"
#include "views/treemap/data_area.h"
#include "views/treemap/tree_row.h"

#include <algorithm>

namespace {

/// The captions after the drive's: each with the spaces before it in the usual caption line.
struct Caption {
    int spaces;
    const char* text;
};
// In the order of the shifts in paint: own size, cumulative size, files, subdirectories. A caption
// added here needs a shift there, and the counts of 4 raised.
constexpr Caption captions[] = {{17, QT_TRANSLATE_NOOP("HeadingArea", "Directory Size")},
                                {8, QT_TRANSLATE_NOOP("HeadingArea", "Cum. Size")},
                                {9, QT_TRANSLATE_NOOP("HeadingArea", "Files")},
                                {5, QT_TRANSLATE_NOOP("HeadingArea", "Subdirs")}};
constexpr int trailing_spaces = 35;

std::string drive_caption(char drive_letter) {
    return filled_in(translated_cp437("HeadingArea", "Drive %1 Directory"),
                     {std::string(1, drive_letter)});
}

} // namespace

std::string heading_caption(char drive_letter) {
    std::string caption = drive_caption(drive_letter);
    for (const Caption& c : captions) {
        caption += std::string(static_cast<size_t>(c.spaces), ' ') +
                   translated_cp437("HeadingArea", c.text);
    }
    caption += std::string(trailing_spaces, ' ');
    return caption;
}

HeadingArea::HeadingArea(QWidget* parent, std::string_view cp437_title, DataArea* data,
                         char drive_letter)
    : ChildWindow(parent, cp437_title), data_(data), drive_(drive_letter) {}

void HeadingArea::paint(DeviceContext& dc, const Rect& update) {
    (void)update;
    const ColorRef old_text = dc.set_text_color(rgb(255, 255, 255));
    const ColorRef old_bk = dc.set_bk_color(rgb(120, 120, 120));
    long x_pos = 0;
    if (data_ != nullptr && data_->scroller() != nullptr) {
        x_pos = data_->scroller()->x_pos();
    }
    const Point old_org = dc.set_viewport_org(static_cast<int>(-x_pos * screen_cell_width), 0);
    // The default layout is the measure for the shifts and also serves without a data area, when
    // each shift is 0.
    const RowLayout usual;
    const RowLayout& layout = data_ != nullptr ? data_->layout() : usual;
    const int shifts[] = {layout.own_x - usual.own_x, layout.cum_x - usual.cum_x,
                          layout.files_x - usual.files_x, layout.subdirs_x - usual.subdirs_x};
    if (std::all_of(std::begin(shifts), std::end(shifts), [](int s) { return s == 0; }) &&
        layout.change_right == 0) {
        dc.text_out(1, 1, heading_caption(drive_));
    } else {
        // Each caption moves with its column; the grey band runs on under all of them.
        std::string before = drive_caption(drive_);
        int xs[4];
        for (int c = 0; c < 4; ++c) {
            before += std::string(static_cast<size_t>(captions[c].spaces), ' ');
            // With 200 pixels of text before it and its column moved 16 to the right, a caption
            // goes to 1 + 200 + 16 = 217.
            xs[c] = 1 + dc.get_text_extent(before).cx + shifts[c];
            before += captions[c].text;
        }
        const int end =
            std::max(layout.right, xs[3] + dc.get_text_extent(std::string(captions[3].text) +
                                                              std::string(trailing_spaces, ' '))
                                               .cx);
        const int space = std::max(1, dc.get_text_extent(" ").cx);
        // Drawn before the captions, which it would otherwise cover. The extra space makes up for
        // the division's rounding down: for end 805 and 8-pixel spaces, 101 spaces run from 1 to
        // 809.
        dc.text_out(1, 1, std::string(static_cast<size_t>((end - 1) / space + 1), ' '));
        dc.text_out(1, 1, drive_caption(drive_));
        for (int c = 0; c < 4; ++c) {
            dc.text_out(xs[c], 1, captions[c].text);
        }
        if (const ChangeColumn* change = data_ != nullptr ? data_->shown_changes() : nullptr;
            change != nullptr && layout.change_right != 0) {
            // Right-aligned: a caption 48 pixels wide with the right edge at 700 begins at 652.
            dc.text_out(layout.change_right - dc.get_text_extent(change->caption()).cx, 1,
                        change->caption());
        }
    }
    dc.set_viewport_org(old_org.x, old_org.y);
    dc.set_bk_color(old_bk);
    dc.set_text_color(old_text);
}

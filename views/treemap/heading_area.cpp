#include "views/treemap/heading_area.h"

#include "platform/gui/scroller.h"
#include "views/treemap/data_area.h"
#include "views/treemap/tree_row.h"

std::string heading_caption(char drive_letter) {
    std::string caption = "Drive ";
    caption += drive_letter;
    caption += " Directory";
    caption += std::string(17, ' ') + "Directory Size";
    caption += std::string(8, ' ') + "Cum. Size";
    caption += std::string(9, ' ') + "Files";
    caption += std::string(5, ' ') + "Subdirs";
    caption += std::string(35, ' ');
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
    dc.text_out(1, 1, heading_caption(drive_));
    dc.set_viewport_org(old_org.x, old_org.y);
    dc.set_bk_color(old_bk);
    dc.set_text_color(old_text);
}

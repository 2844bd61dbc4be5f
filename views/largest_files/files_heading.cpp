/*
 * Paints the captions from the table area's own layout and scroll position and keeps no copy of
 * either, so the strip has to be repainted whenever they change.
 */
#include "views/largest_files/files_heading.h"

#include "platform/gui/drawing_objects.h"
#include "platform/gui/scroller.h"
#include "views/largest_files/files_area.h"

#include <algorithm>

FilesHeading::FilesHeading(QWidget* parent, FilesArea* area)
    : ChildWindow(parent, "Heading Area"), area_(area) {
    set_background(rgb(120, 120, 120));
}

void FilesHeading::paint(DeviceContext& dc, const Rect& update) {
    (void)update;
    if (area_ == nullptr) {
        return;
    }
    const long x_pos = area_->scroller() != nullptr ? area_->scroller()->x_pos() : 0;
    // Moves the origin left by the scrolled distance, 40 pixels for position 5, so captions use
    // unscrolled coordinates.
    const Point old_org = dc.set_viewport_org(static_cast<int>(-x_pos * 8), 0);
    const ColorRef old_text = dc.set_text_color(rgb(255, 255, 255));
    const ColorRef old_bk = dc.set_bk_color(rgb(120, 120, 120));
    draw_file_captions(dc, 1, area_->layout());
    dc.set_bk_color(old_bk);
    dc.set_text_color(old_text);
    dc.set_viewport_org(old_org.x, old_org.y);
}

/*
 * Keeps the printable view count level with the printable placeholders alive, and tells the main
 * window after each change; painting draws only the title.
 */
#include "shell/placeholder_view.h"

#include "platform/gui/application.h"
#include "resources/commands.h"
#include "treefile/shared_state.h"

PlaceholderView::PlaceholderView(MdiFrame* frame, const std::string& cp437_title, bool printable)
    : MdiChild(frame, cp437_title), printable_(printable)
{
    attributes().w = 440;
    attributes().h = 300;
    if (printable_) {
        ++shared_state().printable_view_count;
        send_to_main_window(cmd::print_state_update);
    }
}

PlaceholderView::~PlaceholderView()
{
    // The flag never changes after construction, so this takes back exactly what the constructor
    // added.
    if (printable_) {
        --shared_state().printable_view_count;
        send_to_main_window(cmd::print_state_update);
    }
}

void PlaceholderView::paint(DeviceContext& dc, const Rect& update)
{
    (void)update;
    dc.text_out(10, 10, title());
}

/*
 * Keeps one program-wide count of printable views, changed before each synchronous send so that
 * the main window reads the new figure.
 */
#include "views/common/view_protocol.h"

#include "platform/gui/application.h"

int16_t& printable_view_count() {
    static int16_t count = 0;
    return count;
}

PrintableViewMark::PrintableViewMark() {
    ++printable_view_count();
    send_to_main_window(view_command::print_state_update);
}

PrintableViewMark::~PrintableViewMark() {
    --printable_view_count();
    send_to_main_window(view_command::print_state_update);
}

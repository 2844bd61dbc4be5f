#pragma once

#include <cstdint>

/// The commands that the views and the main frame window exchange, by number. Each is sent
/// with a synchronous send: the handler has run when the send returns.
namespace view_command {
/// The frame to its active view: print yourself (a view that cannot print ignores it).
constexpr int print_request = 510;
/// To the frame, just before a scan starts: show the wait dialog.
constexpr int show_wait_dialog = 1102;
/// A view to the frame: the printable view count has just changed.
constexpr int print_state_update = 1104;
/// A view to the frame: its selected directory has changed (views/common/selection.h).
constexpr int selection_changed = 1111;
} // namespace view_command

/// How many printable views exist now: each view that holds a PrintableViewMark (the tree maps,
/// the pie charts, the bar graphs, the space maps, Largest Files, the growth views and the disk
/// gauges). Raised and lowered by PrintableViewMark; the frame reads it on every print
/// state update and pulls a count below 0 back to 0. Touched only on the user-interface thread.
int16_t& printable_view_count();

/// The mark of a printable view, held as a member: while it lives its view counts as
/// printable. Construction raises the printable view count and then sends print_state_update
/// to the main window; destruction lowers it and sends print_state_update again. Either send
/// is a no-op when there is no main window or the main window is going.
class PrintableViewMark {
  public:
    PrintableViewMark();
    ~PrintableViewMark();
    PrintableViewMark(const PrintableViewMark&) = delete;
    PrintableViewMark& operator=(const PrintableViewMark&) = delete;
};

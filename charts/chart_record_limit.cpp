/*
 * Caps the number of directories a chart takes from a tree file and, when that leaves some out,
 * tells the user both figures in a message box.
 */
#include "charts/size_table.h"
#include "platform/core_text.h"
#include "platform/cp437.h"
#include "platform/window_services.h"
#include "treefile/formatting.h"

#include <string>

int64_t chart_record_count(int64_t count) {
    // A count equal to the limit passes without a message, and a negative one becomes 0.
    if (count <= chart_record_limit) {
        return count < 0 ? 0 : count;
    }
    std::string all = std::to_string(count);
    std::string shown = std::to_string(chart_record_limit);
    // Changes the strings in place, before they fill %1 and %2.
    insert_commas(all);
    insert_commas(shown);
    // The message box takes code page 437, as the window texts do.
    show_message_box(cp437_from_utf8(filled_in(
                         core_text("ChartRecordLimit",
                                   "This tree file holds %1 directories; the chart shows the first "
                                   "%2."),
                         {all, shown})),
                     cp437_from_utf8(core_text("ChartRecordLimit", "INFO")));
    return chart_record_limit;
}

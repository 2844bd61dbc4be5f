/*
 * Turns a tree file's claimed record count into a number a chart can loop over, from 0 up to the
 * limit.
 */
#include "charts/size_table.h"
#include "platform/window_services.h"
#include "treefile/formatting.h"

#include <string>

int64_t chart_record_count(int64_t count) {
    if (count <= chart_record_limit) {
        // A negative count gives 0, without any message.
        return count < 0 ? 0 : count;
    }
    std::string all = std::to_string(count);
    std::string shown = std::to_string(chart_record_limit);
    insert_commas(all);
    insert_commas(shown);
    show_message_box("This tree file holds " + all + " directories; the chart shows the first " +
                         shown + ".",
                     "INFO");
    return chart_record_limit;
}

/*
 * Formats the figures of the pie legend, lining them up with spaces alone. Both byte texts use one
 * helper, which pads to 14 places and reports how many spaces it added, so that each caller can
 * put more in front.
 */
#include "charts/pie_legend_text.h"

#include "treefile/formatting.h"

#include <cstdio>

namespace {

std::string padded_count(int64_t value, int& added) {
    std::string text = std::to_string(value);
    insert_commas(text);
    added = 0;
    while (text.size() < 14) {
        text.insert(0, 1, ' ');
        ++added;
    }
    return text;
}

} // namespace

std::string pie_percentage_text(double percentage, int scale_factor) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%3.2f", percentage);
    std::string text = buf;
    if (percentage < 10.0) {
        text.insert(0, scale_factor == 1 ? "  " : " ");
    }
    return text + " %";
}

std::string pie_byte_count_text(int64_t bytes, int scale_factor) {
    int added = 0;
    std::string text = padded_count(bytes, added);
    // The commas that a smaller number lacks take less room than a digit.
    if (bytes < 1000000 && text.size() > 1) {
        text.erase(0, 1);
    }
    if (bytes < 1000 && text.size() > 1) {
        text.erase(0, 1);
    }
    // The erasures above leave added unchanged: 999 had 11 spaces and keeps 9, then gets 11 more
    // on the screen, or 11 / 2 + 1 = 6 on paper.
    if (scale_factor == 1 && added > 0) {
        text.insert(0, static_cast<size_t>(added), ' ');
    }
    if (scale_factor > 1) {
        text.insert(0, static_cast<size_t>(added / 2 + 1), ' ');
    }
    return text;
}

std::string pie_total_text(int64_t total_bytes) {
    int added = 0;
    std::string text = padded_count(total_bytes, added);
    if (added > 0) {
        text.insert(0, static_cast<size_t>(added), ' ');
    }
    return text;
}

/*
 * Picks the title note that tells which sizes a view really shows.
 */
#include "charts/measure_text.h"

std::string measure_title_suffix(Measure chosen, bool has_disk_usage) {
    if (chosen == Measure::apparent) {
        return {};
    }
    return has_disk_usage ? " on disk" : " (apparent sizes: the tree file holds no disk usage)";
}

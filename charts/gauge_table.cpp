/*
 * Rebuilds in place the one shared table of drives and their free share; the count is written
 * last.
 */
#include "charts/gauge_table.h"

#include "platform/drives.h"

GaugeTable& gauge_table() {
    static GaugeTable table;
    return table;
}

void fill_gauge_table() {
    GaugeTable& table = gauge_table();
    int16_t count = 0;
    for (int drive = 3; drive <= 26; ++drive) {
        const int64_t total = disk_size(drive);
        if (total <= 0)
            continue;
        const int64_t free = disk_free(drive);
        GaugeEntry& entry = table.entries[count];
        entry.drive_letter = static_cast<char>('A' + drive - 1);
        entry.free_percentage = 100.0 * (static_cast<double>(free) / static_cast<double>(total));
        ++count;
    }
    // Entries past the new count may still hold drives from an earlier, longer fill.
    table.gauge_count = count;
}

/*
 * Prints the disk gauges as tab-separated lines: it first refills the gauge table, then walks its
 * gauge_count entries. The letter and the percentage come from the table, while the sizes are
 * asked of the drive again for each line, so on a busy disk the two can differ a little.
 */
#include "cli/gauges_command.h"

#include "charts/gauge_table.h"
#include "charts/gauge_texts.h"
#include "platform/drives.h"

#include <algorithm>
#include <ostream>

int gauges_command(std::ostream& out, SizeUnits units) {
    fill_gauge_table();
    const GaugeTable& table = gauge_table();
    for (int k = 0; k < table.gauge_count; ++k) {
        const GaugeEntry& entry = table.entries[static_cast<size_t>(k)];
        const int drive = drive_number(entry.drive_letter);
        out << entry.drive_letter << '\t' << free_percentage_figure(entry.free_percentage) << '\t';
        if (units == SizeUnits::bytes) {
            out << whole_megabytes(disk_free(drive)) << '\t' << whole_megabytes(disk_size(drive));
        } else {
            // A drive that can no longer be read (-1) has nothing, as its megabytes are 0.
            out << size_text(std::max<int64_t>(disk_free(drive), 0), units) << '\t'
                << size_text(std::max<int64_t>(disk_size(drive), 0), units);
        }
        out << '\n';
    }
    out.flush();
    return 0;
}

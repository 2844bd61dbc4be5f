#include "cli/pie_command.h"

#include "charts/select_largest.h"
#include "cli/terminal_text.h"
#include "platform/cp437.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"
#include "scan/tree_access.h"
#include "treefile/shared_tree_file.h"

#include <cstdio>
#include <ostream>

int pie_command(std::ostream& out, char drive_letter, bool cumulative, const ScanOptions& options) {
    PieSelection selection;
    {
        SizeTable table;
        TreeFile& file = shared_tree_file();
        open_or_scan(file, drive_letter, options);
        selection =
            select_largest(file, cumulative ? Weighing::cumulative : Weighing::own_size, table);
        if (int code = file.close(); code != io::ok) {
            run_time_error(code);
        }
    }
    for (size_t k = 0; k < PieSelection::slot_count; ++k) {
        char percentage[32];
        std::snprintf(percentage, sizeof percentage, "%.2f", selection.percentages[k]);
        out << percentage << '\t' << terminal_safe_utf8_from_cp437(selection.names[k]) << '\t'
            << selection.byte_counts[k] << '\n';
    }
    out.flush();
    return 0;
}

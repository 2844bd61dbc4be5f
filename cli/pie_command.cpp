/*
 * Selects the largest directories of a drive and prints one tab-separated row for each slot of the
 * selection. open_view_source decides where the directories come from: when it returns a view they
 * are read from the database, otherwise from the tree file. Both branches fill the same
 * PieSelection and make its names fit for a terminal, so the printing loop need not know the
 * source. The tree file is closed before the first row goes out.
 */
#include "cli/pie_command.h"

#include "charts/select_largest.h"
#include "cli/terminal_text.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"
#include "scan/tree_access.h"
#include "treefile/shared_tree_file.h"

#include <cstdio>
#include <ostream>

namespace {

// The selection keeps a slot's name to the legend's length; the command prints names whole,
// so each slot is first named by its directory's index behind a byte no name holds, and named
// in full once the slots are chosen.
constexpr char index_mark = '\x01';

PieSelection select_from_database(ScanDirectories& directories, Weighing weighing,
                                  Measure measure) {
    SizeTable table;
    PieSelection selection =
        select_largest(directories, weighing, measure, table,
                       [](int32_t record) { return index_mark + std::to_string(record); });
    for (std::string& name : selection.names) {
        if (name.starts_with(index_mark)) {
            // A slot for record 42 arrives as the mark followed by "42"; substr(1) drops the mark
            // and stoll gives back 42. Names without the mark stand for no single record and are
            // only made terminal-safe.
            name = terminal_safe(directories.chart_name(std::stoll(name.substr(1))));
        } else {
            name = terminal_safe(name);
        }
    }
    return selection;
}

} // namespace

int pie_command(std::ostream& out, char drive_letter, bool cumulative, const ScanOptions& options,
                const ViewChoice& choice, std::ostream& err) {
    const Weighing weighing = cumulative ? Weighing::cumulative : Weighing::own_size;
    PieSelection selection;
    {
        TreeFile& file = shared_tree_file();
        std::optional<DatabaseView> view =
            open_view_source("pie", drive_letter, options, choice, file, err);
        if (view) {
            selection = select_from_database(*view->directories, weighing, choice.measure);
        } else {
            SizeTable table;
            selection = select_largest(file, weighing, table);
            for (std::string& name : selection.names) {
                // Names from the tree file are in code page 437, unlike those of the database
                // branch, so they need converting to UTF-8 as well.
                name = terminal_safe_utf8_from_cp437(name);
            }
        }
        // The file was handed to open_view_source in either case, so it is closed on both
        // branches, and a failure is reported ahead of the rows.
        if (int code = file.close(); code != io::ok) {
            run_time_error(code);
        }
    }
    // Goes through all slots, filled or not, so the number of lines is the same for each drive.
    for (size_t k = 0; k < PieSelection::slot_count; ++k) {
        char percentage[32];
        std::snprintf(percentage, sizeof percentage, "%.2f", selection.percentages[k]);
        out << percentage << '\t' << selection.names[k] << '\t' << selection.byte_counts[k] << '\n';
    }
    out.flush();
    return 0;
}

#include "cli/pie_command.h"

#include "charts/select_largest.h"
#include "cli/exit_status.h"
#include "cli/terminal_text.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"

#include <cstdio>
#include <memory>
#include <ostream>

namespace {

// The selection keeps a slot's name to the legend's length; the command prints names whole,
// so each slot is first named by its directory's index behind a byte no name holds, and named
// in full once the slots are chosen.
constexpr char index_mark = '\x01';

PieSelection select_whole_names(DriveSource& directories, Weighing weighing, Measure measure) {
    SizeTable table;
    PieSelection selection =
        select_largest(directories, weighing, measure, table,
                       [](int32_t record) { return index_mark + std::to_string(record); });
    for (std::string& name : selection.names) {
        if (name.starts_with(index_mark)) {
            name = terminal_safe(directories.chart_name(std::stoll(name.substr(1))));
        } else {
            name = terminal_safe(name);
        }
    }
    return selection;
}

} // namespace

int pie_command(std::ostream& out, char drive_letter, bool cumulative, const ScanOptions& options,
                const ViewChoice& choice, std::ostream& err, SizeUnits units) {
    const Weighing weighing = cumulative ? Weighing::cumulative : Weighing::own_size;
    PieSelection selection;
    {
        std::unique_ptr<DriveSource> source =
            open_view_source("pie", drive_letter, options, choice, err);
        if (!source) {
            return exit_status::not_found;
        }
        // The selection opens a tree file once.
        if (int code = source->hold_open(); code != io::ok) {
            run_time_error(code);
        }
        if (source->name_encoding() == NameEncoding::utf8) {
            selection = select_whole_names(*source, weighing, source->measure());
        } else {
            // Code page 437 names, cut to the legend's length as the chart shows them.
            SizeTable table;
            selection = select_largest(
                *source, weighing, Measure::apparent, table,
                [&](int32_t record) { return source->chart_name(record); },
                PieNaming{NameEncoding::cp437, false});
            for (std::string& name : selection.names) {
                name = terminal_safe_utf8_from_cp437(name);
            }
        }
        if (int code = source->release(); code != io::ok) {
            run_time_error(code);
        }
    }
    for (size_t k = 0; k < PieSelection::slot_count; ++k) {
        char percentage[32];
        std::snprintf(percentage, sizeof percentage, "%.2f", selection.percentages[k]);
        out << percentage << '\t' << selection.names[k] << '\t'
            << (units == SizeUnits::bytes ? std::to_string(selection.byte_counts[k])
                                          : size_text(selection.byte_counts[k], units))
            << '\n';
    }
    out.flush();
    return 0;
}

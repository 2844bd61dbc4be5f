/*
 * Writes a comparison of two scans as text, csv or json. write_growth_report turns the requested
 * top into a number of directories that never exceeds the list, and the writer it picks relies on
 * that when it indexes the changes. Each writer takes them in the order the comparison holds them
 * and asks it for their figures and paths. Only the text uses the size units; the growth rate goes
 * to the text and the json, not to the csv.
 */
#include "cli/diff_report.h"

#include "cli/database_scan.h"
#include "cli/scan_export.h"
#include "db/shown_name.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// changed leaves the switch for the last return. The text report leaves this word out, while csv
// and json write it.
const char* status_word(GrowthKind kind) {
    switch (kind) {
    case GrowthKind::added:
        return "new";
    case GrowthKind::removed:
        return "removed";
    case GrowthKind::changed:
        break;
    }
    return "changed";
}

// Minus one takes the singular as one does, "-1 file", but 0 takes the plural.
std::string plural(int64_t count, const char* one, const char* many) {
    return signed_figure(count) + " " + (count == 1 || count == -1 ? one : many);
}

// "2026-12-18" of a time in nanoseconds since 1970 (UTC).
std::string utc_date_text(int64_t ns) {
    return utc_time_text(ns).substr(0, 10);
}

int64_t rounded(double value) {
    return static_cast<int64_t>(std::llround(value));
}

void write_text(const ScanComparison& comparison, const std::optional<GrowthRate>& rate,
                size_t shown, std::ostream& out, SizeUnits units) {
    const ScanSummary& older = comparison.older();
    const ScanSummary& newer = comparison.newer();
    const bool disk = comparison.measure() == Measure::disk;
    // In bytes the unit is a word after the figure; in units the figure carries it.
    const bool in_bytes = units == SizeUnits::bytes;
    const std::string unit =
        in_bytes ? (disk ? " bytes on disk" : " bytes") : (disk ? " on disk" : "");
    const auto change = [&](int64_t value) { return signed_size_text(value, units); };
    out << "Drive " << newer.drive << ": " << terminal_safe(shown_name(newer.root))
        << ", growth since " << utc_time_text(older.finished_ns) << " (scan " << older.id << ") to "
        << utc_time_text(newer.finished_ns) << " (scan " << newer.id << "), "
        << (disk ? "disk usage" : "apparent sizes") << '\n';
    const GrowthFigures total = comparison.total_change();
    out << "Whole drive: " << change(disk ? total.cum_disk : total.cum_apparent) << unit << ", "
        << plural(total.cum_files, "file", "files") << ", "
        << plural(total.cum_dirs, "directory", "directories") << '\n';
    if (!comparison.options_note().empty()) {
        out << terminal_safe(comparison.options_note()) << '\n';
    }
    if (rate) {
        const double per_day = disk ? rate->disk_per_day : rate->apparent_per_day;
        out << "Growth rate: " << change(rounded(per_day)) << unit << " a day over " << rate->scans
            << " scans since " << utc_date_text(rate->since_ns);
        // The figure above follows the chosen measure, but a drive fills by bytes on disk, so the
        // date comes with the disk rate whatever the measure. A drive that grows on disk but has
        // no date in full_ns gets neither addition.
        if (rate->full_ns) {
            out << "; at " << change(rounded(rate->disk_per_day))
                << (in_bytes ? " bytes on disk" : " on disk") << " a day the drive is full about "
                << utc_date_text(*rate->full_ns) << " (an estimate)";
        } else if (rate->disk_per_day <= 0) {
            out << "; not growing on disk";
        }
        out << '\n';
    }
    const std::vector<DirectoryChange>& changes = comparison.changes();
    if (changes.empty()) {
        out << "No directory changed between the two scans.\n";
        return;
    }
    // The figures are all formatted before the first row is written, since the widest one sets the
    // width of its column. Both lists run parallel to the first shown changes.
    std::vector<std::string> cumulative;
    std::vector<std::string> own;
    size_t cumulative_width = 6; // "Change"
    size_t own_width = 3;        // "Own"
    for (size_t i = 0; i < shown; ++i) {
        cumulative.push_back(change(comparison.cumulative_change(changes[i])));
        own.push_back(change(comparison.own_change(changes[i])));
        cumulative_width = std::max(cumulative_width, cumulative.back().size());
        own_width = std::max(own_width, own.back().size());
    }
    const auto right = [](const std::string& text, size_t width) {
        // The min keeps the unsigned subtraction from wrapping when the text is longer than the
        // width.
        return std::string(width - std::min(width, text.size()), ' ') + text;
    };
    // The nine spaces before the heading stand above the nine columns that each mark is padded to:
    // "removed" and two spaces.
    out << '\n'
        << right("Change", cumulative_width) << "  " << right("Own", own_width) << "  "
        << "         Directory\n";
    for (size_t i = 0; i < shown; ++i) {
        const GrowthKind kind = changes[i].kind();
        std::string mark = kind == GrowthKind::changed ? "" : status_word(kind);
        mark.resize(9, ' ');
        out << right(cumulative[i], cumulative_width) << "  " << right(own[i], own_width) << "  "
            << mark << terminal_safe(comparison.path_of(changes[i])) << '\n';
    }
    // With 25 changes and 20 shown this says 5 more; shown is at most the list's size, so the
    // subtraction cannot wrap.
    if (shown < changes.size()) {
        const size_t more = changes.size() - shown;
        out << "... and " << more << (more == 1 ? " more directory" : " more directories")
            << " (--top 0 lists them all)\n";
    }
}

void write_csv(const ScanComparison& comparison, size_t shown, std::ostream& out) {
    out << "path,status,cum_apparent,cum_disk,cum_files,cum_dirs,own_apparent,own_disk,files,"
           "subdirs\n";
    for (size_t i = 0; i < shown; ++i) {
        const DirectoryChange& change = comparison.changes()[i];
        const GrowthFigures f = comparison.change_of(change);
        // Only the path goes through csv_field, as the status is a fixed word and the rest are
        // integers.
        out << csv_field(comparison.path_of(change)) << ',' << status_word(change.kind()) << ','
            << f.cum_apparent << ',' << f.cum_disk << ',' << f.cum_files << ',' << f.cum_dirs << ','
            << f.own_apparent << ',' << f.own_disk << ',' << f.files << ',' << f.subdirs << '\n';
    }
}

// Writes the members without braces, so that "total" can hold them alone and each change can put
// its path and status first.
void write_json_figures(const GrowthFigures& f, std::ostream& out) {
    out << R"("cum_apparent":)" << f.cum_apparent << R"(,"cum_disk":)" << f.cum_disk
        << R"(,"cum_files":)" << f.cum_files << R"(,"cum_dirs":)" << f.cum_dirs
        << R"(,"own_apparent":)" << f.own_apparent << R"(,"own_disk":)" << f.own_disk
        << R"(,"files":)" << f.files << R"(,"subdirs":)" << f.subdirs;
}

void write_json(const ScanComparison& comparison, const std::optional<GrowthRate>& rate,
                size_t shown, std::ostream& out) {
    const ScanSummary& older = comparison.older();
    const ScanSummary& newer = comparison.newer();
    // json_string is written without quotes around it, so it has to supply its own; the drive
    // letter and the times get theirs from the literals here.
    out << R"({"drive":")" << newer.drive << R"(","root":)" << json_string(shown_name(newer.root))
        << R"(,"measure":")" << (comparison.measure() == Measure::disk ? "disk" : "apparent")
        << R"(",)" << '\n'
        << R"("older":{"id":)" << older.id << R"(,"finished":")" << utc_time_text(older.finished_ns)
        << R"("},"newer":{"id":)" << newer.id << R"(,"finished":")"
        << utc_time_text(newer.finished_ns) << R"("},)" << '\n'
        << R"("options_note":)"
        << (comparison.options_note().empty() ? "null" : json_string(comparison.options_note()))
        << ",\n"
        << R"("growth":)";
    if (rate) {
        out << R"({"scans":)" << rate->scans << R"(,"since":")" << utc_time_text(rate->since_ns)
            << R"(","apparent_per_day":)" << rounded(rate->apparent_per_day)
            << R"(,"disk_per_day":)" << rounded(rate->disk_per_day) << R"(,"estimated_full":)"
            << (rate->full_ns ? '"' + utc_time_text(*rate->full_ns) + '"' : std::string("null"))
            << '}';
    } else {
        out << "null";
    }
    out << ",\n"
        << R"("total":{)";
    write_json_figures(comparison.total_change(), out);
    out << "},\n"
        << R"("changes":[)";
    // The separator goes before each entry, so there is no comma after the last, and without
    // changes the array closes at once as [].
    for (size_t i = 0; i < shown; ++i) {
        const DirectoryChange& change = comparison.changes()[i];
        out << (i == 0 ? "\n" : ",\n") << R"({"path":)" << json_string(comparison.path_of(change))
            << R"(,"status":")" << status_word(change.kind()) << R"(",)";
        write_json_figures(comparison.change_of(change), out);
        out << '}';
    }
    out << "]}\n";
}

} // namespace

void write_growth_report(const ScanComparison& comparison, const std::optional<GrowthRate>& rate,
                         DiffFormat format, size_t top, std::ostream& out, SizeUnits units) {
    const size_t count = comparison.changes().size();
    // With 7 changes, a top of 20 shows 7, and 0 shows all 7.
    const size_t shown = top == 0 ? count : std::min(top, count);
    switch (format) {
    case DiffFormat::text:
        write_text(comparison, rate, shown, out, units);
        break;
    case DiffFormat::csv:
        write_csv(comparison, shown, out);
        break;
    case DiffFormat::json:
        write_json(comparison, rate, shown, out);
        break;
    }
}

/*
 * Adds the options that choose what a view reads, and opens the drive's source to match. Opening
 * has two outcomes: a source, possibly after notes on err about a fallback, or null after one line
 * of explanation when another host's drive has no recorded scan to show.
 */
#include "cli/view_source.h"

#include "cli/command_line.h"
#include "cli/terminal_text.h"
#include "db/scan_database.h"
#include "platform/drives.h"

#include <ostream>

void add_view_choice(CLI::App& app, ViewChoice& choice) {
    app.add_flag("--tree-file", choice.tree_file_only,
                 "read the tree file, whatever the scan database holds");
    // The callback keeps a reference to choice, which must therefore outlive the parsing.
    app.add_flag_callback(
        "--disk-usage", [&choice] { choice.measure = Measure::disk; },
        "the blocks the files take on the disk (as du counts) instead of the bytes they hold");
}

std::unique_ptr<DriveSource> open_view_source(const std::string& command, char drive_letter,
                                              const ScanOptions& options, const ViewChoice& choice,
                                              std::ostream& err) {
    // The opener is told not to report a database problem, because the reason is written below
    // under the command's name.
    std::unique_ptr<DriveSource> source =
        open_drive_source(drive_letter, options,
                          SourceRequest{.measure = choice.measure,
                                        .tree_file_only = choice.tree_file_only,
                                        .tells_database_problem = false});
    if (const std::optional<OtherHostDrive> other = other_host_drive(drive_letter);
        other && source->recorded_scan() == nullptr) {
        // Another machine's drive has no tree file here to fall back on.
        const std::string name = other_host_drive_name(*other);
        err << "brimscan " << command << ": "
            << terminal_safe(choice.tree_file_only
                                 ? name + " has no tree file here: it is a scan of another machine"
                             : !source->fallback_reason().empty()
                                 ? source->fallback_reason()
                                 : name + " has no complete scan in " + scan_database_path())
            << '\n';
        return nullptr;
    }
    if (!source->fallback_reason().empty()) {
        err << "brimscan " << command
            << ": the scan database cannot be read, showing the tree file: "
            << terminal_safe(source->fallback_reason()) << '\n';
    }
    // Only a note: the source is still returned, and its own measure decides what is printed.
    if (choice.measure == Measure::disk && !source->has_disk_usage()) {
        err << "brimscan " << command
            << ": the tree file holds apparent sizes only; showing apparent sizes\n";
    }
    return source;
}

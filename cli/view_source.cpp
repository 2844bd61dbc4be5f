#include "cli/view_source.h"

#include "cli/terminal_text.h"

#include <algorithm>
#include <ostream>

ViewChoice take_view_choice(std::vector<std::string>& args) {
    ViewChoice choice;
    auto take = [&](const char* flag) {
        const auto found = std::find(args.begin(), args.end(), flag);
        if (found == args.end()) {
            return false;
        }
        args.erase(found);
        return true;
    };
    while (take("--tree-file")) {
        choice.tree_file_only = true;
    }
    while (take("--disk-usage")) {
        choice.measure = Measure::disk;
    }
    return choice;
}

std::unique_ptr<DriveSource> open_view_source(const std::string& command, char drive_letter,
                                              const ScanOptions& options, const ViewChoice& choice,
                                              std::ostream& err) {
    std::unique_ptr<DriveSource> source =
        open_drive_source(drive_letter, options,
                          SourceRequest{.measure = choice.measure,
                                        .tree_file_only = choice.tree_file_only,
                                        .tells_database_problem = false});
    if (!source->fallback_reason().empty()) {
        err << "brimscan " << command
            << ": the scan database cannot be read, showing the tree file: "
            << terminal_safe(source->fallback_reason()) << '\n';
    }
    if (choice.measure == Measure::disk && !source->has_disk_usage()) {
        err << "brimscan " << command
            << ": the tree file holds apparent sizes only; showing apparent sizes\n";
    }
    return source;
}

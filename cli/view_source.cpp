/*
 * Settles what a view command reads: the flags are taken out of its arguments first, then the tree
 * file is opened and, if allowed, a database scan is preferred to it.
 */
#include "cli/view_source.h"

#include "cli/terminal_text.h"
#include "scan/tree_access.h"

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
    // Each call removes one occurrence, so the loop clears repeated flags as well.
    while (take("--tree-file")) {
        choice.tree_file_only = true;
    }
    while (take("--disk-usage")) {
        choice.measure = Measure::disk;
    }
    return choice;
}

std::optional<DatabaseView> open_view_source(const std::string& command, char drive_letter,
                                             const ScanOptions& options, const ViewChoice& choice,
                                             TreeFile& file, std::ostream& err) {
    // This comes first because the database lookup below needs the file's modification time.
    open_or_scan(file, drive_letter, options);
    if (!choice.tree_file_only) {
        std::string problem;
        std::optional<DatabaseView> view = database_view(drive_letter, file.modified_ns(), problem);
        if (view) {
            return view;
        }
        // An empty problem means there was simply no scan to show, and the tree file is used
        // without a message.
        if (!problem.empty()) {
            err << "brimscan " << command
                << ": the scan database cannot be read, showing the tree file: "
                << terminal_safe(problem) << '\n';
        }
    }
    if (choice.measure == Measure::disk) {
        err << "brimscan " << command
            << ": the tree file holds apparent sizes only; showing apparent sizes\n";
    }
    return std::nullopt;
}

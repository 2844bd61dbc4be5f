#pragma once

#include "scan/drive_source.h"
#include "scan/scan_options.h"
#include "treefile/directory_source.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

/// What "brimscan tree" and "brimscan pie" read and in which measure.
struct ViewChoice {
    /// --tree-file: the tree file even when the database holds a newer scan.
    bool tree_file_only = false;
    /// --disk-usage: Measure::disk.
    Measure measure = Measure::apparent;
};

namespace CLI {
class App;
}

/// Adds --tree-file and --disk-usage to a command, setting choice.
void add_view_choice(CLI::App& app, ViewChoice& choice);

/// Opens the drive's source as the views do (the drive is scanned first when it has no tree
/// file), the tree file alone with choice.tree_file_only. err has had one line
/// "brimscan COMMAND: ..." when the database cannot be read (its path and the reason) and one
/// when disk usage is asked for and the source does not hold it (apparent sizes are shown
/// instead). Another host's drive without a complete scan (or with choice.tree_file_only: it has
/// no tree file here) gives nothing, after one line that says so.
std::unique_ptr<DriveSource> open_view_source(const std::string& command, char drive_letter,
                                              const ScanOptions& options, const ViewChoice& choice,
                                              std::ostream& err);

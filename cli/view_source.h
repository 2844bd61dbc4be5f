#pragma once

#include "scan/database_view.h"
#include "scan/scan_options.h"
#include "treefile/directory_source.h"
#include "treefile/tree_file.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

/// What "brimscan tree" and "brimscan pie" read and in which measure.
struct ViewChoice {
    /// --tree-file: the tree file even when the database holds a newer scan.
    bool tree_file_only = false;
    /// --disk-usage: Measure::disk.
    Measure measure = Measure::apparent;
};

/// Takes --tree-file and --disk-usage out of args.
ViewChoice take_view_choice(std::vector<std::string>& args);

/// Opens the drive's tree file in file as the views do (the drive is scanned first when it has
/// none) and then, unless choice.tree_file_only, the drive's newest complete database scan
/// finished no earlier than the tree file was written. Nothing when the tree file is to be
/// read: then err has had one line "brimscan COMMAND: ..." when the database cannot be read
/// (its path and the reason) and one when disk usage is asked for, which the tree file does
/// not hold (apparent sizes are shown instead).
std::optional<DatabaseView> open_view_source(const std::string& command, char drive_letter,
                                             const ScanOptions& options, const ViewChoice& choice,
                                             TreeFile& file, std::ostream& err);

#pragma once

#include "cli/view_source.h"
#include "scan/scan_options.h"
#include "treefile/size_text.h"

#include <iosfwd>
#include <iostream>

/// `brimscan pie X [--cumulative]`: makes the pie chart selection of the drive exactly as the
/// pie chart window does, from the drive's newest database scan when it is at least as new as
/// the tree file and from the tree file otherwise or when choice says so (scanning first when
/// the drive has no tree file), and writes the 16 legend rows, in legend order, one line each:
/// the percentage with two decimals, a tab, the name (UTF-8, whole from the database, safe for
/// a terminal), a tab, the byte count in plain decimal. Rows without a directory read "0.00",
/// " " and "0". A scan runs with the options; what open_view_source says goes to err. Returns
/// the exit code, 0. In units other than bytes the byte count is size_text's ("1.5 MB").
int pie_command(std::ostream& out, char drive_letter, bool cumulative,
                const ScanOptions& options = ScanOptions{}, const ViewChoice& choice = {},
                std::ostream& err = std::cerr, SizeUnits units = SizeUnits::bytes);

#pragma once

#include "scan/scan_options.h"

#include <iosfwd>

/// `brimscan pie X [--cumulative]`: makes the pie chart selection of the drive
/// exactly as the pie chart window does (scanning first when the drive has no
/// tree file) and writes the 16 legend rows, in legend order, one line each:
/// the percentage with two decimals, a tab, the name (UTF-8), a tab, the byte
/// count in plain decimal. Rows without a directory read "0.00", " " and "0".
/// A scan runs with the options. Returns the exit code, 0.
int pie_command(std::ostream& out, char drive_letter, bool cumulative,
                const ScanOptions& options = ScanOptions{});

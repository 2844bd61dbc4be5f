#pragma once

#include "treefile/size_text.h"

#include <iosfwd>

/// `brimscan gauges`: fills the gauge table as the disk gauge window does and writes one line
/// per gauge, in table order: the drive letter, a tab, the free percentage with one decimal, a
/// tab, the free megabytes, a tab, the total megabytes (decimal megabytes of 1,000,000 bytes,
/// asked of the drive as the line is written; 0 for a drive that can no longer be read).
/// Writes nothing when no drive from C to Z reports a size. Returns the exit code, 0. In units
/// other than bytes the free and total sizes are size_text's ("1.2 GB") instead of megabytes.
int gauges_command(std::ostream& out, SizeUnits units = SizeUnits::bytes);

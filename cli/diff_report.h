#pragma once

#include "db/scan_growth.h"
#include "treefile/size_text.h"

#include <optional>
#include <ostream>

enum class DiffFormat { text, csv, json };

/// Writes a comparison of two scans, the directories largest change first, at most top of them
/// (0: all).
///
/// text: a heading (the drive, the two scans, the measure, the whole drive's change, the
/// options note, the growth rate when there is one), then one line per directory: the signed
/// change of its cumulative bytes, of its own bytes, "new" or "removed", and its path; or a line
/// saying that nothing changed. Paths are made safe for a terminal.
///
/// csv: a header line, then one line per directory: path, status (changed, new or removed) and
/// the signed changes of cum_apparent, cum_disk, cum_files, cum_dirs, own_apparent, own_disk,
/// files and subdirs, as plain integers.
///
/// json: one object with "drive", "root", "measure", "older" and "newer" (each with "id" and
/// "finished"), "options_note" (null when none), "growth" (null with fewer than three scans),
/// "total" and "changes", one directory per line with the csv's names.
///
/// units: how text writes its sizes (size_text: "+1,234 bytes" or "+1.2 KB"); csv and json
/// always write plain integers.
void write_growth_report(const ScanComparison& comparison, const std::optional<GrowthRate>& rate,
                         DiffFormat format, size_t top, std::ostream& out,
                         SizeUnits units = SizeUnits::bytes);

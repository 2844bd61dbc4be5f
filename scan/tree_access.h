#pragma once

#include "scan/scan_options.h"
#include "treefile/tree_file.h"

#include <cstdint>
#include <string>
#include <string_view>

/// Opens the tree file of a view's drive in file, at record 0, for reading only. When it
/// cannot be opened, the drive is scanned first: a missing X:\BRIM is created (the program
/// ends with the "You cannot create a BRIM Directory" message box when that fails), then
/// options.before_scan runs (the GUI shows the wait dialog), then scan_drive scans the drive
/// with the options, and the file is opened again; a failure of that second open ends the
/// program with the run time's error report. A file that exists is used as it is, however old
/// or incomplete; a drive's own tree file that another user owns or may write counts as none
/// (platform/brim_dir.h). The caller closes the file.
///
/// False, with file not open, when options.stop_requested stopped that scan: the drive then
/// still has no tree file to show.
bool open_or_scan(TreeFile& file, char drive_letter, const ScanOptions& options = ScanOptions{});

/// The path of record k of the open tree file without its "C:\" ("WINDOWS\SYSTEM"), or
/// "(ROOT)" for a path shorter than 4 characters. A failed seek or read halts through check_io.
std::string get_dir_name(TreeFile& file, int64_t k);
/// The same through the shared tree file handle.
std::string get_dir_name(int64_t k);

/// True when record k of the shared tree file is the root or a top-level directory: its path
/// has exactly 3 characters or exactly one backslash. A failed read ends the program with the
/// run time's error report.
bool is_top_level(int64_t k);

/// Nothing when code is 0 or less. Otherwise writes "halting on <operation>of rec <record>
/// err = <code>" to the text output window, waits for a line of input there and ends the
/// program with the expected failure exit code (platform/run_time.h).
void check_io(int code, int64_t record, std::string_view operation);

#pragma once

#include "scan/scan_options.h"
#include "scan/scan_result.h"

#include <string_view>

/// Builds the tree file of the drive, "X:\BRIM\BRV32.TRE" (making X:\BRIM when it is missing):
/// writes the root's record, walks the drive appending one record per directory in pre-order,
/// gives the records their final tree lines and runs the size pass, all into a temporary file
/// beside the tree file (platform/file_replacement.h), which replaces the tree file by a
/// rename once the three passes are done; the file is complete and closed when it returns.
/// Until then the earlier tree file stays as it was, whatever ends the scan: a failure, the
/// end of the program, a kill. It writes through the shared tree file handle. Progress goes to
/// options.listener; the message pump runs throughout.
///
/// Unless options.record_in_database is off, the same walk also records the drive in the scan
/// database (scan_database_path(), scan/scan_recording.h); the scan is complete there only once
/// the new tree file is in place. A database that cannot be used never stops the scan: it goes
/// on without it and options.database_problem hears why.
///
/// With options.method tables, the drive is read from its ext4 file system's own tables when
/// read_drive_tables (scan/ext4_tables.h) can read them, with the same records and rows as the
/// walk; otherwise options.method_fallback hears why, the scan records the reason, and walks.
///
/// The walk leaves out what the drive's patterns match (options_for_drive: options.exclude, or
/// what options.drive_exclusions gives for the drive), and the scan records them; never the
/// directory that holds the tree file, nor anything in it.
///
/// Ends the program instead of returning when the tree file cannot be made: with the message
/// box "You cannot create a BRIM Directory - ..." when X:\BRIM cannot be created, with the text
/// lines of the creation failure when creating the file fails or the default drive has under
/// 100,000 bytes free (code 150), each with the expected failure exit code (platform/run_time.h);
/// with the run time's error report when the file fails later. Each failure also hands
/// options.failure_detail its line. Not re-entrant.
///
/// True when the scan went through; false when options.stop_requested stopped it, which leaves
/// the earlier tree file as it was and the scan not complete in the database.
bool scan_drive(char drive_letter, const ScanOptions& options = ScanOptions{});

/// Appends to the shared tree file, open for writing, the records of every directory below the
/// directory of pattern ("C:\*.*" for the root of C, "C:\DOS\*.*" below it), in pre-order, with
/// provisional tree lines; own sizes above 32 bits are noted in `scan`. scan_drive walks the
/// root itself so that it lists it only once.
void walk_tree(std::string_view pattern, ScanResult& scan,
               const ScanOptions& options = ScanOptions{});

/// The directory of the tree file below the drive's root, as the walk names it ("BRIM", or the
/// user's own cache deeper inside the drive: "home/u/.cache/brimview/drives/..."), for the
/// tree file's native path; empty when it lies outside the drive. No pattern leaves it out.
std::string tree_dir_below_root(const std::string& native_root, const std::string& tree_file);

/// The texts of the two expected failures.
inline constexpr std::string_view cannot_create_brim_text =
    "You cannot create a BRIM Directory -     [may not have network rights!]";
inline constexpr std::string_view cannot_create_brim_caption = "Big error:";

/// Shows the BRIM directory message box, hands options.failure_detail the line that names the
/// directory of the drive's tree file and the reason (error, an errno), and ends the program
/// with the expected failure exit code.
[[noreturn]] void halt_cannot_create_brim(char drive_letter, int error, const ScanOptions& options);

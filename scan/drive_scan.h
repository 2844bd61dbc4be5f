#pragma once

#include <string_view>

/// Builds the tree file of the current drive letter ("C" when it is empty): creates
/// "X:\BRIM\BRV32.TRE" (making X:\BRIM when it is missing), writes the root's record, walks the
/// drive appending one record per directory in pre-order, gives the records their final tree
/// lines and runs the size pass; the file is complete and closed when it returns. Progress goes
/// to scan_host().listener; the message pump runs throughout.
///
/// Ends the program instead of returning when the tree file cannot be made: with the message
/// box "You cannot create a BRIM Directory - ..." when X:\BRIM cannot be created, with the text
/// lines of the creation failure when creating the file fails or the default drive has under
/// 100,000 bytes free (code 150), each with scan_host().failure_exit_code; with the run time's
/// error report when the file fails later. Not re-entrant.
void scan_drive();

/// Appends to the shared tree file, open for writing, the records of every directory below the
/// directory of pattern ("C:\*.*" for the root of C, "C:\DOS\*.*" below it), in pre-order, with
/// provisional tree lines. scan_drive walks the root itself so that it lists it only once.
void walk_tree(std::string_view pattern);

/// The texts of the two expected failures.
inline constexpr std::string_view cannot_create_brim_text =
    "You cannot create a BRIM Directory -     [may not have network rights!]";
inline constexpr std::string_view cannot_create_brim_caption = "Big error:";

/// Shows the BRIM directory message box and ends the program with failure_exit_code.
[[noreturn]] void halt_cannot_create_brim();

#pragma once

#include <optional>
#include <string>

/// The drive letter that a command line names. The argument is either a drive letter of the drive
/// map ("D" or "D:"), another host's drive ("web01:/srv": a host name, a colon and an absolute
/// path, as parse_other_host_drive in platform/drives.h tells it; a path here of that name stays
/// a path), or a directory, which then becomes drive C for the rest of the run (so "~/src" is
/// scanned as C:, and its tree file is C:\BRIM\BRV32.TRE wherever platform/brim_dir.h puts it).
/// Another host's drive is charted under a free letter for the run (map_other_host_drive): its
/// scans are those the scan database holds of that host and root. On failure, returns nothing
/// and sets error to a message for standard error.
std::optional<char> parse_drive_argument(const std::string& argument, std::string& error);

/// The same for a command that reads or changes the drive's files here (scan, rescan, watch):
/// another host's drive is refused, error saying so ("web01:/srv is a scan of another machine:
/// only its recorded scans can be read here").
std::optional<char> parse_local_drive_argument(const std::string& argument, std::string& error);
/// The exit status of a drive argument that parse_local_drive_argument refused: a wrong command
/// line (exit_status::usage) for another host's drive, else exit_status::not_found.
int local_drive_failure_status(const std::string& argument);

/// How messages name the drive of a letter: "drive C:", or another host's drive as it is
/// written ("web01:/srv").
std::string drive_argument_name(char letter);

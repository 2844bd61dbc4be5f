#pragma once

#include <optional>
#include <string>

/// The drive letter that a command line names. The argument is either a drive letter of the drive
/// map ("D" or "D:") or a directory, which then becomes drive C for the rest of the run (so "~/src"
/// is scanned as C:, and its tree file is C:\BRIM\BRV32.TRE wherever platform/brim_dir.h puts
/// it). On failure, returns nothing and sets error to a message for standard error.
std::optional<char> parse_drive_argument(const std::string& argument, std::string& error);

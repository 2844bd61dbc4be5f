#pragma once

// brimscan's exit statuses, one number for each kind of outcome, the same for every command. A
// command that fails for a reason the system gives (a missing file, a refused permission, a
// failed read) exits with the status of that reason, whatever it was doing.

namespace exit_status {
/// The command did what it was asked.
constexpr int done = 0;
/// Done, with problems: some directories could not be read and count as empty (the command
/// names them on standard error).
constexpr int problems = 1;
/// A wrong command line: an unknown command or option, a missing or bad value, a missing or
/// extra argument.
constexpr int usage = 2;
/// Something named does not exist: a directory, a drive letter that is not mapped, a file, a
/// scan (no complete scan of the drive, no scan of that id, no earlier scan to compare with).
constexpr int not_found = 3;
/// The system refused access: a drive's root that cannot be listed, a tree file or a
/// directory that may not be written, a scan database that is not the user's own.
constexpr int permission_denied = 4;
/// An I/O or database error: a read or write that failed, a full disk, output that cannot be
/// written (a full disk, a closed pipe), a scan database or export that cannot be read or
/// written, a path that is refused because it changed or leads through a symbolic link.
constexpr int io_error = 5;
/// The system ran out of memory or of open files.
constexpr int out_of_resources = 6;

/// The status of an I/O code in the DOS numbering of platform/io_codes.h, as the tree file and
/// the walk report their failures: file or path not found gives not_found, access denied
/// permission_denied, too many open files and not enough memory out_of_resources, anything
/// else (read and write errors, a full disk, a file not open, too little free space) io_error.
/// io::ok gives done.
int of_io_code(int code);
/// The status of an errno value, by its io code (io::code_of_errno).
int of_errno(int error);
} // namespace exit_status

#pragma once

#include <string>
#include <vector>

/// One subcommand of brimscan ("brimscan scan ~/src"). main handles "--help" and "-h" itself
/// by printing usage, so run never sees them.
struct CliCommand {
    const char* name;    ///< the word after "brimscan"
    const char* summary; ///< one line for "brimscan --help"
    const char* usage;   ///< the whole text of "brimscan NAME --help", ending with a newline
    /// Runs with the arguments after the name; returns the exit code. Failures write a message
    /// to standard error and return (or exit with) a non-zero code.
    int (*run)(const std::vector<std::string>& args);
};

/// Exit code of a command line that cannot be used (unknown subcommand, wrong arguments, a
/// drive that is not mapped, a directory that does not exist).
constexpr int usage_exit_code = 2;
/// Exit code of a scan that cannot make its tree file.
constexpr int scan_failure_exit_code = 1;
/// Exit code of a command whose output cannot be written (a full disk, a closed pipe).
constexpr int output_failure_exit_code = 1;

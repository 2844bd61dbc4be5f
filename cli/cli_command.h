#pragma once

#include <functional>

namespace CLI {
class App;
}

/// What runs a command once its command line has been parsed into the values that its
/// definition bound: returns the command's exit status (cli/exit_status.h).
using CommandRun = std::function<int()>;

/// One subcommand of brimscan ("brimscan scan ~/src"). Its options and arguments are defined
/// with CLI11 (cli/command_line.h), each in one line, and parsed by run_command, which answers
/// "--help" and "-h" and reports a wrong command line, so that the command never sees them.
struct CliCommand {
    const char* name;    ///< the word after "brimscan"
    const char* summary; ///< one line for "brimscan --help"
    /// The paragraphs of "brimscan NAME --help" between its usage line and its options, ending
    /// with a newline.
    const char* description;
    /// Adds the command's options and arguments to app, bound to values that the returned
    /// function owns, and returns that function. Failures write a message to standard error and
    /// return (or exit with) the status of their kind.
    CommandRun (*define)(CLI::App& app);
};

#pragma once

// The parts of brimscan's command lines that the commands share: parsing a command's arguments
// with CLI11, its help, the one-line reports of a wrong command line, and the options that
// several commands take. A command adds an option in one line of its define function:
//
//     app.add_flag("--no-database", given->no_database, "leave the scan database out");
//     add_number(app, "--top", given->top, 0, "list the N largest changes (0: every one)");
//     add_choice(app, "--format", given->format, {"text", "csv", "json"}, "the output's form");

#include "cli/cli_command.h"
#include "treefile/size_text.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

/// Parses args (the words after the command's name) by the command's definition and runs it.
/// "--help" or "-h" anywhere before a "--" prints the command's help on standard output and
/// does nothing else. A wrong command line is reported in one line on standard error,
/// "brimscan NAME: unknown option '--frob'", "brimscan NAME: --width: 'abc' is not a number",
/// and gives exit_status::usage. Options and arguments may come in any order; an option's value
/// is the next word or follows "=" ("--top=5", "-X FILE"); "--" ends the options, so that what
/// follows is an argument even when it begins with '-'. An option given twice takes its last
/// value, one that may be repeated (add_values) every value. Returns the exit status.
int run_command(const CliCommand& command, const std::vector<std::string>& args);

/// The text of "brimscan NAME --help": the usage line made from the definition's options and
/// arguments, the description, every option with its help, and the exit statuses.
std::string command_help(const CliCommand& command);

/// The line of every command's help that gives brimscan's exit statuses.
extern const char* const exit_status_summary;

/// The argument DRIVE|DIRECTORY that most commands take, required.
CLI::Option* add_drive_argument(CLI::App& app, std::string& drive);

/// A required argument: name is what the usage line shows (such as "FILE|-"), missing the
/// message of a command line without it ("give one export file, or - for standard input").
CLI::Option* add_argument(CLI::App& app, const std::string& name, std::string& value,
                          const std::string& missing, const std::string& help);

/// An option that takes a whole number from least to most; another value is reported as
/// "--top: 'x' is not a number" or "--threads: '300' is not from 0 to 256". names as CLI11
/// takes them ("-t,--threads"); value_name for the usage line ("N").
CLI::Option* add_number(CLI::App& app, const std::string& names, int64_t& value, int64_t least,
                        const std::string& help, int64_t most = std::numeric_limits<int64_t>::max(),
                        const std::string& value_name = "N");

/// An option that takes one of the choices ("--format: 'xml' is not one of csv, json, ncdu").
CLI::Option* add_choice(CLI::App& app, const std::string& names, std::string& value,
                        std::initializer_list<const char*> choices, const std::string& help);

/// An option that takes any text, named value_name on the usage line.
CLI::Option* add_text(CLI::App& app, const std::string& names, std::string& value,
                      const std::string& value_name, const std::string& help);

/// The same, set only when the option is given (even empty).
CLI::Option* add_text(CLI::App& app, const std::string& names, std::optional<std::string>& value,
                      const std::string& value_name, const std::string& help);

/// An option that may be given more than once; every value is kept, in order.
CLI::Option* add_values(CLI::App& app, const std::string& names, std::vector<std::string>& values,
                        const std::string& value_name, const std::string& help);

/// --human (SizeUnits::binary: "1.5 KB", 1,024-based) and --si (SizeUnits::si: "1.5 kB",
/// 1,000-based), for every command that prints sizes; the last of the two given wins, as du
/// takes -h and --si. Neither: units stay SizeUnits::bytes, every byte with commas.
void add_size_units(CLI::App& app, SizeUnits& units);

/// -q, --quiet: no progress and no summary on standard error; errors and warnings still.
CLI::Option* add_quiet(CLI::App& app, bool& quiet);

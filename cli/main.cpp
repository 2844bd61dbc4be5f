// brimscan, the command-line companion of Brimview: scans drives and prints what their scans
// hold, for people without a display and for scripts.
//
// Adding a subcommand NAME takes one line: add X(NAME) to BRIMSCAN_COMMANDS below. The command
// itself lives in cli/NAME_cli.cpp (listed in cli/CMakeLists.txt, in the brim_cli library) and
// defines
//     extern const CliCommand NAME_cli{"NAME", "one-line summary", "help text\n", define};
// with define a CommandRun(CLI::App&) that adds the command's options and arguments and returns
// what runs it (see cli/cli_command.h and cli/command_line.h). "--help" and a wrong command line
// are answered by run_command. A command that needs a library links it in cli/CMakeLists.txt.
#include "cli/cli_command.h"
#include "cli/command_line.h"
#include "cli/exit_status.h"
#include "cli/scan_setup.h"
#include "cli/terminal_text.h"
#include "platform/brim_version.h"
#include "platform/run_time.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#define BRIMSCAN_COMMANDS(X)                                                                       \
    X(scan)                                                                                        \
    X(tree)                                                                                        \
    X(gauges)                                                                                      \
    X(pie)                                                                                         \
    X(scans)                                                                                       \
    X(files)                                                                                       \
    X(export)                                                                                      \
    X(import)                                                                                      \
    X(push)                                                                                        \
    X(diff)                                                                                        \
    X(rescan)                                                                                      \
    X(watch)

#define BRIMSCAN_DECLARE(name) extern const CliCommand name##_cli;
BRIMSCAN_COMMANDS(BRIMSCAN_DECLARE)
#undef BRIMSCAN_DECLARE

namespace {

#define BRIMSCAN_ENTRY(name) &name##_cli,
const CliCommand* const commands[] = {BRIMSCAN_COMMANDS(BRIMSCAN_ENTRY)};
#undef BRIMSCAN_ENTRY

bool is_help(const std::string& arg) {
    return arg == "--help" || arg == "-h";
}

void print_overview(std::ostream& out) {
    out << "Usage: brimscan COMMAND [OPTIONS] [ARGUMENTS]\n"
           "       brimscan --help | -h | --version\n"
           "\n"
           "Shows where the space on a drive goes, from the same scans as Brimview: the\n"
           "scan database and the tree files.\n"
           "A drive is a letter of the drive map (BRIMVIEW_DRIVES, for example\n"
           "\"C=/home/ann;D=/\"; by default C is the home directory and D is /), or a\n"
           "directory given on the command line, which is then drive C: for the run.\n"
           "\n"
           "Commands:\n";
    for (const CliCommand* command : commands) {
        std::string name = command->name;
        name.resize(std::max<size_t>(name.size() + 2, 10), ' ');
        out << "  " << name << command->summary << '\n';
    }
    out << "\n\"brimscan COMMAND --help\" tells more about each; \"brimscan --version\" prints\n"
           "the version. Options may come before or after the arguments; \"--\" ends them.\n"
           "\n"
           "Exit status:\n"
           "  0  done\n"
           "  1  done, but some directories could not be read (they count as empty)\n"
           "  2  a wrong command line: an unknown command or option, a missing or bad value\n"
           "  3  not found: a directory, a drive that is not mapped, a file, a scan\n"
           "  4  permission denied: a root that cannot be listed, a tree file or a\n"
           "     directory that may not be written\n"
           "  5  an I/O or database error: a failed read or write, a full disk, output that\n"
           "     cannot be written, a database or export that cannot be read or written,\n"
           "     a drive that another brimscan watch holds\n"
           "  6  out of memory or open files\n";
}

// False, after a message, when standard output could not be written (a full disk, a closed
// pipe), as du reports it: the listing the user asked for is not whole.
bool output_written(const std::string& name) {
    std::cout.flush();
    if (std::cout) {
        return true;
    }
    const int error = errno;
    std::cerr << "brimscan " << name << ": cannot write standard output"
              << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << '\n';
    return false;
}

// The exit status of a code that ends the program from within a scan or a tree file access:
// the I/O code of a run-time error, or the failure noted before an expected failure ends it.
int status_of_end(int code) {
    if (code == 0) {
        return unreadable_directory_count() > 0 ? exit_status::problems : exit_status::done;
    }
    if (code == expected_failure_exit_code()) {
        const int noted = noted_failure_code();
        return noted != 0 ? exit_status::of_io_code(noted) : exit_status::io_error;
    }
    return exit_status::of_io_code(code);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    set_exit_status_map(status_of_end);
    if (args.empty()) {
        print_overview(std::cerr);
        return exit_status::usage;
    }
    if (is_help(args[0])) {
        print_overview(std::cout);
        return output_written("--help") ? exit_status::done : exit_status::io_error;
    }
    if (args[0] == "--version") {
        std::cout << "brimscan " << brim_version << '\n';
        return output_written("--version") ? exit_status::done : exit_status::io_error;
    }
    if (args[0].starts_with("-")) {
        std::cerr << "brimscan: unknown option '" << terminal_safe(args[0])
                  << "' (see brimscan --help)\n";
        return exit_status::usage;
    }
    for (const CliCommand* command : commands) {
        if (args[0] != command->name) {
            continue;
        }
        int status = run_command(*command, std::vector<std::string>(args.begin() + 1, args.end()));
        report_unreadable_directories(std::cerr);
        if (status == exit_status::done && unreadable_directory_count() > 0) {
            status = exit_status::problems;
        }
        return output_written(command->name) ? status : exit_status::io_error;
    }
    std::cerr << "brimscan: unknown command \"" << terminal_safe(args[0])
              << "\" (see brimscan --help)\n";
    return exit_status::usage;
}

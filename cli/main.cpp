// brimscan, the command-line companion of Brimview: scans drives and prints what their scans
// hold, for people without a display and for scripts.
//
// Adding a subcommand NAME takes one line: add X(NAME) to BRIMSCAN_COMMANDS below. The command
// itself lives in cli/NAME_cli.cpp (listed in cli/CMakeLists.txt, in the brim_cli library) and
// defines
//     extern const CliCommand NAME_cli{"NAME", "one-line summary", "usage text\n", run};
// with run an int(const std::vector<std::string>&) that gets the arguments after NAME (see
// cli/cli_command.h). "--help" is answered here from the usage text. A command that needs a
// library links it in cli/CMakeLists.txt.
#include "cli/cli_command.h"
#include "cli/scan_setup.h"
#include "platform/brim_version.h"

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
    out << "Usage: brimscan COMMAND [ARGUMENTS]\n"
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
           "the version.\n";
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

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        print_overview(std::cerr);
        return usage_exit_code;
    }
    if (is_help(args[0])) {
        print_overview(std::cout);
        return output_written("--help") ? 0 : output_failure_exit_code;
    }
    if (args[0] == "--version") {
        std::cout << "brimscan " << brim_version << '\n';
        return output_written("--version") ? 0 : output_failure_exit_code;
    }
    for (const CliCommand* command : commands) {
        if (args[0] != command->name) {
            continue;
        }
        std::vector<std::string> rest(args.begin() + 1, args.end());
        for (const std::string& arg : rest) {
            if (is_help(arg)) {
                std::cout << command->usage;
                return output_written(command->name) ? 0 : output_failure_exit_code;
            }
        }
        const int exit_code = command->run(rest);
        report_unreadable_directories(std::cerr);
        return output_written(command->name) ? exit_code : output_failure_exit_code;
    }
    std::cerr << "brimscan: unknown command \"" << args[0] << "\" (see brimscan --help)\n";
    return usage_exit_code;
}

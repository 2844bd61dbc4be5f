// brimscan gauges: the command itself is cli/gauges_command.cpp.
#include "cli/cli_command.h"
#include "cli/gauges_command.h"
#include "cli/size_units_option.h"

#include <iostream>

namespace {

int run(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    const SizeUnits units = take_size_units(args);
    if (!args.empty()) {
        std::cerr << "brimscan gauges: takes no arguments\n";
        return usage_exit_code;
    }
    return gauges_command(std::cout, units);
}

} // namespace

extern const CliCommand gauges_cli{
    "gauges", "free and total space of every drive from C to Z, one line each",
    "Usage: brimscan gauges [--human|--si]\n"
    "\n"
    "Writes one line per drive of the disk gauges, tab-separated: the drive letter, the free\n"
    "percentage, the free megabytes and the total megabytes.\n"
    "\n" BRIMSCAN_SIZE_UNITS_USAGE "(In place of the megabytes.)\n"
    "\n"
    "Exit status: 0 after the lines, 1 when they cannot be written, 2 for a wrong command line.\n",
    run};

// brimscan gauges: the command itself is cli/gauges_command.cpp.
#include "cli/command_line.h"
#include "cli/gauges_command.h"

#include <iostream>
#include <memory>

namespace {

// The units live in a shared_ptr because the parser sets them after define has returned and the
// returned function reads them later still. Without --human or --si they stay bytes, which
// gauges_command prints as megabytes.
CommandRun define(CLI::App& app) {
    auto units = std::make_shared<SizeUnits>(SizeUnits::bytes);
    add_size_units(app, *units);
    return [units] { return gauges_command(std::cout, *units); };
}

} // namespace

extern const CliCommand gauges_cli{
    "gauges", "free and total space of every drive from C to Z, one line each",
    "Writes one line per drive of the disk gauges, tab-separated: the drive letter, the free\n"
    "percentage, the free megabytes and the total megabytes (with --human or --si, sizes in\n"
    "their units in place of the megabytes).\n",
    define};

// brimscan pie X [--cumulative]: the command itself is cli/pie_command.cpp.
#include "cli/cli_command.h"
#include "cli/drive_argument.h"
#include "cli/pie_command.h"
#include "cli/scan_setup.h"
#include "cli/size_units_option.h"

#include <iostream>

namespace {

int run(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    const ViewChoice choice = take_view_choice(args);
    const SizeUnits units = take_size_units(args);
    std::optional<std::string> drive;
    bool cumulative = false;
    for (const std::string& arg : args) {
        if (arg == "--cumulative") {
            cumulative = true;
        } else if (!drive && !arg.starts_with("-")) {
            drive = arg;
        } else {
            drive.reset();
            break;
        }
    }
    if (!drive) {
        std::cerr << "brimscan pie: give one drive letter or directory, optionally --cumulative, "
                     "--tree-file, --disk-usage and --human or --si (see brimscan pie --help)\n";
        return usage_exit_code;
    }
    std::string error;
    const std::optional<char> letter = parse_drive_argument(*drive, error);
    if (!letter) {
        std::cerr << "brimscan pie: " << error << '\n';
        return usage_exit_code;
    }
    const ScanOptions options = prepare_scan_for_terminal();
    return pie_command(std::cout, *letter, cumulative, options, choice, std::cerr, units);
}

} // namespace

extern const CliCommand pie_cli{
    "pie", "the 16 slices of the pie chart of a drive or a directory",
    "Usage: brimscan pie DRIVE|DIRECTORY [--cumulative] [--tree-file] [--disk-usage]\n"
    "                    [--human|--si]\n"
    "\n"
    "Writes the legend of the drive's pie chart, the same selection as Brimview's Pie Chart\n"
    "window: the 16 largest directories by their own size, or with --cumulative those of\n"
    "the Cum. Pie Chart, where the root counts its own files and each top-level directory\n"
    "everything below it. Directories beyond the 15th that do not fit are gathered in an\n"
    "\"ALL OTHER (n)\" row. One line per row, in legend order, tab-separated: the percentage\n"
    "with two decimals, the name and the byte count. Empty rows read 0.00, a space and 0.\n"
    "\n"
    "The directories come from the drive's newest complete scan in the scan database when it\n"
    "is at least as new as the tree file: every directory, 64-bit sizes, whole names in UTF-8\n"
    "joined with '/' (\"usr/share/doc\"). Otherwise, and with --tree-file, they come from the\n"
    "tree file: directories up to 66 characters of path, names joined with '\\' and cut to\n"
    "30 characters, sizes as its fields hold them. A database that cannot be read is named on\n"
    "standard error with the reason, and the tree file is read.\n"
    "\n"
    "--disk-usage weighs the directories by the blocks their files take on the disk (as du\n"
    "counts) instead of the bytes they hold. The tree file holds no disk usage: reading it,\n"
    "brimscan says so on standard error and weighs the bytes the files hold.\n"
    "\n" BRIMSCAN_SIZE_UNITS_USAGE "\n"
    "When the drive has no tree file yet it is scanned first, as \"brimscan scan\" does.\n"
    "DRIVE and DIRECTORY are taken as by \"brimscan scan\". Control characters in names\n"
    "print as '?'.\n"
    "\n"
    "Exit status: 0 after the rows, 1 when a needed tree file cannot be created or the rows\n"
    "cannot be written, 2 for a wrong command line, the I/O error number when the file fails.\n",
    run};

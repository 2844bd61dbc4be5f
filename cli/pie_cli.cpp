// brimscan pie X [--cumulative]: the command itself is cli/pie_command.cpp.
#include "cli/command_line.h"
#include "cli/drive_argument.h"
#include "cli/exit_status.h"
#include "cli/pie_command.h"
#include "cli/scan_setup.h"

#include <iostream>
#include <memory>

namespace {

// Holds what the command line gave. The parser writes into these fields through references that
// define hands out, so the defaults here stand for options left out: byte counts in bytes, own
// sizes rather than cumulative ones.
struct PieArguments {
    std::string drive;
    ViewChoice choice;
    SizeUnits units = SizeUnits::bytes;
    bool cumulative = false;
    bool quiet = false;
};

// Resolves the drive first, so a bad argument ends with not_found before any scan is prepared,
// then leaves the selection and the rows to pie_command, whose return value becomes the exit
// status.
int run(const PieArguments& given) {
    std::string error;
    const std::optional<char> letter = parse_drive_argument(given.drive, error);
    if (!letter) {
        std::cerr << "brimscan pie: " << error << '\n';
        return exit_status::not_found;
    }
    ScanOptions options = prepare_scan_for_terminal(0, given.quiet);
    // Comes before pie_command, which is given these options and scans with them when the drive
    // has no tree file yet.
    refuse_unlistable_root(options, "pie", *letter);
    // Rows go to standard output and remarks to standard error, so a pipe receives nothing but the
    // tab-separated rows.
    return pie_command(std::cout, *letter, given.cumulative, options, given.choice, std::cerr,
                       given.units);
}

// The arguments live on the heap because the parser fills them after this function has returned.
// The returned closure holds a shared pointer to them, so it has to outlive the parsing; capturing
// the fields by reference to a local struct would leave both dangling.
CommandRun define(CLI::App& app) {
    auto given = std::make_shared<PieArguments>();
    add_quiet(app, given->quiet);
    app.add_flag("--cumulative", given->cumulative,
                 "the slices of the Cum. Pie Chart: each top-level directory with everything "
                 "below it");
    add_view_choice(app, given->choice);
    add_size_units(app, given->units);
    add_drive_argument(app, given->drive);
    return [given] { return run(*given); };
}

} // namespace

extern const CliCommand pie_cli{
    "pie", "the 16 slices of the pie chart of a drive or a directory",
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
    "\n"
    "When the drive has no tree file yet it is scanned first, as \"brimscan scan\" does.\n"
    "DRIVE and DIRECTORY are taken as by \"brimscan scan\". Control characters in names\n"
    "print as '?'.\n",
    define};

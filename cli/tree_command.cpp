// brimscan tree X: prints the tree file of a drive, scanning it first when it has none.
#include "cli/cli_command.h"
#include "cli/drive_argument.h"
#include "cli/scan_setup.h"
#include "cli/tree_listing.h"
#include "scan/tree_access.h"

#include <iostream>

namespace {

int run(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::cerr
            << "brimscan tree: give one drive letter or directory (see brimscan tree --help)\n";
        return usage_exit_code;
    }
    std::string error;
    const std::optional<char> letter = parse_drive_argument(args[0], error);
    if (!letter) {
        std::cerr << "brimscan tree: " << error << '\n';
        return usage_exit_code;
    }
    const ScanOptions options = prepare_scan_for_terminal();
    TreeFile file;
    open_or_scan(file, *letter, options);
    write_tree_listing(file, std::cout);
    file.close();
    return 0;
}

} // namespace

extern const CliCommand tree_cli{
    "tree", "print the tree file of a drive or a directory, scanning it when it has none",
    "Usage: brimscan tree DRIVE|DIRECTORY\n"
    "\n"
    "Prints the tree file of the drive, one row per directory in the columns of the tree\n"
    "printout: the name with its tree lines and attributes, its own size, the cumulative size\n"
    "of everything below it (blank when nothing below holds a byte), its files and the\n"
    "directories of its subtree (blank for 1). When the drive has no tree file yet it is\n"
    "scanned first, as \"brimscan scan\" does. An existing tree file is printed as it is,\n"
    "however old and whoever wrote it, as long as you may read it. DRIVE and DIRECTORY are\n"
    "taken as by \"brimscan scan\".\n"
    "\n"
    "Exit status: 0 after the listing, 1 when a needed tree file cannot be created or the\n"
    "listing cannot be written, 2 for a wrong command line, the I/O error number when the\n"
    "file fails.\n",
    run};

// brimscan scan X: regenerates the tree file of a drive or of a directory scanned as C:.
#include <iostream>

#include "cli/cli_command.h"
#include "cli/drive_argument.h"
#include "cli/scan_setup.h"
#include "treefile/drive_scan.h"

namespace {

int run(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::cerr << "brimscan scan: give one drive letter or directory (see brimscan scan --help)\n";
        return usage_exit_code;
    }
    std::string error;
    if (!select_drive(args[0], error)) {
        std::cerr << "brimscan scan: " << error << '\n';
        return usage_exit_code;
    }
    prepare_scan_for_terminal();
    scan_drive();
    return 0;
}

} // namespace

extern const CliCommand scan_cli{
    "scan", "regenerate the tree file of a drive or a directory",
    "Usage: brimscan scan DRIVE|DIRECTORY\n"
    "\n"
    "Walks the whole drive and writes its tree file, BRIM\\BRV32.TRE on the drive itself,\n"
    "replacing the one that is there. DRIVE is a letter of the drive map (\"D\" or \"D:\";\n"
    "BRIMVIEW_DRIVES sets the map). Any other argument is a directory, which is scanned as\n"
    "drive C: for this run, so \"brimscan scan ~/src\" writes ~/src/BRIM/BRV32.TRE.\n"
    "\n"
    "On a terminal a progress line shows the directories found and the time taken.\n"
    "Exit status: 0 when the tree file is complete, 1 when it cannot be created,\n"
    "2 for a wrong command line, the I/O error number when the file fails later.\n",
    run};

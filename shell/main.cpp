// The program's entry (shell/program_entry.h): `brimview [DIR]`. "--version" and "--help" are
// answered here, before anything of Qt is made, so that they need no display; every other
// argument is left to the program.
#include "platform/brim_version.h"
#include "shell/program_entry.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* usage =
    "Usage: brimview [--help] [--version] [DIRECTORY]\n"
    "\n"
    "Shows where the space on a disk drive goes, in windows: the tree\n"
    "map, the pie charts, the bar graph, the disk gauges, the largest\n"
    "files and the space map of one drive's scan. A DIRECTORY given is\n"
    "charted as a drive for the run (as File > Open Directory... does).\n"
    "The drive map comes from BRIMVIEW_DRIVES (for example\n"
    "\"C=/home/ann;D=/\"; by default C is the home directory and D is /).\n"
    "brimscan does the same from a terminal; \"man brimview\" tells more.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n";

// Writes the text to standard output; 0 when it was written whole, 1 otherwise.
int print(const char* text) {
    const bool written = std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
    return written ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            char line[64];
            std::snprintf(line, sizeof line, "brimview %s\n", brim_version);
            return print(line);
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return print(usage);
        }
    }
    return run_brimview(argc, argv);
}

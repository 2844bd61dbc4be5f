// brimscan tree X: prints the directories of a drive as the tree map shows them, from its
// newest database scan or its tree file, scanning the drive first when it has no tree file.
#include "cli/command_line.h"
#include "cli/database_scan.h"
#include "cli/drive_argument.h"
#include "cli/exit_status.h"
#include "cli/scan_setup.h"
#include "cli/terminal_text.h"
#include "cli/tree_listing.h"
#include "cli/view_source.h"
#include "platform/io_codes.h"
#include "platform/run_time.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

/// A width given as text: a whole number of columns, 0 or more.
std::optional<size_t> parse_width(const std::string& text) {
    // strtoll leaves end at the first character it did not use, so "80" parses while "80x" stops
    // at the x and is refused. It reports a number out of range only through errno and does not
    // clear it on success, which is why errno is set to 0 first.
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || number < 0) {
        return std::nullopt;
    }
    return static_cast<size_t>(number);
}

/// What the rows fit: the width given (0: nothing); on a terminal its columns (as the terminal
/// says, else COLUMNS, else 80); elsewhere names of the tree file's length.
ListingFit listing_fit(const std::optional<size_t>& given) {
    // A given width settles the matter, terminal or not. With 0 both fields of the fit stay 0,
    // which write_tree_listing takes as no limit at all.
    if (given) {
        return ListingFit{.line = *given};
    }
    // Redirected output never looks at COLUMNS: only the name column is limited, and the line may
    // grow with the numbers.
    if (isatty(STDOUT_FILENO) == 0) {
        return ListingFit{.name = unfitted_name_columns};
    }
    struct winsize size {};
    // A terminal may answer with 0 columns when it does not know its size; that counts as no
    // answer, and COLUMNS is tried next.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return ListingFit{.line = size.ws_col};
    }
    if (const char* columns = std::getenv("COLUMNS")) {
        // An unusable COLUMNS, or one of 0, falls through to 80. A 0 let through here would switch
        // the fitting off instead of giving a width.
        if (const std::optional<size_t> width = parse_width(columns); width && *width > 0) {
            return ListingFit{.line = *width};
        }
    }
    return ListingFit{.line = 80};
}

// The options as parsed. A width of -1 stands for --width not given, because 0 is a value the user
// can ask for.
struct TreeArguments {
    std::string drive;
    ViewChoice choice;
    SizeUnits units = SizeUnits::bytes;
    int64_t width = -1;
    bool quiet = false;
};

// Runs in the order the pieces depend on each other: drive letter, scan options, source, listing.
// The options must be ready before the source is opened, since opening it may scan the drive.
int run(const TreeArguments& given) {
    std::string error;
    const std::optional<char> letter = parse_drive_argument(given.drive, error);
    if (!letter) {
        std::cerr << "brimscan tree: " << error << '\n';
        return exit_status::not_found;
    }
    const std::optional<size_t> width =
        given.width >= 0 ? std::optional<size_t>(static_cast<size_t>(given.width)) : std::nullopt;
    const ViewChoice& choice = given.choice;
    const SizeUnits units = given.units;
    ScanOptions options = prepare_scan_for_terminal(0, given.quiet);
    refuse_unlistable_root(options, "tree", *letter);
    std::unique_ptr<DriveSource> source =
        open_view_source("tree", *letter, options, choice, std::cerr);
    // No message is needed here: open_view_source has already written to standard error why there
    // is nothing to show.
    if (!source) {
        return exit_status::not_found;
    }
    // The listing reads a tree file twice through one opening.
    if (const int code = source->hold_open(); code != io::ok) {
        run_time_error(code);
    }
    // The measure is asked of the source, not taken from the choice: when disk usage was wanted
    // but the source does not hold it, apparent sizes are printed.
    const int code =
        write_tree_listing(*source, source->measure(), std::cout, listing_fit(width), units);
    if (code != io::ok) {
        // The source's own description of a failed read is preferred; without one, the bare code
        // is reported.
        const std::string problem = source->read_problem();
        if (problem.empty()) {
            run_time_error(code);
        }
        std::cerr << "brimscan tree: " << terminal_safe(problem) << '\n';
    }
    // Closing the source may set errno; the error of a failed write to standard output is
    // what main reports.
    const int write_error = errno;
    // The source is destroyed here by hand, not at the end of the function, so that nothing it
    // does while closing can change errno after it is put back.
    source->release();
    source.reset();
    errno = write_error;
    return code == io::ok ? exit_status::done : exit_status::io_error;
}

// The options are bound to the fields by reference and filled in when the command line is parsed,
// after this function has returned. The returned function shares ownership of the arguments, so
// they live until run reads them.
CommandRun define(CLI::App& app) {
    auto given = std::make_shared<TreeArguments>();
    add_quiet(app, given->quiet);
    add_view_choice(app, given->choice);
    add_size_units(app, given->units);
    add_number(app, "--width", given->width, 0, "fit each line to N columns (0: every name whole)");
    add_drive_argument(app, given->drive);
    return [given] { return run(*given); };
}

} // namespace

// A const object at namespace scope is private to its source file by default; extern lets the rest
// of the program refer to it.
extern const CliCommand tree_cli{
    "tree", "print the directories of a drive or a directory, scanning it when it has none",
    "Prints the directories of the drive as the tree map shows them, one row per directory\n"
    "in the columns of the tree printout: the name with its tree lines and attributes, its\n"
    "own size, the cumulative size of everything below it (blank when nothing below holds a\n"
    "byte), its files and the directories of its subtree (blank for 1). Each number column\n"
    "is as wide as its widest value needs.\n"
    "\n"
    "The name column fits the line: on a terminal it takes what the terminal's width (or\n"
    "COLUMNS when the terminal does not say; 80 when neither does) leaves after the number\n"
    "columns, at least 18 columns; --width N fits N columns instead. When standard output is\n"
    "not a terminal, names get up to 66 columns and a space, as long as a tree file's path\n"
    "can be, so that a tree file's listing is never cut; --width 0 leaves every name whole\n"
    "wherever the output goes. A name that does not fit is cut with \"...\", and the tree\n"
    "lines of a row so deep that they would leave its name fewer than 10 columns stop\n"
    "short.\n"
    "\n"
    "The rows come from the drive's newest complete scan in the scan database when it is at\n"
    "least as new as the tree file: every directory at any depth, whole names in UTF-8,\n"
    "64-bit sizes, a file with several hard links counted once. Otherwise, and with\n"
    "--tree-file, they come from the tree file as it is, however old and whoever wrote it:\n"
    "directories up to 66 characters of path, names in code page 437 cut to the line's 63\n"
    "characters, sizes as its fields hold them. A database that cannot be read is named on\n"
    "standard error with the reason, and the tree file is printed.\n"
    "\n"
    "--disk-usage shows the blocks the files take on the disk (as du counts) instead of the\n"
    "bytes they hold. The tree file holds no disk usage: reading it, brimscan says so on\n"
    "standard error and shows the bytes the files hold.\n"
    "\n"
    "When the drive has no tree file yet it is scanned first, as \"brimscan scan\" does.\n"
    "DRIVE and DIRECTORY are taken as by \"brimscan scan\". Control characters in names\n"
    "print as '?'.\n",
    define};

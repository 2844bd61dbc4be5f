// brimscan export X: every directory of a drive's scan in the scan database, as CSV or JSON.
#include "cli/command_line.h"
#include "cli/database_scan.h"
#include "cli/drive_argument.h"
#include "cli/exit_status.h"
#include "cli/ncdu_export.h"
#include "cli/scan_export.h"

#include <iostream>
#include <limits>
#include <memory>

namespace {

// define binds the options to these fields, and run reads them after parsing. scan stays 0 when
// --scan is not given, and run passes that on as "no id".
struct ExportArguments {
    std::string drive;
    std::string format;
    int64_t scan = 0;
};

// Each step that fails prints its message after the command's name and returns at once, so
// standard output gets nothing until the drive and the scan are both found.
int run(const ExportArguments& given) {
    std::string error;
    const std::optional<char> letter = parse_drive_argument(given.drive, error);
    if (!letter) {
        std::cerr << "brimscan export: " << error << '\n';
        return exit_status::not_found;
    }
    // Starts as the general failure; open_database_scan gets its address and can put a more exact
    // status there for the return below.
    int status = exit_status::io_error;
    // With --scan 12 the id 12 is passed; without the option the 0 becomes nullopt, which asks for
    // the drive's newest complete scan.
    std::optional<DatabaseScan> found = open_database_scan(
        *letter, given.scan > 0 ? std::optional<int64_t>(given.scan) : std::nullopt, error,
        &status);
    if (!found) {
        std::cerr << "brimscan export: " << error << '\n';
        return status;
    }
    if (given.format == "ncdu") {
        // The rows go straight to standard output as they are read, so part of the export may
        // already be written when this fails.
        if (!write_ncdu_export(*found->database, found->scan, std::cout, error)) {
            std::cerr << "brimscan export: " << error << '\n';
            return exit_status::io_error;
        }
        return exit_status::done;
    }
    // Whatever is neither "ncdu" nor "csv" becomes JSON. That holds because define accepts just
    // the three names; a fourth one added there needs its own branch here, or it would come out as
    // JSON.
    const ExportFormat format = given.format == "csv" ? ExportFormat::csv : ExportFormat::json;
    if (!write_scan_export(*found->database, found->scan, format, std::cout, error)) {
        std::cerr << "brimscan export: " << error << '\n';
        return exit_status::io_error;
    }
    return exit_status::done;
}

// The parser writes into the struct after define has returned, and the command reads it later
// still. The returned function therefore holds its own shared_ptr to it, which keeps the fields
// alive for both.
CommandRun define(CLI::App& app) {
    auto given = std::make_shared<ExportArguments>();
    add_choice(app, "--format", given->format, {"csv", "json", "ncdu"}, "the form of the output")
        ->required();
    add_number(app, "--scan", given->scan, 1, "write scan ID (see brimscan scans)",
               std::numeric_limits<int64_t>::max(), "ID");
    add_drive_argument(app, given->drive);
    return [given] { return run(*given); };
}

} // namespace

extern const CliCommand export_cli{
    "export", "write every directory of a drive's scan as CSV, JSON or ncdu's export",
    "Writes every directory of the drive's newest complete scan in the scan database, or of\n"
    "scan ID (see \"brimscan scans\"), in pre-order, for scripts and spreadsheets. Each row\n"
    "has the directory's index, its parent's (-1 for the root), its depth, its path (UTF-8,\n"
    "a byte that is not shows as U+FFFD), its attribute byte, its own apparent bytes and bytes\n"
    "on disk, its files and subdirectories, the apparent bytes, bytes on disk and directories\n"
    "of its whole subtree, the newest modification time in it (seconds since 1970) and\n"
    "whether it was unreadable, vanished during the scan or is a mount point.\n"
    "csv: a header line, then a line per directory; a path holding a comma, a quote or a\n"
    "line break is quoted, its quotes doubled. json: one object holding \"scan\" and\n"
    "\"directories\", a directory per line; a path that is not UTF-8 also comes as its exact\n"
    "bytes in hexadecimal, \"native_path_hex\".\n"
    "ncdu: the JSON export that ncdu and gdu read (\"ncdu -f FILE\", \"gdu -f FILE\"),\n"
    "format 1.2, names as their exact bytes. The scan keeps every directory but not every\n"
    "file: each directory lists those of the scan's largest files that lie in it, every\n"
    "name in it of a file with several links (with ino, nlink and hlnkc), and one entry\n"
    "\"[N files]\" (\"[N other files]\") holding the rest of its files and its own\n"
    "blocks, so that the totals are the scan's. \"brimscan import\" reads it back.\n",
    define};

// brimscan export X: every directory of a drive's scan in the scan database, as CSV or JSON.
#include "cli/cli_command.h"
#include "cli/database_scan.h"
#include "cli/drive_argument.h"
#include "cli/ncdu_export.h"
#include "cli/scan_export.h"

#include <iostream>

namespace {

int run(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    std::optional<std::string> id_text;
    std::optional<std::string> format_text;
    if (!take_option(args, "--scan", id_text) || (id_text && !parse_scan_id(*id_text))) {
        std::cerr << "brimscan export: --scan takes a scan id (see brimscan scans)\n";
        return usage_exit_code;
    }
    if (!take_option(args, "--format", format_text) ||
        (format_text && *format_text != "csv" && *format_text != "json" &&
         *format_text != "ncdu")) {
        std::cerr << "brimscan export: --format takes csv, json or ncdu\n";
        return usage_exit_code;
    }
    if (!format_text) {
        std::cerr << "brimscan export: give --format csv, --format json or --format ncdu\n";
        return usage_exit_code;
    }
    if (args.size() != 1) {
        std::cerr << "brimscan export: give one drive letter or directory (see brimscan export "
                     "--help)\n";
        return usage_exit_code;
    }
    std::string error;
    const std::optional<char> letter = parse_drive_argument(args[0], error);
    if (!letter) {
        std::cerr << "brimscan export: " << error << '\n';
        return usage_exit_code;
    }
    std::optional<DatabaseScan> found =
        open_database_scan(*letter, id_text ? parse_scan_id(*id_text) : std::nullopt, error);
    if (!found) {
        std::cerr << "brimscan export: " << error << '\n';
        return scan_failure_exit_code;
    }
    if (*format_text == "ncdu") {
        if (!write_ncdu_export(*found->database, found->scan, std::cout, error)) {
            std::cerr << "brimscan export: " << error << '\n';
            return scan_failure_exit_code;
        }
        return 0;
    }
    const ExportFormat format = *format_text == "csv" ? ExportFormat::csv : ExportFormat::json;
    if (!write_scan_export(*found->database, found->scan, format, std::cout, error)) {
        std::cerr << "brimscan export: " << error << '\n';
        return scan_failure_exit_code;
    }
    return 0;
}

} // namespace

extern const CliCommand export_cli{
    "export", "write every directory of a drive's scan as CSV, JSON or ncdu's export",
    "Usage: brimscan export [--scan ID] --format csv|json|ncdu DRIVE|DIRECTORY\n"
    "\n"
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
    "blocks, so that the totals are the scan's. \"brimscan import\" reads it back.\n"
    "\n"
    "Exit status: 0 after the whole scan, 1 when the database or the scan cannot be read,\n"
    "2 for a wrong command line.\n",
    run};

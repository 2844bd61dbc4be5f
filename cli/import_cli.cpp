// brimscan import FILE: records the JSON export of ncdu, gdu or brimscan as a complete scan.
#include "cli/cli_command.h"
#include "cli/database_scan.h"
#include "cli/scan_export.h"
#include "db/scan_database.h"
#include "db/scan_reader.h"
#include "db/scan_writer.h"
#include "db/shown_name.h"
#include "platform/drives.h"
#include "scan/ncdu_import.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace {

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The drive letter of --drive ("D" or "D:", either case, C to Z).
std::optional<char> drive_letter(const std::string& text) {
    if (text.empty() || text.size() > 2 || (text.size() == 2 && text[1] != ':')) {
        return std::nullopt;
    }
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'C' || letter > 'Z') {
        return std::nullopt;
    }
    return letter;
}

// The mapped drive whose root is the export's root, else C.
char drive_of_root(const std::string& root) {
    const std::string wanted = without_trailing_slashes(root);
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        const std::optional<std::string> mapped = drive_root(letter);
        if (mapped && without_trailing_slashes(*mapped) == wanted) {
            return letter;
        }
    }
    return 'C';
}

int run(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    std::optional<std::string> drive_text;
    std::optional<std::string> host;
    if (!take_option(args, "--drive", drive_text) || (drive_text && !drive_letter(*drive_text))) {
        std::cerr << "brimscan import: --drive takes a drive letter from C to Z\n";
        return usage_exit_code;
    }
    if (!take_option(args, "--host", host) || (host && !is_host_name(*host))) {
        std::cerr
            << "brimscan import: --host takes a host name (no spaces or control characters)\n";
        return usage_exit_code;
    }
    if (args.size() != 1 || args[0].empty() || (args[0][0] == '-' && args[0] != "-")) {
        std::cerr << "brimscan import: give one export file, or - for standard input (see "
                     "brimscan import --help)\n";
        return usage_exit_code;
    }
    const std::string& file = args[0];
    const bool from_stdin = file == "-";
    const std::string shown = from_stdin ? "standard input" : file;
    const int fd = from_stdin ? 0 : open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::cerr << "brimscan import: " << file << ": " << std::strerror(errno) << '\n';
        return scan_failure_exit_code;
    }
    const char* temp = std::getenv("TMPDIR");
    std::unique_ptr<NcduImport> made;
    try {
        made = std::make_unique<NcduImport>(temp != nullptr && temp[0] == '/' ? temp : "/tmp");
    } catch (const std::exception& failure) {
        std::cerr << "brimscan import: " << failure.what() << '\n';
        return scan_failure_exit_code;
    }
    NcduImport& import = *made;
    std::string error;
    const bool read = import.read(fd, shown, error);
    if (!from_stdin) {
        close(fd);
    }
    if (!read) {
        std::cerr << "brimscan import: " << error << "; nothing is recorded\n";
        return scan_failure_exit_code;
    }
    const char letter = drive_text ? *drive_letter(*drive_text) : drive_of_root(import.root());
    const std::string options = R"({"imported":)" + json_string(shown_name(file)) + "}";
    std::unique_ptr<ScanDatabase> database =
        ScanDatabase::open_for_writing(scan_database_path(), error);
    if (database == nullptr) {
        std::cerr << "brimscan import: the scan is not recorded: " << error << '\n';
        return scan_failure_exit_code;
    }
    const int64_t now = now_ns();
    // The scan began when the export was made, as far as its timestamp tells.
    const int64_t started = import.timestamp() > 0 && import.timestamp() < now / 1'000'000'000
                                ? import.timestamp() * 1'000'000'000
                                : now;
    std::optional<ScanSummary> recorded;
    {
        ScanWriter writer(*database);
        if (!import.record(writer,
                           ScanStart{letter, without_trailing_slashes(import.root()), started,
                                     options, host.value_or(std::string())},
                           now, error)) {
            std::cerr << "brimscan import: the scan is not recorded: " << error << '\n';
            return scan_failure_exit_code;
        }
        recorded = complete_scan(*database, writer.scan_id(), error);
    }
    if (!recorded) {
        std::cerr << "brimscan import: " << error << '\n';
        return scan_failure_exit_code;
    }
    std::cout << "scan " << recorded->id << " of drive " << letter << ": "
              << shown_name(recorded->root) << ": " << recorded->directories << " directories, "
              << recorded->files << " files, " << recorded->apparent_bytes << " bytes, "
              << recorded->disk_bytes << " bytes on disk\n";
    return 0;
}

} // namespace

extern const CliCommand import_cli{
    "import", "record the JSON export of ncdu, gdu or brimscan as a scan",
    "Usage: brimscan import [--drive X] [--host NAME] FILE|-\n"
    "\n"
    "Reads the JSON export that ncdu and gdu share (\"ncdu -0 -x -o FILE DIR\",\n"
    "\"gdu -n -o FILE DIR\", \"brimscan export --format ncdu\"), format 1, plain or\n"
    "gzip-compressed, from FILE or from standard input (-), and records it in the scan\n"
    "database as a complete scan of the export's root, which every view and brimscan command\n"
    "then shows as a scan made here. Files are summed into their directories as a scan sums\n"
    "them: a file of several links (ino with hlnkc or nlink) counts once, in the first\n"
    "directory of the scan's order (subdirectories in name order) that holds one of its\n"
    "names. The export is read as it streams: memory holds the open directories, the 1,000\n"
    "largest files and the files of several links, never the whole tree; a temporary file\n"
    "in TMPDIR (else /tmp) holds one record per directory while it is read.\n"
    "--drive X records it as drive X (C to Z); by default, the mapped drive whose root is\n"
    "the export's root, else C. --host NAME records the scan as one of host NAME's files\n"
    "(by default this machine's name, as hostname gives it); the scan's options note the\n"
    "path of the export.\n"
    "Bad input (truncated, not JSON, another major version, a name that cannot be a file's,\n"
    "a size beyond 64 bits, nesting deeper than 4096 directories) is told with the byte\n"
    "offset and the reason, and nothing is recorded. No tree file is written for it: tree\n"
    "and pie of a drive without one scan it first; files, diff and export read the import.\n"
    "\n"
    "Exit status: 0 once the scan is recorded, 1 when the export is bad or cannot be read or\n"
    "the database cannot be written, 2 for a wrong command line.\n",
    run};

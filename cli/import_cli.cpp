// brimscan import FILE: records the JSON export of ncdu, gdu or brimscan as a complete scan.
#include "cli/command_line.h"
#include "cli/database_scan.h"
#include "cli/exit_status.h"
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
#include <memory>
#include <unistd.h>

namespace {

// Wall-clock time in nanoseconds since 1970, the unit in which run hands over the scan's start and
// end.
int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The size test keeps the root directory itself: "/srv//" becomes "/srv" and "//" becomes "/",
// while an empty path stays empty.
std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The drive letter of --drive ("D" or "D:", either case, C to Z).
std::optional<char> drive_letter(const std::string& text) {
    // "d" and "D:" pass; "", "DD" and "D:/" are refused.
    if (text.empty() || text.size() > 2 || (text.size() == 2 && text[1] != ':')) {
        return std::nullopt;
    }
    // toupper is undefined for negative values other than EOF, which a byte above 127 can be as a
    // plain char, hence the cast to unsigned char first.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'C' || letter > 'Z') {
        return std::nullopt;
    }
    return letter;
}

// The mapped drive whose root is the export's root, else C.
char drive_of_root(const std::string& root) {
    // Both sides lose their trailing slashes, so a drive mapped to "/home/ann/" matches an export
    // of "/home/ann". When two drives share a root, the first letter wins.
    const std::string wanted = without_trailing_slashes(root);
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        const std::optional<std::string> mapped = drive_root(letter);
        if (mapped && without_trailing_slashes(*mapped) == wanted) {
            return letter;
        }
    }
    // C is the answer even when it is mapped to another directory; the scan is then recorded under
    // C with the export's own root.
    return 'C';
}

// The optional fields tell an option that was left out from one given an empty value: --drive ""
// is refused, while no --drive means that the letter is chosen by the export's root.
struct ImportArguments {
    std::string file;
    std::optional<std::string> drive;
    std::optional<std::string> host;
    SizeUnits units = SizeUnits::bytes;
};

// Works in an order that keeps bad input out of the database: the options are checked, then the
// export is read to its end, and only then is the database opened and the scan written.
int run(const ImportArguments& given) {
    const std::optional<std::string>& drive_text = given.drive;
    const std::optional<std::string>& host = given.host;
    // Checked before anything is opened; the later dereference of drive_letter's result relies on
    // this test.
    if (drive_text && !drive_letter(*drive_text)) {
        std::cerr << "brimscan import: --drive takes a drive letter from C to Z\n";
        return exit_status::usage;
    }
    if (host && !is_host_name(*host)) {
        std::cerr
            << "brimscan import: --host takes a host name (no spaces or control characters)\n";
        return exit_status::usage;
    }
    const std::string& file = given.file;
    const bool from_stdin = file == "-";
    const std::string shown = from_stdin ? "standard input" : file;
    const int fd = from_stdin ? 0 : open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, because writing the message can change errno before strerror and of_errno
        // use it.
        const int error = errno;
        std::cerr << "brimscan import: " << terminal_safe(file) << ": " << std::strerror(error)
                  << '\n';
        return exit_status::of_errno(error);
    }
    const char* temp = std::getenv("TMPDIR");
    // Held by pointer so that the object made inside the try block outlives it, while an exception
    // from its constructor still ends in a message and a status.
    std::unique_ptr<NcduImport> made;
    try {
        // Only an absolute TMPDIR is used; an unset, empty or relative one gives /tmp.
        made = std::make_unique<NcduImport>(temp != nullptr && temp[0] == '/' ? temp : "/tmp");
    } catch (const std::exception& failure) {
        std::cerr << "brimscan import: " << failure.what() << '\n';
        return exit_status::io_error;
    }
    NcduImport& import = *made;
    std::string error;
    const bool read = import.read(fd, shown, error);
    // Closed before the result is looked at, so success and failure both release the file.
    // Descriptor 0 was not opened here and is left open.
    if (!from_stdin) {
        close(fd);
    }
    if (!read) {
        std::cerr << "brimscan import: " << error << "; nothing is recorded\n";
        return exit_status::io_error;
    }
    // Waits until after the read because the export's root is known only then.
    const char letter = drive_text ? *drive_letter(*drive_text) : drive_of_root(import.root());
    // For the argument a.json this gives {"imported":"a.json"}; json_string supplies the quotes.
    // Standard input is noted as "-".
    const std::string options = R"({"imported":)" + json_string(shown_name(file)) + "}";
    std::unique_ptr<ScanDatabase> database =
        ScanDatabase::open_for_writing(scan_database_path(), error);
    if (database == nullptr) {
        std::cerr << "brimscan import: the scan is not recorded: " << error << '\n';
        return exit_status::io_error;
    }
    const int64_t now = now_ns();
    // The scan began when the export was made, as far as its timestamp tells.
    const int64_t started = import.timestamp() > 0 && import.timestamp() < now / 1'000'000'000
                                ? import.timestamp() * 1'000'000'000
                                : now;
    // Declared outside the block because it is printed after the writer, which lives only inside
    // it, has been destroyed.
    std::optional<ScanSummary> recorded;
    {
        ScanWriter writer(*database);
        if (!import.record(writer,
                           ScanStart{letter, without_trailing_slashes(import.root()), started,
                                     options, host.value_or(std::string())},
                           now, error)) {
            std::cerr << "brimscan import: the scan is not recorded: " << error << '\n';
            return exit_status::io_error;
        }
        // Fetches the summary by the new scan's id, so the totals printed below are those of the
        // database and not figures kept during the import.
        recorded = complete_scan(*database, writer.scan_id(), error);
    }
    // By now record has succeeded and only fetching the summary failed, so unlike the messages
    // above this one does not say that the scan is not recorded.
    if (!recorded) {
        std::cerr << "brimscan import: " << error << '\n';
        return exit_status::io_error;
    }
    std::cout << "scan " << recorded->id << " of drive " << letter << ": "
              << shown_name(recorded->root) << ": " << recorded->directories << " directories, "
              << recorded->files << " files, ";
    if (given.units == SizeUnits::bytes) {
        std::cout << recorded->apparent_bytes << " bytes, " << recorded->disk_bytes
                  << " bytes on disk\n";
    } else {
        std::cout << size_text(recorded->apparent_bytes, given.units) << ", "
                  << size_text(recorded->disk_bytes, given.units) << " on disk\n";
    }
    return exit_status::done;
}

CommandRun define(CLI::App& app) {
    auto given = std::make_shared<ImportArguments>();
    add_text(app, "--drive", given->drive, "X",
             "record it as drive X (C to Z; by default the mapped drive whose root is the "
             "export's root, else C)");
    add_text(app, "--host", given->host, "NAME", "record the scan as one of host NAME's files");
    add_size_units(app, given->units);
    add_argument(app, "FILE|-", given->file, "give one export file, or - for standard input",
                 "the export, plain or gzip-compressed; - reads standard input");
    return [given] { return run(*given); };
}

} // namespace

extern const CliCommand import_cli{
    "import", "record the JSON export of ncdu, gdu or brimscan as a scan",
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
    "and pie of a drive without one scan it first; files, diff and export read the import.\n",
    define};

/*
 * Turns the list of large files a drive source gives into a table ready to draw, and formats
 * modification times. Whatever goes wrong ends in a table without rows whose message gives the
 * reason, so callers need no separate error path. The rows are sorted here, in the measure asked
 * for, and the table's other users rely on that order.
 */
#include "views/largest_files/file_table.h"

#include "db/shown_name.h"
#include "platform/gui/translated_text.h"
#include "scan/drive_source.h"
#include "views/common/view_title.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>

FileTable read_file_table(char drive_letter, Measure measure, const ScanOptions* scan_first) {
    FileTable table;
    table.drive = drive_letter;
    const std::string drive =
        filled_in(translated_utf8("FileTable", "drive %1"), {std::string(1, drive_letter)});
    // The newest complete scan whenever it was made: the tree file holds no files to prefer.
    const std::unique_ptr<DriveSource> source = open_drive_source(
        drive_letter, scan_first != nullptr ? *scan_first : ScanOptions{},
        SourceRequest{.measure = measure,
                      .without_tree_file = scan_first != nullptr ? WithoutTreeFile::scan
                                                                 : WithoutTreeFile::show_recorded,
                      .newest_recorded = true,
                      .tells_database_problem = false});
    table.root = source_root(*source);
    std::string error;
    const std::optional<std::vector<LargeFile>> kept = source->largest_files(error);
    // Without a list, the source's fallback reason tells an unreadable database from a missing
    // scan. Both leave from_database false and taken_ns at −1.
    if (!kept) {
        const std::string& problem = source->fallback_reason();
        table.message =
            problem.empty()
                ? filled_in(translated_utf8("FileTable",
                                            "No scan of %1 is in the scan database.\n"
                                            "Regen Tree scans the drive and records it."),
                            {drive})
                : filled_in(translated_utf8("FileTable", "The scan database cannot be read: %1"),
                            {problem});
        return table;
    }
    // An error that comes along with a list also counts as a failed read, and the files are
    // dropped.
    if (!error.empty()) {
        table.message = filled_in(
            translated_utf8("FileTable", "The scan database cannot be read: %1"), {error});
        return table;
    }
    const std::vector<LargeFile>& files = *kept;
    table.from_database = true;
    table.taken_ns = source->taken_ns();
    table.measure = measure;
    table.rows.reserve(files.size());
    for (const LargeFile& file : files) {
        FileRow row;
        row.path = shown_name(file.path);
        row.exact_path = row.path == file.path;
        // Searched in the shown path, because replaced bytes can shift positions against the
        // native one. "/home/film.mkv" has its last slash at 5, so the name begins at 6.
        const size_t slash = row.path.rfind('/');
        row.name_at = slash == std::string::npos ? 0 : slash + 1;
        row.size = measure == Measure::disk ? file.disk : file.apparent;
        row.mtime = file.mtime;
        table.rows.push_back(std::move(row));
    }
    // FileTable::widest() reads the first row, so the largest must lead; the stable sort leaves
    // equal sizes in the source's order.
    std::stable_sort(table.rows.begin(), table.rows.end(),
                     [](const FileRow& a, const FileRow& b) { return a.size > b.size; });
    if (table.rows.empty()) {
        table.message = filled_in(
            translated_utf8("FileTable", "The newest scan of %1 holds no files."), {drive});
    }
    return table;
}

std::string modified_text(int64_t mtime) {
    const std::time_t t = static_cast<std::time_t>(mtime);
    std::tm local{};
    // Fails for a time whose year does not fit in tm.
    if (localtime_r(&t, &local) == nullptr) {
        return "?";
    }
    char text[32];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return std::string(text, n);
}

/*
 * Reads the largest files of a drive's newest complete scan into a table sorted by the chosen
 * measure. A missing scan or a read error returns early with a message, before from_database is
 * set; a scan without files sets it and has a message too.
 */
#include "views/largest_files/file_table.h"

#include "db/scan_reader.h"
#include "db/shown_name.h"
#include "scan/database_view.h"

#include <algorithm>
#include <ctime>
#include <optional>

FileTable read_file_table(char drive_letter, Measure measure) {
    FileTable table;
    table.drive = drive_letter;
    const std::string drive = std::string("drive ") + drive_letter;
    std::string problem;
    // The newest complete scan whenever it was made: the tree file holds no files to prefer.
    std::optional<DatabaseView> view = database_view(drive_letter, -1, problem);
    // An empty problem means that the database has no scan of the drive; otherwise it says why
    // reading failed.
    if (!view) {
        table.message =
            problem.empty()
                ? "No scan of " + drive +
                      " is in the scan database.\nRegen Tree scans the drive and records it."
                : "The scan database cannot be read: " + problem;
        return table;
    }
    std::string error;
    const std::vector<LargeFile> files =
        largest_files(*view->database, view->directories->scan().id, error);
    if (!error.empty()) {
        table.message = "The scan database cannot be read: " + error;
        return table;
    }
    table.from_database = true;
    table.measure = measure;
    table.rows.reserve(files.size());
    for (const LargeFile& file : files) {
        FileRow row;
        row.path = shown_name(file.path);
        row.exact_path = row.path == file.path;
        const size_t slash = row.path.rfind('/');
        // "/home/ann/a.txt" has its last slash at 9, so the name starts at 10. Without a slash the
        // whole text is the name.
        row.name_at = slash == std::string::npos ? 0 : slash + 1;
        row.size = measure == Measure::disk ? file.disk : file.apparent;
        row.mtime = file.mtime;
        table.rows.push_back(std::move(row));
    }
    // Sizes on disk and apparent sizes can rank files differently, so the order is set here for
    // the measure shown. Files of equal size keep the order they were read in.
    std::stable_sort(table.rows.begin(), table.rows.end(),
                     [](const FileRow& a, const FileRow& b) { return a.size > b.size; });
    if (table.rows.empty()) {
        table.message = "The newest scan of " + drive + " holds no files.";
    }
    return table;
}

std::string modified_text(int64_t mtime) {
    const std::time_t t = static_cast<std::time_t>(mtime);
    std::tm local{};
    // localtime_r fails when the year does not fit its field; such a time shows as "?".
    if (localtime_r(&t, &local) == nullptr) {
        return "?";
    }
    char text[32];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return std::string(text, n);
}

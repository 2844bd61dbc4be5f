#include "scan/dir_totals.h"

#include "platform/dir_search.h"
#include "platform/drives.h"

#include <cerrno>

namespace {

constexpr uint8_t volume_label = 0x08;

bool is_counted_file(const DirEntry& entry) {
    if (entry.name == "." || entry.name == "..") {
        return false;
    }
    return entry.attr != volume_label && !is_recorded_directory(entry.attr);
}

std::string native_of_dos_dir(std::string_view dos_dir) {
    if (dos_dir.size() > 2 && dos_dir.back() == '\\') {
        dos_dir.remove_suffix(1);
    }
    return native_path(dos_dir);
}

std::string child_path(const std::string& relative_path, const std::string& name) {
    return relative_path.empty() ? name : relative_path + "/" + name;
}

// Notes a failure to open or list a directory: most leave it empty, some end the scan.
void note_failure(int error, DirectorySummary& into) {
    if (into.failure == 0) {
        into.failure = listing_failure_code(error);
    }
}

// Adds the entries of the open directory fd to the totals; gives the names of the
// subdirectories below it that are walked too.
std::vector<std::string> add_listing(int fd, DirectorySummary& into) {
    std::vector<std::string> subdirs;
    int error = 0;
    for (const DirEntry& entry : list_directory_fd(fd, false, &error)) {
        into.own_bytes = add_saturated(into.own_bytes, entry.size);
        if (is_counted_file(entry)) {
            ++into.files;
        } else if (is_recorded_directory(entry.attr) && !entry.mount_point) {
            subdirs.push_back(entry.native_name);
        }
    }
    note_failure(error, into);
    return subdirs;
}

// Adds everything below a directory too deep for a record, the subdirectory name of the
// cursor's directory, to the totals of its recorded ancestor. An explicit stack, since such a
// subtree may be nested arbitrarily deep; the cursor goes down and comes back up with it.
void add_unrecorded_subtree(DirCursor& cursor, const std::string& name, DirectorySummary& into) {
    const size_t start_depth = cursor.depth();
    const int top = cursor.enter(name);
    if (top < 0) {
        note_failure(errno, into);
        return;
    }
    std::vector<std::vector<std::string>> pending;
    pending.push_back(add_listing(top, into));
    while (!pending.empty() && into.failure == 0) {
        std::vector<std::string>& level = pending.back();
        if (level.empty()) {
            pending.pop_back();
            cursor.leave();
            continue;
        }
        const std::string next = std::move(level.back());
        level.pop_back();
        const int fd = cursor.enter(next);
        if (fd < 0) {
            note_failure(errno, into);
            continue;
        }
        pending.push_back(add_listing(fd, into));
    }
    while (cursor.depth() > start_depth) {
        cursor.leave();
    }
}

} // namespace

int64_t dir_size(std::string_view dos_dir) {
    const std::string native = native_of_dos_dir(dos_dir);
    int64_t total = 0;
    if (!native.empty()) {
        for (const DirEntry& entry : list_directory(native, false)) {
            total = add_saturated(total, entry.size);
        }
    }
    return total;
}

int64_t count_files(std::string_view dos_dir) {
    const std::string native = native_of_dos_dir(dos_dir);
    int64_t files = 0;
    if (!native.empty()) {
        for (const DirEntry& entry : list_directory(native, false)) {
            files += is_counted_file(entry) ? 1 : 0;
        }
    }
    return files;
}

DirectorySummary summarize_directory(const std::string& dos_dir, const std::string& relative_path,
                                     DirCursor& cursor) {
    DirectorySummary summary;
    const int fd = cursor.move_to(relative_path);
    if (fd < 0) {
        note_failure(errno, summary);
        return summary;
    }
    int error = 0;
    const std::vector<DirEntry> entries = list_directory_fd(fd, false, &error);
    note_failure(error, summary);
    const std::string base = dos_dir.ends_with('\\') ? dos_dir : dos_dir + "\\";
    for (const DirEntry& entry : entries) {
        summary.own_bytes = add_saturated(summary.own_bytes, entry.size);
        if (is_counted_file(entry)) {
            ++summary.files;
            continue;
        }
        if (!is_recorded_directory(entry.attr)) {
            continue; // the volume label
        }
        if (base.size() + entry.name.size() > max_record_path) {
            if (!entry.mount_point) {
                add_unrecorded_subtree(cursor, entry.native_name, summary);
            }
            continue;
        }
        summary.subdirs.push_back(RecordedSubdir{base + entry.name,
                                                 child_path(relative_path, entry.native_name),
                                                 entry.attr, entry.mount_point});
    }
    return summary;
}

#include "scan/dir_totals.h"

#include "platform/dir_search.h"
#include "platform/drives.h"

namespace {

constexpr uint8_t volume_label = 0x08;

bool is_counted_file(const DirEntry& entry) {
    if (entry.name == "." || entry.name == "..") {
        return false;
    }
    return entry.attr != volume_label && !is_recorded_directory(entry.attr);
}

std::string native_child(const std::string& native_dir, const std::string& name) {
    if (!native_dir.empty() && native_dir.back() == '/') {
        return native_dir + name;
    }
    return native_dir + "/" + name;
}

std::string native_of_dos_dir(std::string_view dos_dir) {
    if (dos_dir.size() > 2 && dos_dir.back() == '\\') {
        dos_dir.remove_suffix(1);
    }
    return native_path(dos_dir);
}

// Adds everything below a directory too deep for a record to the totals of its recorded
// ancestor. An explicit stack, since such a subtree may be nested arbitrarily deep.
void add_unrecorded_subtree(const std::string& native_dir, DirectorySummary& into) {
    std::vector<std::string> pending{native_dir};
    while (!pending.empty()) {
        const std::string dir = std::move(pending.back());
        pending.pop_back();
        for (const DirEntry& entry : list_directory(dir, false)) {
            into.own_bytes = add_saturated(into.own_bytes, entry.size);
            if (is_counted_file(entry)) {
                ++into.files;
            } else if (is_recorded_directory(entry.attr) && !entry.mount_point) {
                pending.push_back(native_child(dir, entry.native_name));
            }
        }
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

DirectorySummary summarize_directory(const std::string& dos_dir, const std::string& native_dir) {
    DirectorySummary summary;
    const std::string base = dos_dir.ends_with('\\') ? dos_dir : dos_dir + "\\";
    for (const DirEntry& entry : list_directory(native_dir, false)) {
        summary.own_bytes = add_saturated(summary.own_bytes, entry.size);
        if (is_counted_file(entry)) {
            ++summary.files;
            continue;
        }
        if (!is_recorded_directory(entry.attr)) {
            continue; // the volume label
        }
        std::string native = native_child(native_dir, entry.native_name);
        if (base.size() + entry.name.size() > max_record_path) {
            if (!entry.mount_point) {
                add_unrecorded_subtree(native, summary);
            }
            continue;
        }
        summary.subdirs.push_back(
            RecordedSubdir{base + entry.name, std::move(native), entry.attr, entry.mount_point});
    }
    return summary;
}

/*
 * Feeds chosen disk sizes to the code under test by replacing the platform's drive map and space
 * query, both rebuilt from one table after each change. The destructor puts back the default map
 * and an empty query.
 */
#include "gauge_drives.h"

#include "platform/drives.h"

#include <optional>

namespace {
std::string fake_root(char letter) {
    return std::string("/gauge-drive/") + letter;
}
} // namespace

GaugeDrives::GaugeDrives() {
    apply();
}

GaugeDrives::~GaugeDrives() {
    set_disk_space_query({});
    set_drive_map(default_drive_map());
}

void GaugeDrives::set(char letter, int64_t free_bytes, int64_t total_bytes) {
    drives_[letter] = {free_bytes, total_bytes, true};
    apply();
}

void GaugeDrives::remove(char letter) {
    // A letter that was never set gets an entry here, so it becomes mapped as well.
    drives_[letter].readable = false;
    apply();
}

void GaugeDrives::set_first(int count, int64_t total_bytes, double free_percent) {
    for (int k = 0; k < count; ++k) {
        set(static_cast<char>('C' + k), static_cast<int64_t>(total_bytes * free_percent / 100.0),
            total_bytes);
    }
}

void GaugeDrives::apply() {
    DriveMap map;
    std::map<std::string, Space> by_root;
    for (const auto& [letter, space] : drives_) {
        map[letter] = fake_root(letter);
        by_root[fake_root(letter)] = space;
    }
    set_drive_map(map);
    // The query holds its own copy of the table, so it does not depend on this object's lifetime.
    set_disk_space_query([by_root](const std::string& root) -> std::optional<DiskSpace> {
        auto it = by_root.find(root);
        if (it == by_root.end() || !it->second.readable) {
            return std::nullopt;
        }
        return DiskSpace{it->second.free_bytes, it->second.total_bytes};
    });
}

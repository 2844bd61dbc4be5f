/*
 * Turns an absolute native path into the names below a drive's root, and joins names back into a
 * path. The comparison goes by whole names, so the root /home/ann does not claim /home/anna. Links
 * are resolved for the drive's root alone; the given path is compared as it is written.
 */
#include "platform/drive_place.h"

#include "platform/drives.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

bool begins_with(const std::vector<std::string>& names, const std::vector<std::string>& prefix) {
    // The size test must come first: std::equal reads as many names as the prefix has.
    return prefix.size() <= names.size() && std::equal(prefix.begin(), prefix.end(), names.begin());
}

} // namespace

std::string path_of_names(const std::vector<std::string>& names, size_t count) {
    std::string path;
    for (size_t i = 0; i < count && i < names.size(); ++i) {
        path += "/" + names[i];
    }
    return path.empty() ? "/" : path;
}

std::optional<DrivePlace> place_on_drive(char letter, const std::string& native,
                                         std::string& error) {
    const std::optional<std::string> root = drive_root(letter);
    if (!root) {
        error = std::string("drive ") + letter + ": is not mapped";
        return std::nullopt;
    }
    if (native.empty() || native[0] != '/') {
        error = native + ": not an absolute path";
        return std::nullopt;
    }
    std::vector<std::string> names = path_names(native);
    if (std::find(names.begin(), names.end(), "..") != names.end()) {
        error = native + ": a path with \"..\" is not taken";
        return std::nullopt;
    }
    std::vector<std::string> root_names = path_names(*root);
    if (!begins_with(names, root_names)) {
        char resolved[PATH_MAX];
        // When realpath fails, root_names keeps the mapped root's names and the test below refuses
        // the path again.
        if (realpath(root->c_str(), resolved) != nullptr) {
            root_names = path_names(resolved);
        }
        if (!begins_with(names, root_names)) {
            error = native + ": not on drive " + std::string(1, letter) + ": (" + *root + ")";
            return std::nullopt;
        }
    }
    // With the root /home/ann, /home/ann/work/src leaves work and src.
    names.erase(names.begin(), names.begin() + static_cast<long>(root_names.size()));
    return DrivePlace{*root, std::move(names)};
}

/*
 * Fingerprints a directory tree so a test can compare it before and after a run. Two passes of
 * find give the metadata lines and then the regular files, whose bytes are hashed here. Ageing the
 * tree first makes a later write show up as a changed modification time.
 */
#include "tree_snapshot.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {

// The output of find, one line per path (no path of the tests holds a line break).
std::vector<std::string> find_lines(const std::string& dir, const char* format) {
    std::vector<std::string> lines;
    const std::string command = "find '" + dir + "' -printf '" + format + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return lines;
    }
    std::string text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        text.append(buffer, n);
    }
    // A non-zero exit, as for a missing directory, drops even the lines already read, so a partial
    // listing never passes for a whole one.
    if (pclose(pipe) != 0) {
        return {};
    }
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string bytes_hash(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    char c;
    while (in.get(c)) {
        // Without the cast, a byte from 0x80 up could sign-extend and flip the hash's upper bits.
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return std::to_string(hash);
}

} // namespace

std::string tree_snapshot(const std::string& dir) {
    std::vector<std::string> lines = find_lines(dir, "%p %s %T@ %m\\n");
    if (lines.empty()) {
        return {};
    }
    // find lists entries in directory order, which need not be stable.
    std::sort(lines.begin(), lines.end());
    const std::vector<std::string> files = find_lines(dir, "%y %p\\n");
    std::string snapshot;
    for (const std::string& line : lines) {
        snapshot += line + "\n";
    }
    for (const std::string& file : files) {
        // "f /t/a" yields "/t/a"; directories and links have other type letters.
        if (file.starts_with("f ")) {
            snapshot += "bytes of " + file.substr(2) + ": " + bytes_hash(file.substr(2)) + "\n";
        }
    }
    return snapshot;
}

void age_tree(const std::string& dir) {
    const timespec long_ago[2] = {{946684800, 0}, {946684800, 0}}; // 2000-01-01
    // Paths are gathered before any time is set, since walking a directory may renew its access
    // time.
    std::vector<std::string> paths{dir};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        paths.push_back(entry.path().string());
    }
    for (const std::string& path : paths) {
        utimensat(AT_FDCWD, path.c_str(), long_ago, AT_SYMLINK_NOFOLLOW);
    }
}

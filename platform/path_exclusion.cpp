/*
 * Decides whether a scan leaves an entry out, and loads the patterns for that from a file.
 * excludes() joins the walk's base, the directory and the name into one path, lets the kept
 * directory through before it looks at a pattern, and stops at the first match.
 */
#include "platform/path_exclusion.h"

#include <cerrno>
#include <cstring>
#include <fnmatch.h>
#include <fstream>

PathExclusion::PathExclusion(std::vector<std::string> patterns, std::string below, std::string kept)
    : patterns_(std::move(patterns)), below_(std::move(below)), kept_(std::move(kept)) {}

bool PathExclusion::excludes(std::string_view dir, std::string_view name) const {
    if (patterns_.empty()) {
        return false;
    }
    std::string path;
    path.reserve(below_.size() + dir.size() + 2 + name.size());
    for (const std::string_view part : {std::string_view(below_), dir}) {
        if (!part.empty()) {
            path += part;
            path += '/';
        }
    }
    path += name;
    // The character after the prefix must end a name: with "a/b" kept, "a/b/c" is kept too but
    // "a/bc" is not.
    if (!kept_.empty() && path.starts_with(kept_) &&
        (path.size() == kept_.size() || path[kept_.size()] == '/')) {
        return false; // the kept directory, or something in it
    }
    for (const std::string& pattern : patterns_) {
        if (fnmatch(pattern.c_str(), path.c_str(), 0) == 0) {
            return true;
        }
        // For "src/lib/a.o" this tries "lib/a.o" and then "a.o".
        for (size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            if (fnmatch(pattern.c_str(), path.c_str() + slash + 1, 0) == 0) {
                return true;
            }
        }
    }
    return false;
}

bool read_exclusion_file(const std::string& path, std::vector<std::string>& patterns,
                         std::string& error) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": " + std::strerror(errno != 0 ? errno : ENOENT);
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            patterns.push_back(line);
        }
    }
    // Reaching the end of the file sets only the fail and eof bits, so bad() singles out a real
    // read error. Patterns read before the error stay in the vector.
    if (in.bad()) {
        error = path + ": " + std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

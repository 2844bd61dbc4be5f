#pragma once

#include <string>
#include <vector>

/// The names of a path, "." and empty components dropped: "/srv//data/./x" gives "srv",
/// "data", "x". Header only, so that the database layer, which links nothing of the core,
/// splits paths the same way.
inline std::vector<std::string> path_names(const std::string& path) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > start && path.compare(start, end - start, ".") != 0) {
            names.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return names;
}

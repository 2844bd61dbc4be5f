/*
 * Answers questions about DOS path texts by counting and comparing backslashes, without touching
 * the disk.
 */
#include "treefile/tree_paths.h"

#include <algorithm>

int path_depth(std::string_view text) {
    return count_char('\\', text);
}

std::string_view last_component(std::string_view path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

int count_char(char ch, std::string_view text) {
    return static_cast<int>(std::count(text.begin(), text.end(), ch));
}

bool is_root_path(std::string_view path) {
    return path.size() == 3 && path[1] == ':' && path[2] == '\\';
}

bool in_subtree(std::string_view prefix, std::string_view path) {
    if (is_root_path(prefix) || path == prefix) {
        return true;
    }
    // The size test comes first so that the index prefix.size() is in range: "C:\DOSX" against
    // "C:\DOS" finds "X" there and fails.
    return path.size() > prefix.size() && path.starts_with(prefix) && path[prefix.size()] == '\\';
}

#pragma once

#include <cstdint>
#include <string_view>

/// Texts of the DOS paths that the tree file stores ("C:\", "C:\WINDOWS\SYSTEM").

/// Number of backslashes in the text: the depth of a record. The root ("C:\") and the
/// top-level directories ("C:\DOS") both have depth 1.
int path_depth(std::string_view text);

/// The characters after the last backslash (the whole text when there is none).
std::string_view last_component(std::string_view path);

/// How many characters of the text equal ch.
int count_char(char ch, std::string_view text);

/// True when the text is a drive's root path: a letter, a colon and a backslash.
bool is_root_path(std::string_view path);

/// True when path lies in the subtree of prefix: prefix is a root path, or path equals prefix,
/// or path continues prefix with a backslash right after it ("C:\DOS\SUB" lies below "C:\DOS",
/// "C:\DOSX" does not).
bool in_subtree(std::string_view prefix, std::string_view path);

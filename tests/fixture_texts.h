#pragma once

// Texts that several tests expect word for word: the scan's two fatal messages, and a helper
// that splits printed output into lines.

#include <sstream>
#include <string>
#include <vector>

/// The message when the BRIM directory cannot be made, as written to the error output.
inline const std::string brim_directory_error =
    "Big error: You cannot create a BRIM Directory -     [may not have network rights!]\n";

/// The lines written when the tree file cannot be created, with the error code.
inline std::string tree_file_creation_error(int code) {
    return "Fatal error trying to create TREE MAP FILE. Error code " + std::to_string(code) +
           "\n"
           "You may be running on a disk that has no free space available.\n"
           "If so, free up some space and try again.\n"
           "\n"
           "If you are running on a network drive, you may not have\n"
           "rights to the Root Directory. Create a BRIM directory \"MD BRIM\"\n"
           "and try again.\n"
           "\n";
}

/// The text's lines, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

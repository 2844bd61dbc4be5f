#include "scan/tree_dir_figures.h"

#include "platform/dir_search.h"
#include "platform/file_replacement.h"
#include "scan/dir_totals.h"

#include <string>

TreeDirFigures tree_dir_after_replacement(std::string_view dos_dir, std::string_view tree_file_name,
                                          int64_t tree_file_bytes) {
    TreeDirFigures figures{dir_size(dos_dir), count_files(dos_dir)};
    // Listed once more for what the rename takes away: regular files only, so a directory of
    // the same name stays counted as the other listings count it.
    DirSearch search;
    DirEntry entry;
    const std::string pattern = std::string(dos_dir) + "\\*.*";
    for (bool found = search.find_first(pattern, attr_bits::hidden, entry); found;
         found = search.find_next(entry)) {
        if (entry.name == tree_file_name || is_replacement_name(entry.name, tree_file_name)) {
            figures.own_bytes -= entry.size;
            --figures.files;
        }
    }
    figures.own_bytes += tree_file_bytes;
    ++figures.files;
    return figures;
}

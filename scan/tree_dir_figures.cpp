#include "scan/tree_dir_figures.h"

#include "platform/dir_search.h"
#include "platform/drives.h"
#include "platform/file_replacement.h"
#include "scan/dir_totals.h"

#include <string>

TreeDirFigures tree_dir_after_replacement(std::string_view dos_dir, std::string_view tree_file_name,
                                          int64_t tree_file_bytes) {
    return native_tree_dir_after_replacement(native_path(dos_dir), tree_file_name, tree_file_bytes);
}

TreeDirFigures native_tree_dir_after_replacement(const std::string& native,
                                                 std::string_view tree_file_name,
                                                 int64_t tree_file_bytes) {
    // One listing for all of it: another scan of the drive may be writing, growing or renaming
    // its own tree file here meanwhile, and two listings would each see it differently.
    TreeDirFigures figures{0, 0};
    if (!native.empty()) {
        for (const DirEntry& entry : list_directory(native, false)) {
            // What the rename takes away: plain files only, so a directory of the same name
            // stays counted as the other listings count it.
            const bool plain = (entry.attr & (attr_bits::system | attr_bits::directory)) == 0;
            if (plain &&
                (entry.name == tree_file_name || is_replacement_name(entry.name, tree_file_name))) {
                continue;
            }
            figures.own_bytes = add_saturated(figures.own_bytes, entry.size);
            figures.files += is_counted_file(entry) ? 1 : 0;
        }
    }
    figures.own_bytes += tree_file_bytes;
    ++figures.files;
    return figures;
}

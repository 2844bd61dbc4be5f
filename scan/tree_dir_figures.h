#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// What the directory of the tree file holds once a scan's new tree file has replaced the old
/// one (platform/file_replacement.h), counted as dir_size and count_files count: the bytes of
/// its entries and its files, with the tree file at its new size and the files that the
/// rename takes away left out (the old tree file, and the temporary files of this and of any
/// other scan still running).
struct TreeDirFigures {
    int64_t own_bytes = 0;
    int64_t files = 0;
};

/// The figures of dos_dir ("C:\BRIM") holding the tree file tree_file_name ("BRV32.TRE") at
/// tree_file_bytes. A directory that cannot be listed holds the tree file alone.
TreeDirFigures tree_dir_after_replacement(std::string_view dos_dir, std::string_view tree_file_name,
                                          int64_t tree_file_bytes);
/// The same of the native directory native_dir.
TreeDirFigures native_tree_dir_after_replacement(const std::string& native_dir,
                                                 std::string_view tree_file_name,
                                                 int64_t tree_file_bytes);

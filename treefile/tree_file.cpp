/*
 * Builds a drive's tree file paths and transfers single records by number, seeking before each
 * transfer.
 */
#include "treefile/tree_file.h"

std::string tree_file_path(char drive_letter) {
    return std::string(1, drive_letter) + ":\\BRIM\\BRV32.TRE";
}

std::string tree_dir_path(char drive_letter) {
    return std::string(1, drive_letter) + ":\\BRIM";
}

int TreeFile::read(int64_t k, TreeRecord& record) {
    int code = file_.seek(k);
    // A failed seek returns its code and leaves record untouched.
    return code != 0 ? code : file_.read(&record);
}

int TreeFile::write(int64_t k, const TreeRecord& record) {
    int code = file_.seek(k);
    return code != 0 ? code : file_.write(&record);
}

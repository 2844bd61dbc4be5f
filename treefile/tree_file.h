#pragma once

#include "platform/record_file.h"
#include "treefile/tree_record.h"

#include <cstdint>
#include <string>

/// The tree file of a drive: "C:\BRIM\BRV32.TRE" for drive C.
std::string tree_file_path(char drive_letter);
/// The directory that holds it: "C:\BRIM".
std::string tree_dir_path(char drive_letter);

/// A file of TreeRecords; every operation returns a DOS I/O code. The record count is the file
/// length divided by 157; a trailing partial record does not count.
class TreeFile {
  public:
    TreeFile() : file_(sizeof(TreeRecord)) {}

    int create(char drive_letter) { return file_.create(tree_file_path(drive_letter)); }
    int open(char drive_letter, bool read_only = false) {
        return file_.open(tree_file_path(drive_letter), read_only);
    }
    int open_native(const std::string& native, bool read_only = false) {
        return file_.open_native(native, read_only);
    }
    /// Reads record k.
    int read(int64_t k, TreeRecord& record);
    /// Reads the record at the position and moves past it.
    int read_next(TreeRecord& record) { return file_.read(&record); }
    /// Writes record k (k may be the record count: the record is appended).
    int write(int64_t k, const TreeRecord& record);
    int append(const TreeRecord& record) { return write(count(), record); }
    int64_t count() const { return file_.size(); }
    /// When the open file was last written, in nanoseconds since 1970; −1 when not open.
    int64_t modified_ns() const { return file_.modified_ns(); }
    /// Which file is open (platform/record_file.h); all zero when none is.
    FileVersion version() const { return file_.version(); }
    int seek(int64_t k) { return file_.seek(k); }
    bool eof() const { return file_.eof(); }
    bool is_open() const { return file_.is_open(); }
    int close() { return file_.close(); }
    RecordFile& records() { return file_; }

  private:
    RecordFile file_;
};

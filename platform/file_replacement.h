#pragma once

#include "platform/process_start.h"
#include "platform/record_file.h"

#include <string>
#include <string_view>
#include <sys/types.h>

/// A new version of a file of records, written under a temporary name in the directory of the
/// file and put in its place by one rename, so that the file under its final name is always a
/// whole version: the old one until the rename, the new one after it. A reader that opened
/// the old file goes on reading the old one. Only the name is replaced, never the content of
/// the file that bore it, so a file with other names (hard links) or of another owner keeps
/// its bytes under them.
///
/// The temporary file is named by replacement_name after its writer, created with O_CREAT |
/// O_EXCL and without following links, mode 0600. While a replacement is in progress (from
/// begin to commit or abandon) its temporary file is removed when the program ends through
/// end_program (every halt and run-time error ends there) and by
/// remove_replacement_in_progress. One replacement is in progress at a time.
///
/// begin also removes, at once, the temporary files that replacements of the same file left
/// when their writers ended without removing them (killed, the machine stopped): those of this
/// user whose writer no longer runs, told by the process id and start time in the name (an id
/// that another process has since been given does not keep a file). A file whose writer still
/// runs stays, however long ago it was written. A name whose process id cannot be judged here
/// (written under another boot, machine or pid namespace, or by an earlier version of the
/// program, "<final name>.<process id>.<8 hexadecimal digits>", whose process id is not running)
/// goes once it has not been written for an hour.
class FileReplacement {
  public:
    FileReplacement() = default;
    /// Abandons a replacement still in progress.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    /// Makes the temporary file for the file of dos_path ("C:\BRIM\BRV32.TRE") and opens
    /// `file` on it for reading and writing, at record 0. I/O codes: 0; 3 when the directory
    /// is missing; 5 when the directory is a link or not a directory or may not be written, or
    /// when what bears the final name is not a regular file (a link, a directory: nothing is
    /// replaced there); 4 when there are too many open files; 101 when the disk is full.
    int begin(std::string_view dos_path, RecordFile& file);

    /// Renames the temporary file over the final name; the caller has closed the file. 0, or
    /// the I/O code of the failure (the temporary file is then removed).
    int commit();

    /// Removes the temporary file, if any; the final name keeps what it had.
    void abandon();

    /// The native path of the final file, once begin has found its directory (for messages).
    const std::string& native_path() const { return native_path_; }
    /// The temporary file's name, without its directory; empty when none is in progress.
    const std::string& temporary_name() const { return temporary_name_; }
    /// The system's reason for the last failure of begin or commit ("Permission denied").
    const std::string& failure_reason() const { return failure_reason_; }

  private:
    int fail(int error);

    std::string failure_reason_;
    int dir_fd_ = -1;
    std::string final_name_;
    std::string temporary_name_;
    std::string native_path_;
};

/// True when name is the name of the temporary file of a replacement of final_name, by this
/// version of the program or an earlier one.
bool is_replacement_name(std::string_view name, std::string_view final_name);

/// The name of the temporary file that the process pid, begun at start_ticks
/// (platform/process_start.h; 0 when not known), gives a replacement of final_name:
/// "<final name>.<pid>.<start ticks>.<space tag>.<random>", the last two of 8 hexadecimal
/// digits ("BRV32.TRE.24895.183211.5c1e09a2.acad28f7").
std::string replacement_name(std::string_view final_name, pid_t pid, uint64_t start_ticks,
                             uint32_t random, uint32_t space_tag = process_space_tag());

/// Removes the temporary file of the replacement in progress, if any. Async-signal-safe, for
/// a handler of a signal that ends the program.
void remove_replacement_in_progress();

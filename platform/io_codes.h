#pragma once

#include <cerrno>

/// I/O result codes in the DOS numbering that the program reports and tests.
namespace io {
constexpr int ok = 0;
constexpr int file_not_found = 2;
constexpr int path_not_found = 3;
constexpr int too_many_open_files = 4;
constexpr int access_denied = 5;
constexpr int not_enough_memory = 8; ///< a listing that failed for lack of memory
constexpr int read_error = 100;      ///< read past the end, or a read error
constexpr int write_error = 101;     ///< write error, disk full
constexpr int not_open = 103;
constexpr int low_space = 150; ///< the program's own code: under 100,000 bytes free

/// The code of a failed file or directory operation's errno: a missing or non-directory part of
/// the path gives path_not_found, a full descriptor table too_many_open_files, a full disk or
/// quota write_error, anything else (EACCES, EPERM, EROFS, ELOOP for a link, EISDIR, ...)
/// access_denied. Callers that know better for one errno (a missing file in a directory that
/// exists) test it first.
inline int code_of_errno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return path_not_found;
    case EMFILE:
    case ENFILE:
        return too_many_open_files;
    case ENOSPC:
    case EDQUOT:
        return write_error;
    default:
        return access_denied;
    }
}
} // namespace io

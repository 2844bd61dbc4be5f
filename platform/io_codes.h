#pragma once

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
} // namespace io

#pragma once

// The words that the scan, the scan database and the tree file's readers share about a
// directory: how it is weighed and what its flags say. It lives in platform/, the lowest
// folder, because db/ (brim_db, a library beneath the core that the core links) may include
// only platform's header-only parts (as it does io_codes.h); a header in treefile/ or scan/
// would point db/ upward. It stays header-only, with no Qt, so that brim_db needs nothing of
// brim_core to use it.

#include <cstdint>

/// What a directory is weighed by, in a view, a chart or a comparison of two scans: the bytes
/// its files hold (st_size, the system's own measure) or the blocks they take on the disk
/// (st_blocks × 512, as du counts).
enum class Measure { apparent, disk };

/// Flags of a directory, as the walk sets them and the scan database stores them in a
/// directory row. The values are stored: they never change.
namespace directory_flags {
constexpr int64_t unreadable = 1;  ///< its listing could not be read
constexpr int64_t vanished = 2;    ///< it went away during the walk
constexpr int64_t mount_point = 4; ///< another file system is mounted on it
constexpr int64_t excluded = 8;    ///< a pattern of the scan left it unlisted
} // namespace directory_flags

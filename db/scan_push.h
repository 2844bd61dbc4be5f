#pragma once

#include "db/scan_reader.h"

#include <cstdint>
#include <string>

/// Copying a complete scan from one scan database (this machine's file) into a server's, for
/// the machines that scan offline and upload later.

/// What became of one scan.
enum class PushOutcome {
    pushed,       ///< copied: a complete scan of the server now
    pushed_before ///< the server holds it already (from an earlier push): nothing was written
};

/// The name a scan keeps on the server of where it came from: the host it describes, its id
/// in the database it came from and when it began ("web01/17/1767571200000000000"). The
/// server's scan_origin table holds one row per name, so that a scan goes there once.
std::string scan_origin_name(const ScanSummary& scan);

/// Copies scan, a complete scan of from, into to (a server's database) in one transaction: the
/// scan row (complete, with its own times and figures, host the scan's or, when it recorded
/// none, this machine's), its directory, large_file and linked_name rows (with COPY) and its
/// scan_origin row; then retires that host's scans of the drive letter beyond the newest keep,
/// as the end of a scan does. A push killed part way leaves nothing, and the next push starts
/// the scan again. new_id is the scan's id on the server. Returns nothing and sets error
/// (naming the database that failed and the reason) when it could not be copied.
std::optional<PushOutcome> push_scan(ScanDatabase& from, const ScanSummary& scan, ScanDatabase& to,
                                     int keep, int64_t& new_id, std::string& error);

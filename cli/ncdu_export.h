#pragma once

#include "db/scan_database.h"
#include "db/scan_reader.h"

#include <ostream>
#include <string>

/// Writes a complete scan as the JSON export that ncdu and gdu read (`ncdu -f`, `gdu -f`),
/// format version 1.2: [1, 2, {"progname":"brimscan","progver":...,"timestamp":<finished,
/// seconds>}, <root>], a directory as an array of its object and its entries, in the scan's
/// pre-order, streamed row by row.
///
/// The scan holds every directory's own figures but not every file, so each directory lists:
/// those of the scan's largest files that lie in it, by name, with their sizes and mtime; every
/// name in it of a file with several links (linked_name), with ino, nlink and hlnkc, so that a
/// reader counts such a file once; and one entry standing for the rest of its files, named
/// "[N files]" ("[N other files]" when some are listed, "[1 file]" for one), with the
/// remaining apparent bytes and bytes on disk (the directory's own blocks among them) and
/// "brimscan_files": N, which brimscan import reads back as N files. A directory with no
/// files left over has its remaining bytes on disk (its own blocks) as its own dsize. A
/// directory's asize is 0, as the scan counts a directory, so that ncdu's and gdu's totals
/// are the scan's: the root's apparent bytes and bytes on disk. A mount point is an entry
/// excluded as "otherfs"; a directory that could not be read, or went away, has read_error.
/// Names are their native bytes, JSON's escapes for quotes, backslashes and control
/// characters. The root's dev is the device of the scan's linked files (none when it has
/// none).
///
/// Holds in memory the open directories' paths, the scan's largest files (at most 1,000) and
/// the names of its files of several links. Returns false and sets error when the scan cannot
/// be read; what was written stays unfinished (the arrays unclosed), never a whole document.
bool write_ncdu_export(ScanDatabase& database, const ScanSummary& scan, std::ostream& out,
                       std::string& error);

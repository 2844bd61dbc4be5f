#pragma once

#include <string>

/// What this program remembers of a scan database that it checked page by page and then
/// wrote: the state of the file and of its write-ahead log (device, inode, size, modification
/// time) as it left them when it closed the database. A database found in that state again has
/// been written by nothing since, and its pages need not be looked at again before the next
/// run writes; any other state (another program wrote it, a scan was killed, the file was
/// replaced) has every page checked first.
///
/// The state is kept in a small file beside the database, its name with "-checked" added, 0600;
/// one that is not the user's own, or that others may write, counts for nothing. Losing it
/// costs one check.

/// True when the database file (the name SQLite opens, without links) and its -wal are as this
/// program left them after its last checked write.
bool left_as_checked(const std::string& file);

/// Remembers the state the file and its -wal are in now, after a run that checked the file and
/// then wrote it has closed its connection. Nothing is remembered when the state cannot be
/// read or kept; that only costs the next run a check.
void remember_checked(const std::string& file);

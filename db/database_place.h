#pragma once

#include <string>

/// The scan database's place checked before SQLite opens anything there, so that no other user
/// can steer the database to a file of their choosing, read it, or hand it one of their own.
///
/// path is walked from the root one name at a time, each opened without following a link:
/// - a symbolic link on the way is followed only when nobody but the user and root could have
///   made or changed it (the link and the directory holding it belong to the user or root, and
///   nobody else may write that directory), and never as the database's directory or the one
///   above it;
/// - every directory on the way, the database's own too, belongs to the user or root, and
///   nobody else may write it unless it is sticky (1777, as /tmp);
/// - the database file, and its -wal, -shm and -journal files where they are, are regular files
///   that belong to the user; where anyone else can reach them (the database's directory is
///   not the user's own with no group or other access) they give no group or other access.
///
/// make_missing (a scan that writes) makes missing directories 0700 and a missing file 0600
/// without following a link, and in a directory others may write (sticky) also the -wal and
/// -shm files, so that another user's file never takes up a name SQLite would open. Nothing
/// that was there already is changed, its mode neither.
///
/// Returns the path without links to hand to SQLite (which opens it with SQLITE_OPEN_NOFOLLOW:
/// a link put in since is refused); empty with error set, "<path>: <the name at fault> <why>",
/// when the place is refused or cannot be made. A reader's missing file gives
/// "<path>: No such file or directory".
std::string checked_database_path(const std::string& path, bool make_missing, std::string& error);

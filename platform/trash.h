#pragma once

#include <string>
#include <vector>

/// Moving a directory of a drive to the desktop's trash (the freedesktop.org trash: the
/// directory is renamed into the trash's files/, beside an info/<name>.trashinfo that says where
/// it came from and when). It is only ever renamed, never copied and never deleted: where no
/// rename can take it (no trash on its file system, no permission, busy), nothing changes.
///
/// The trash of a directory on the file system of the user's home trash
/// ($XDG_DATA_HOME/Trash, ~/.local/share/Trash when unset or not absolute) is that trash (the
/// data home, or the home directory, is taken as the user names it, a link included; the levels
/// below it are made 0700 as needed and none of them may be a link);
/// otherwise it is the trash at the top of its own file system: $top/.Trash/$uid when $top/.Trash
/// is a real directory with the sticky bit, else $top/.Trash-$uid (made 0700 when missing, and
/// taken only when it is the user's own real directory).
///
/// Refused, with nothing touched: a path that is not absolute or has ".." in it; anything
/// outside the drive or the drive's root itself; a path with a symbolic link anywhere below the
/// root (a link is never followed), or that is not a directory; a mount point, or anything on
/// another file system than the drive's root. Refused too, compared both by their names and by
/// device and inode (so that a place named through a link counts): X:\BRIM (on the drive or the
/// per-user one) and any directory that holds it; a directory that holds one of `kept` (the scan
/// database: the file, or its directory) or the directory of every drive's per-user tree files
/// ($XDG_CACHE_HOME/brimview/drives, ~/.cache when unset), or lies in it; one that holds the
/// trash or lies in it (the home trash, and the trash chosen for it). A place not made yet
/// protects the directories that would hold it.
///
/// The directory moved is the one checked: it is opened level by level from the root with
/// O_NOFOLLOW, its device and inode are taken from the descriptor, and it is renamed by its
/// name in the parent so opened. When its name holds something else just before the rename,
/// nothing is moved; when what was moved is not it (swapped in between), that is put back
/// under its name and the move is refused. Every message names the path and the reason.
struct TrashOutcome {
    bool moved = false;
    /// Why it was refused or failed, naming the path (empty once moved).
    std::string message;
    /// Where the directory went, and its info file.
    std::string trashed_path;
    std::string info_path;
};

TrashOutcome move_to_trash(char drive_letter, const std::string& native_path,
                           const std::vector<std::string>& kept = {});

/// The home trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
std::string home_trash_path();

#pragma once

#include "platform/path_names.h"

#include <optional>
#include <string>
#include <vector>

/// A native path on a drive, as the names below the drive's root: what the commands that act
/// on one directory (a rescan, a move to the trash) take, never resolving a link on the way.
struct DrivePlace {
    /// The drive's root as the drive map names it.
    std::string root;
    /// The names from the root down; none for the root itself.
    std::vector<std::string> names;
};

/// The place of an absolute native path on the drive. "." and empty components are dropped;
/// ".." is refused (it would go through whatever a name stands for). The path lies on the drive
/// when it begins with the root's names, or with the names of the root's real path (the path
/// of the working directory of a shell begins there when the root is named through a link).
/// Nothing, and error set to a message naming the path, when it is not absolute, has "..",
/// or lies off the drive or the letter is not mapped.
std::optional<DrivePlace> place_on_drive(char letter, const std::string& native,
                                         std::string& error);

/// "/" followed by the first count names joined by "/"; "/" for none.
std::string path_of_names(const std::vector<std::string>& names, size_t count);

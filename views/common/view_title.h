#pragma once

#include "treefile/directory_source.h"

#include <cstdint>
#include <string>
#include <string_view>

class DriveSource;

/// The title of a view of a drive: own_title, the view's own name in UTF-8 ("Tree Map (C)",
/// "Drive C Largest 16 Directories on disk"), then " - " and the directory it shows, then, when
/// the time is known (taken_ns not negative, nanoseconds since 1970), " - " and that time in
/// local time to the minute: "Tree Map (C) - /home/ann - 2027-01-04 21:40". An empty directory
/// leaves its part out. The directory shows as names are shown (visible_text, U+FFFD for what
/// is not UTF-8).
std::string view_title(std::string_view own_title, const std::string& directory, int64_t taken_ns);

/// The same for a view of a drive source: the directory is `place` when given (a view zoomed
/// into one directory names it), otherwise the root the directories come from (a recorded
/// scan's root, or the drive's root for a tree file); the time is the source's taken_ns(),
/// the end of the scan or when the tree file was written. A view calls it whenever its source
/// changes, so that its title names what it shows. A view of another host's drive names the
/// host before the directory: "Tree Map (F) - web01:/srv - 2027-01-04 21:40".
std::string view_title(std::string_view own_title, const DriveSource& source,
                       const std::string& place = {});

/// What a view's title adds after its name for the measure (measure_title_suffix in
/// charts/measure_text.h: " on disk", or why the tree file shows apparent sizes), as the
/// catalogue gives it, in UTF-8.
std::string shown_measure_suffix(Measure chosen, bool has_disk_usage);

/// The native root that a source's directories come from: the recorded scan's root, else the
/// drive's root in the drive map; empty when the drive is not mapped.
std::string source_root(const DriveSource& source);

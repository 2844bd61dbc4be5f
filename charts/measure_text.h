#pragma once

#include "treefile/directory_source.h"

#include <string>

/// What a view adds to its title for the sizes it shows: nothing for apparent sizes, " on disk"
/// for disk usage, and when disk usage was chosen but the view reads a source that holds none
/// (a tree file), a note that the sizes are apparent.
std::string measure_title_suffix(Measure chosen, bool has_disk_usage);

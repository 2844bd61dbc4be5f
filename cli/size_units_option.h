#pragma once

#include "treefile/size_text.h"

#include <string>
#include <vector>

/// Takes --human (SizeUnits::binary: "1.5 KB", 1,024-based) and --si (SizeUnits::si: "1.5 kB",
/// 1,000-based) out of args, every occurrence; the last one given wins, as du takes -h and
/// --si. Neither: SizeUnits::bytes, every byte with commas.
SizeUnits take_size_units(std::vector<std::string>& args);

/// The lines that a command's usage text gives the two options, ending in a newline: a string
/// literal, so that it joins the literal of the usage text.
#define BRIMSCAN_SIZE_UNITS_USAGE                                                                  \
    "--human writes sizes in 1,024-based units with one decimal (\"1.5 KB\", \"23.4 MB\",\n"       \
    "\"1.2 GB\"; below 1 KB in bytes, \"512 B\"), --si in 1,000-based ones (\"1.5 kB\",\n"         \
    "\"24.5 MB\"); the last of the two given wins. Without them every byte is written, with\n"     \
    "commas.\n"

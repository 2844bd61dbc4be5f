#pragma once

#include "treefile/directory_source.h"

#include <cstddef>
#include <string>
#include <string_view>

/// The characters of a name: bytes in code page 437, code points in UTF-8.
size_t name_length(std::string_view name, NameEncoding encoding);

/// The name as a chart shows it in at most `capacity` characters: whole when it fits, otherwise
/// its first capacity − 3 whole characters followed by "..." so that the reader sees it was cut.
/// With `marks_cut` false a longer name is simply cut to its first capacity characters.
std::string cut_name(std::string_view name, size_t capacity, NameEncoding encoding,
                     bool marks_cut = true);

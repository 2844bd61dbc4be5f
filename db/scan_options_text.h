#pragma once

// The patterns of what a scan left out, as its row's options JSON holds them ("exclude"). Here
// in db/, beneath the scan, so that the comparison of two scans reads them as the scan and the
// rescan do.

#include <string>
#include <string_view>
#include <vector>

/// The text as a JSON string, quotes included: bytes outside ASCII's printable range and '"' and
/// '\' escaped, so that any text survives.
std::string json_string(std::string_view text);

/// The patterns as a JSON array of strings (["*.o","node_modules"]): bytes outside ASCII's
/// printable range and '"' and '\' escaped, so that any pattern survives.
std::string exclusion_json(const std::vector<std::string>& patterns);

/// The patterns of the "exclude" key of a scan's options JSON as exclusion_json writes it;
/// none when the key is not there or not an array of strings.
std::vector<std::string> exclusion_of_options(std::string_view options_json);

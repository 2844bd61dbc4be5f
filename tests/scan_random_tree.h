#pragma once

#include <cstdint>
#include <string>

// Builds a random directory tree under root from a seed: varying depth and fan-out, empty
// directories, names that are prefixes of their siblings' names, names that only differ in
// case or collide in code page 437, hidden and read-only directories, files of random sizes
// (now and then beyond 2 GB, sparse), FIFOs, links to directories, a chain deep enough for
// paths beyond 66 characters, and sometimes a BRIM directory that already holds things.
// Returns the number of directories made.
int build_random_tree(const std::string& root, uint32_t seed);

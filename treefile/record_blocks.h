#pragma once

#include "treefile/tree_file.h"

#include <algorithm>
#include <cstdint>
#include <vector>

/// Reads count records from record first on into block; a failure ends the program with the
/// run time's error report.
void read_block(TreeFile& file, int64_t first, size_t count, std::vector<TreeRecord>& block);
/// Writes the block back from record first on; a failure ends the program the same way.
void write_block(TreeFile& file, int64_t first, const std::vector<TreeRecord>& block);

/// Records per block of the passes over the tree file: large enough that the passes cost a
/// few system calls, small enough that memory does not grow with the tree.
constexpr size_t records_per_block = 512;

/// Hands records n − 1 down to first of the open file to change(k, record), last first, and
/// writes every block back in place.
template <typename Change>
void rewrite_backwards(TreeFile& file, int64_t first, int64_t n, Change&& change) {
    std::vector<TreeRecord> block;
    for (int64_t end = n; end > first;) {
        const int64_t begin = std::max<int64_t>(first, end - int64_t{records_per_block});
        read_block(file, begin, static_cast<size_t>(end - begin), block);
        for (int64_t k = end - 1; k >= begin; --k) {
            change(k, block[static_cast<size_t>(k - begin)]);
        }
        write_block(file, begin, block);
        end = begin;
    }
}

#pragma once

#include "platform/io_codes.h"
#include "treefile/tree_file.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

/// The one place that reads records of a tree file in blocks: the block size, what a short read
/// means and which I/O code a failure gives are decided here for every pass and every view.

/// Records per block: large enough that a pass over the file costs a few system calls, small
/// enough that memory does not grow with the tree.
constexpr size_t records_per_block = 512;

/// Reads up to count records from record first on into block, which ends up holding exactly the
/// whole records that came. Returns io::ok when all of them came; io::read_error when fewer did
/// (the file is shorter than asked, or first lies beyond its end); io::not_open when the file is
/// not open; the platform's code when the read itself fails.
int read_records(TreeFile& file, int64_t first, size_t count, std::vector<TreeRecord>& block);

/// Hands records first to end − 1 to visit(k, record) in order, reading a block at a time.
/// visit returns nothing, or false to stop early. Returns io::ok when every record was handed
/// over or visit stopped; otherwise the code of the failed read, after every whole record
/// before the failure has been handed over.
template <typename Visit>
int for_each_record(TreeFile& file, int64_t first, int64_t end, Visit&& visit) {
    std::vector<TreeRecord> block;
    for (int64_t begin = first; begin < end;) {
        const auto count = static_cast<size_t>(std::min<int64_t>(end - begin, records_per_block));
        const int code = read_records(file, begin, count, block);
        for (const TreeRecord& record : block) {
            if constexpr (std::is_void_v<
                              std::invoke_result_t<Visit&, int64_t, const TreeRecord&>>) {
                visit(begin, record);
            } else if (!visit(begin, record)) {
                return io::ok;
            }
            ++begin;
        }
        if (code != io::ok) {
            return code;
        }
    }
    return io::ok;
}

/// Hands records end − 1 down to first to visit(k, record), last first, reading a block at a
/// time. visit returns nothing, or false to stop early. Returns io::ok when every record was
/// handed over or visit stopped; otherwise the code of the failed read, and no record of the
/// block that failed, nor any before it, is handed over.
template <typename Visit>
int for_each_record_backwards(TreeFile& file, int64_t first, int64_t end, Visit&& visit) {
    std::vector<TreeRecord> block;
    for (int64_t stop = end; stop > first;) {
        const int64_t begin = std::max<int64_t>(first, stop - int64_t{records_per_block});
        if (const int code = read_records(file, begin, static_cast<size_t>(stop - begin), block);
            code != io::ok) {
            return code;
        }
        for (int64_t k = stop - 1; k >= begin; --k) {
            const TreeRecord& record = block[static_cast<size_t>(k - begin)];
            if constexpr (std::is_void_v<
                              std::invoke_result_t<Visit&, int64_t, const TreeRecord&>>) {
                visit(k, record);
            } else if (!visit(k, record)) {
                return io::ok;
            }
        }
        stop = begin;
    }
    return io::ok;
}

/// Reads count records from record first on into block; any failure, a short read included,
/// ends the program with the run time's error report.
void read_block(TreeFile& file, int64_t first, size_t count, std::vector<TreeRecord>& block);
/// Writes the block back from record first on; a failure ends the program the same way.
void write_block(TreeFile& file, int64_t first, const std::vector<TreeRecord>& block);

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

/*
 * Moves runs of records between a tree file and a vector with one seek and one transfer.
 * read_records returns the failure code, while read_block and write_block pass it to
 * run_time_error.
 */
#include "treefile/record_blocks.h"

#include "platform/io_codes.h"
#include "platform/run_time.h"

int read_records(TreeFile& file, int64_t first, size_t count, std::vector<TreeRecord>& block) {
    block.resize(count);
    size_t got = 0;
    int code = file.seek(first);
    if (code == io::ok) {
        code = file.records().read_many(block.data(), count, got);
        if (code == io::ok && got != count) {
            code = io::read_error;
        }
    }
    // Done on failure too, so for_each_record can hand over what came; a failed seek leaves the
    // block empty.
    block.resize(got);
    return code;
}

void read_block(TreeFile& file, int64_t first, size_t count, std::vector<TreeRecord>& block) {
    if (const int code = read_records(file, first, count, block); code != io::ok) {
        run_time_error(code);
    }
}

void write_block(TreeFile& file, int64_t first, const std::vector<TreeRecord>& block) {
    int code = file.seek(first);
    if (code == io::ok) {
        code = file.records().write_many(block.data(), block.size());
    }
    if (code != io::ok) {
        run_time_error(code);
    }
}

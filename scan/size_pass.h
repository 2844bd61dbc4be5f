#pragma once

#include "scan/scan_result.h"
#include "treefile/tree_file.h"

#include <cstdint>
#include <functional>
#include <string>

/// The largest cumulative size that the 15-character field shows ("999,999,999,999"); larger
/// totals show as this.
constexpr int64_t max_cum_size_shown = 999'999'999'999;

/// The cumulative-size text of a directory: total with commas, padded to 12 characters, or 12
/// spaces when total equals own (nothing below the directory holds a byte).
std::string cum_size_text_of(int64_t total, int64_t own);

/// What subtree_total found for a record.
struct SubtreeTotal {
    std::string text;  ///< the cumulative-size text (cum_size_text_of)
    int64_t total = 0; ///< bytes of the subtree, summed in 64 bits
    int64_t count = 0; ///< directory records in the subtree, the record itself included
};

/// Sums the own sizes of record k and of the records after it that in_subtree accepts for its
/// path, up to the first one it rejects; the own sizes are those of `scan` (the fields when it
/// noted nothing). The file must be open; its position afterwards is unspecified. A failed seek
/// or read ends the program with the run time's error report.
SubtreeTotal subtree_total(TreeFile& file, int64_t k, const ScanResult& scan = ScanResult{});
/// The same through the shared tree file handle.
SubtreeTotal subtree_total(int64_t k);

/// The size pass over the n records of the open file that is to become the tree file of the
/// drive, which the walk and format_tree have completed (own sizes and file counts come from
/// the walk's listings, the sizes above 32 bits from `scan`, which the pass keeps up to date).
/// In one pass from the end it stores every record's cumulative-size text and subtree count;
/// then, when the tree file is on the drive, it lists the directory that holds it once more
/// (the root when there is no such record) for its final own size and file count, as it will
/// be once this file has replaced the old tree file (scan/tree_dir_figures.h), and brings that
/// record's cumulative size and the root's totals up to date; and it closes the file. Counts
/// above 32,767 are stored as 32,767. Any failure of the file ends the program with the run
/// time's error report.
void calc_sizes(TreeFile& file, char drive_letter, int64_t n, ScanResult& scan);

/// The directory of the tree file as the walk recorded it, when it lies deeper inside the
/// drive than directly below its root (the user's own cache, platform/brim_dir.h).
struct WalkedTreeDir {
    std::string dos_path;    ///< its record's path; empty when the walk recorded none
    std::string native_path; ///< the directory the walk listed
};

/// format_tree and calc_sizes in one pass from the end, which reads and writes every record
/// once instead of twice; sized is called between that pass and the last listing. With a
/// walked tree directory (its dos_path set), that directory is the one listed again: its
/// record gets its own size and file count as they will be once this file has replaced the
/// old tree file, and the cumulative sizes of the record and of every record above it, the
/// root's included, grow by what its own size grew.
void format_and_calc_sizes(TreeFile& file, char drive_letter, int64_t n, ScanResult& scan,
                           const std::function<void()>& sized,
                           const WalkedTreeDir& walked_tree_dir = {});

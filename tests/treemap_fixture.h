#pragma once

#include "temp_dir.h"
#include "treefile/tree_record.h"

#include <cstdint>
#include <string>
#include <vector>

/// Tree files for the tree map tests, written as drive C's tree file under a temporary root.

struct FixtureRow {
    std::string tree_line;
    std::string path;
    int32_t own_size;
    std::string cum_size_text;
    unsigned char attr;
    int16_t file_count;
    int16_t subtree_count;
};

TreeRecord make_record(const FixtureRow& row);

/// A cumulative-size field that is not a number: every reader shows it blank.
inline const std::string damaged_cum_size_text = "      12x";

/// The small drive C: with DOS, WINDOWS (holding SYSTEM and TEMP) and BRIM, with sizes.
std::vector<FixtureRow> example_drive();

/// n records: the root, then n − 1 top-level directories D000001, D000002, ... with distinct
/// sizes, so that every printed row can be told apart.
std::vector<TreeRecord> flat_drive(int n);

/// Maps drive C to root, makes it the current drive and writes the records as its tree file
/// (root/BRIM/BRV32.TRE). Returns the native path of the file.
std::string install_tree_file(const TempDir& root, const std::vector<TreeRecord>& records);
std::string install_tree_file(const TempDir& root, const std::vector<FixtureRow>& rows);

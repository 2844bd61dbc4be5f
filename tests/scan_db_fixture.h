#pragma once

// A scan database in a fresh temporary directory, and a small drive of directories to write
// into it.

#include "db/scan_database.h"
#include "db/scan_writer.h"
#include "temp_dir.h"

#include <memory>
#include <string>
#include <vector>

/// One directory of a fixture drive, its name owned.
struct FixtureDirectory {
    int depth;
    std::string name;
    int64_t own_apparent;
    int64_t own_disk;
    int64_t files;
    int64_t newest_mtime;
    int64_t flags = 0;
    uint8_t attr = 0;
};

/// root; A, with B and C below it; D: sizes past 32 bits, one name that is not UTF-8.
const std::vector<FixtureDirectory>& fixture_drive();

/// The whole contents of a file ("" when it cannot be read).
std::string file_bytes(const std::string& path);

/// Writes a complete scan of directories through writer; returns its id (0 on failure, with
/// the writer's error added to the test's failures).
int64_t write_scan(ScanWriter& writer, char drive, const std::vector<FixtureDirectory>& directories,
                   int64_t started_ns = 1'700'000'000'000'000'000);

/// Opens path for writing and writes one complete scan of directories; returns its id.
int64_t write_scan(const std::string& path, char drive,
                   const std::vector<FixtureDirectory>& directories, int keep = 20,
                   int64_t batch_rows = 10000);

#pragma once

#include <array>
#include <cstdint>

/// The drives that the disk gauges show.
///
/// One gauge table serves the whole program: every construction of a disk gauge window refills
/// it, and every open disk gauge window draws from it. The free percentages are those of the
/// last fill; the megabyte figures are asked of the drives again at every paint.

/// One gauge: a drive from C to Z that reported a total size above 0 when the table was filled.
struct GaugeEntry {
    char drive_letter = 0;      ///< 'C' to 'Z'
    double free_percentage = 0; ///< 100 × free bytes ÷ total bytes at fill time
};

/// Gauges in alphabetical order of their drive letters; entries past gauge_count are unused.
struct GaugeTable {
    int16_t gauge_count = 0; ///< 0 to 24
    std::array<GaugeEntry, 24> entries{};
};

/// The program's one gauge table (empty until the first fill).
GaugeTable& gauge_table();

/// Refills the gauge table: examines the drive numbers 3 to 26 (C to Z) in ascending order and
/// keeps every drive whose total bytes are above 0. Drives A and B are never examined; a drive
/// that yields −1 (unmapped, unreadable) or 0 is left out. Asks the platform's disk_size and
/// disk_free, whose query tests may replace.
void fill_gauge_table();

/// The drive number of a drive letter: 'A' is 1, 'C' is 3, 'Z' is 26.
constexpr int drive_number(char drive_letter) {
    return drive_letter - 64;
}

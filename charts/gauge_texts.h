#pragma once

#include "treefile/size_text.h"

#include <cstdint>
#include <string>

/// The figures a gauge writes beside its dial, shared by the window, the printout and brimscan.

/// A free percentage with one decimal, at least 3 characters, and no "%": "45.3", "5.0",
/// "100.0".
std::string free_percentage_figure(double free_percentage);

/// The percentage text drawn above a dial: the figure followed by "%" ("45.3%").
std::string free_percentage_text(double free_percentage);

/// Whole decimal megabytes (1,000,000 bytes) of a byte count, truncated, without separators or
/// leading blanks. A drive that cannot be read (−1 bytes) counts as 0.
int64_t whole_megabytes(int64_t bytes);

/// The free text below a dial's top: "(" + free megabytes + "M free)", e.g. "(1234M free)"; in
/// units other than bytes the size_text of the free bytes instead, e.g. "(1.2 GB free)" (a drive
/// that cannot be read counts as 0 bytes).
std::string free_space_text(int64_t free_bytes, SizeUnits units = SizeUnits::bytes);

/// The size text under a dial: total megabytes followed by "M", e.g. "20000M"; in units other
/// than bytes the size_text of the total bytes, e.g. "18.6 GB".
std::string drive_size_text(int64_t total_bytes, SizeUnits units = SizeUnits::bytes);

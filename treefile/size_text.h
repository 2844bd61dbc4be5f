#pragma once

#include <cstdint>
#include <string>

/// How byte counts are written for the user. The views follow Options > "Sizes in KB, MB, GB";
/// brimscan takes --human and --si.
enum class SizeUnits : uint8_t {
    bytes,  ///< every byte, digits grouped in threes with commas: "1,234,567" (the default)
    binary, ///< 1,024-based units with one decimal: "1.5 KB", "23.4 MB", "1.2 GB", "3.0 TB"
    si,     ///< 1,000-based units with one decimal: "1.5 kB", "23.4 MB", "1.2 GB"
};

/// The text of a byte count in the units, with no padding.
///
/// - bytes: the decimal digits with commas, exactly as insert_commas groups them ("0",
///   "1,023", "18,446,744,073,709,551,615").
/// - binary and si: below one kilobyte (1,024 or 1,000 bytes) the whole count and " B", with no
///   decimal and no separator ("0 B", "1 B", "1023 B", "999 B"). From one kilobyte up, the
///   count in the largest unit (KB/kB, MB, GB, TB, PB, EB) that leaves at least 1, rounded to
///   one decimal with halves rounded up, and the decimal always written ("1.0 KB", "1.5 KB").
///   A count that rounds to 1,024.0 (1,000.0) of a unit is written in the next unit instead:
///   1,048,575 bytes is "1.0 MB", never "1024.0 KB". So the figure before the unit has at most
///   four digits before its decimal point ("1023.9 KB", "999.9 kB"); EB is the largest unit
///   ("8.0 EB" for 2^63 bytes, "16.0 EB" for 2^64 − 1 in binary, "18.4 EB" in si).
std::string size_text(uint64_t bytes, SizeUnits units);

/// The same for a signed count: a negative one in bytes is its signed numeral with commas as
/// insert_commas gives it ("-1,234"); in binary and si a '-' before the positive count's text
/// ("-1.5 KB"). No sign for a count of 0 or more.
std::string size_text(int64_t bytes, SizeUnits units);

/// A change of a byte count: its sign, then the text of its magnitude ("+1,234,567", "-89,000",
/// "+1.5 MB", "-512 B"); "0" for none in every unit.
std::string signed_size_text(int64_t change, SizeUnits units);

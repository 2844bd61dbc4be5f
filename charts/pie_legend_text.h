#pragma once

#include <cstdint>
#include <string>

/// The texts of one legend row and of the total line, as the pie draws them.
/// `scale_factor` 1 is the screen layout, other values the printed one. The
/// padding is in spaces, which are half a digit wide in the system font, so a
/// column of right-aligned proportional figures comes out even.

/// Two decimals, at least 3 wide, then " %"; below 10 the text is moved right
/// by two spaces on the screen and by one on paper: 5.5 → "  5.50 %".
std::string pie_percentage_text(double percentage, int scale_factor);

/// The byte count with commas, right-aligned to 14 places, one place fewer
/// below 1,000,000 and two fewer below 1,000; then on the screen as many
/// spaces again as were added, on paper half as many plus one.
std::string pie_byte_count_text(int64_t bytes, int scale_factor);

/// The total with commas, right-aligned to 14 places, then as many spaces
/// again as were added (in both layouts).
std::string pie_total_text(int64_t total_bytes);

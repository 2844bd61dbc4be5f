#pragma once

#include "charts/size_table.h"
#include "treefile/directory_source.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

/// The 16 slices of a pie chart. Row k of the legend shows percentages[k],
/// names[k] and byte_counts[k]; percentages and names are ordered together,
/// descending by percentage, while the byte counts are ordered descending by
/// themselves. A row that received no directory holds 0, " " and 0.
/// Names are text of at most 30 characters in `encoding`: "(ROOT)", a path
/// without its drive prefix, or "ALL OTHER (n)" in the gathering slot.
struct PieSelection {
    static constexpr int slot_count = 16;
    std::array<double, slot_count> percentages{};
    std::array<std::string, slot_count> names;
    std::array<int64_t, slot_count> byte_counts{};
    /// The record (source index) each row names, travelling with its name; −1 for a row that
    /// names no one directory (ALL OTHER, an empty row).
    std::array<int32_t, slot_count> records{};
    NameEncoding encoding = NameEncoding::cp437;

    PieSelection() {
        names.fill(" ");
        records.fill(-1);
    }
};

/// Longest name a slot keeps, in characters.
inline constexpr size_t pie_name_capacity = 30;

/// How the names of a selection are written and cut to the capacity.
struct PieNaming {
    NameEncoding encoding = NameEncoding::cp437;
    /// A longer name ends in "..." within the capacity (the windows and their printouts);
    /// without it the name is simply cut (brimscan's listing).
    bool marks_cuts = false;
};

/// Share of one sorted entry in percent: size / total * 100 in floating point, held within 0
/// to 100, or an equal share of 100 / count when total is 0.
double slice_percentage(int64_t size, int64_t total, int64_t count);

/// Fills the 16 slots from a size table already sorted by `sort_size_table`.
/// `total` is the sum of all sizes, held at INT64_MAX when it would pass it (add_saturated);
/// once it is held there the shares are taken of the table's exact sum, so every percentage is
/// within 0 to 100 and the shares of the table add up to 100. The gathering slot's bytes are
/// held at INT64_MAX too. Up to 16 directories fill one slot each;
/// beyond that slots 1 to 15 hold the largest and slot 16, named
/// "ALL OTHER (" count - 15 ")" (through core_text), gathers the rest. A further directory that
/// ties with the smallest kept slot takes that slot (the lowest-numbered one holding the smallest
/// share) and the displaced share moves to slot 16. `name_of(record)` gives the display name of a
/// record; it is called only for the directories that end up in a slot, once each; its names are in
/// naming's encoding.
PieSelection select_slices(const SizeTable& sorted, int64_t total,
                           const std::function<std::string(int32_t record)>& name_of,
                           PieNaming naming = {});

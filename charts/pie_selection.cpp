#include "charts/pie_selection.h"

#include "charts/name_cut.h"
#include "platform/core_text.h"
#include "platform/cp437.h"
#include "platform/saturating_sum.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// Share of size in whole, in percent, within 0 to 100 (a damaged file's negative size has
// none); an equal share of 100 / count when whole is 0.
double share_of(int64_t size, long double whole, int64_t count) {
    if (whole == 0) {
        return 100.0 / static_cast<double>(count);
    }
    const auto share = static_cast<double>(static_cast<long double>(size) / whole * 100);
    return std::clamp(share, 0.0, 100.0);
}

// What the shares are taken of: total, or the table's exact sum once total is held at the
// largest size (two sparse files of 2^63 − 1 bytes each are 50 % each).
long double whole_of(const SizeTable& sorted, int64_t total) {
    if (total != INT64_MAX) {
        return static_cast<long double>(total);
    }
    long double whole = 0;
    for (const SizeEntry& e : sorted) {
        whole += static_cast<long double>(e.size);
    }
    return whole;
}

} // namespace

double slice_percentage(int64_t size, int64_t total, int64_t count) {
    return share_of(size, static_cast<long double>(total), count);
}

namespace {

// A slot while the selection runs: the directory it names is remembered by
// record number and its name read only once the slot is final, so a run of
// ties that keeps replacing one slot costs no reads.
struct Slot {
    double percentage = 0.0;
    int64_t bytes = 0;
    int32_t record = -1; // -1: no directory (name " " or the gathering name)
    std::string fixed_name = " ";
};

void take_entry(Slot& slot, const SizeEntry& entry, double percentage) {
    slot.percentage = percentage;
    slot.bytes = entry.size;
    slot.record = entry.record;
}

} // namespace

PieSelection select_slices(const SizeTable& sorted, int64_t total,
                           const std::function<std::string(int32_t record)>& name_of,
                           PieNaming naming) {
    constexpr int n_slots = PieSelection::slot_count;
    std::array<Slot, n_slots> slot; // slot[s - 1] is slot s
    const auto count = static_cast<int64_t>(sorted.size());
    const long double whole = whole_of(sorted, total);
    int used = 0;

    if (count <= n_slots) {
        for (int64_t k = 1; k <= count; ++k) {
            const SizeEntry& e = sorted[static_cast<size_t>(k - 1)];
            take_entry(slot[static_cast<size_t>(k - 1)], e, share_of(e.size, whole, count));
        }
        used = static_cast<int>(count);
    } else {
        Slot& other = slot[n_slots - 1];
        const std::string other_name =
            filled_in(core_text("PieSelection", "ALL OTHER (%1)"), {std::to_string(count - 15)});
        other.fixed_name =
            naming.encoding == NameEncoding::cp437 ? cp437_from_utf8(other_name) : other_name;
        used = n_slots;
        for (int64_t k = 1; k <= count; ++k) {
            const SizeEntry& e = sorted[static_cast<size_t>(k - 1)];
            const double pct = share_of(e.size, whole, count);
            if (k <= 15) {
                take_entry(slot[static_cast<size_t>(k - 1)], e, pct);
                continue;
            }
            // Lowest-numbered slot holding the smallest share. Starting at
            // slot 1 keeps the choice defined when no share lies below 100,
            // which only damaged files with negative sizes can produce.
            double best = 100.0;
            size_t m = 0;
            for (size_t s = 0; s < 15; ++s) {
                if (slot[s].percentage < best) {
                    best = slot[s].percentage;
                    m = s;
                }
            }
            if (pct < slot[m].percentage) {
                other.percentage += pct;
                other.bytes = add_saturated(other.bytes, e.size);
            } else {
                other.percentage += slot[m].percentage;
                other.bytes = add_saturated(other.bytes, slot[m].bytes);
                take_entry(slot[m], e, pct);
            }
        }
    }

    // Percentages and names travel together; equal shares keep their order.
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        for (int s = 0; s + 1 < used; ++s) {
            if (slot[static_cast<size_t>(s)].percentage <
                slot[static_cast<size_t>(s + 1)].percentage) {
                std::swap(slot[static_cast<size_t>(s)].percentage,
                          slot[static_cast<size_t>(s + 1)].percentage);
                std::swap(slot[static_cast<size_t>(s)].record,
                          slot[static_cast<size_t>(s + 1)].record);
                std::swap(slot[static_cast<size_t>(s)].fixed_name,
                          slot[static_cast<size_t>(s + 1)].fixed_name);
                exchanged = true;
            }
        }
    }

    PieSelection result;
    result.encoding = naming.encoding;
    for (size_t s = 0; s < n_slots; ++s) {
        // Shares gathered in the last slot stay within 100 whatever their rounding.
        result.percentages[s] = std::min(slot[s].percentage, 100.0);
        result.byte_counts[s] = slot[s].bytes;
        result.records[s] = slot[s].record;
        const std::string name = slot[s].record >= 0 ? name_of(slot[s].record) : slot[s].fixed_name;
        result.names[s] = cut_name(name, pie_name_capacity, naming.encoding, naming.marks_cuts);
    }

    // The byte counts are ordered by themselves, over all 16 rows.
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        for (size_t s = 0; s + 1 < n_slots; ++s) {
            if (result.byte_counts[s + 1] > result.byte_counts[s]) {
                std::swap(result.byte_counts[s], result.byte_counts[s + 1]);
                exchanged = true;
            }
        }
    }
    return result;
}

#include "charts/pie_selection.h"

#include "charts/name_cut.h"

#include <utility>

double slice_percentage(int64_t size, int64_t total, int64_t count) {
    if (total != 0) {
        return static_cast<double>(size) / static_cast<double>(total) * 100.0;
    }
    return 100.0 / static_cast<double>(count);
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
    int used = 0;

    if (count <= n_slots) {
        for (int64_t k = 1; k <= count; ++k) {
            const SizeEntry& e = sorted[static_cast<size_t>(k - 1)];
            take_entry(slot[static_cast<size_t>(k - 1)], e, slice_percentage(e.size, total, count));
        }
        used = static_cast<int>(count);
    } else {
        Slot& other = slot[n_slots - 1];
        other.fixed_name = "ALL OTHER (" + std::to_string(count - 15) + ")";
        used = n_slots;
        for (int64_t k = 1; k <= count; ++k) {
            const SizeEntry& e = sorted[static_cast<size_t>(k - 1)];
            const double pct = slice_percentage(e.size, total, count);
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
                other.bytes += e.size;
            } else {
                other.percentage += slot[m].percentage;
                other.bytes += slot[m].bytes;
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
        result.percentages[s] = slot[s].percentage;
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

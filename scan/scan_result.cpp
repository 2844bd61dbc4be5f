/*
 * Keeps an own size in two places: saturated in the record's field and, above max_field_size, in
 * full in a map that own_size consults when the field reads exactly that maximum.
 */
#include "scan/scan_result.h"

int64_t ScanResult::own_size(int64_t k, const TreeRecord& record) const {
    const int64_t field = record.own_size.get();
    if (field == max_field_size) {
        if (auto it = oversized_.find(k); it != oversized_.end()) {
            return it->second;
        }
    }
    return field;
}

void ScanResult::set_own_size(int64_t k, TreeRecord& record, int64_t bytes) {
    record.own_size.set(saturate_size(bytes));
    if (bytes > max_field_size) {
        oversized_[k] = bytes;
    } else {
        // A larger size noted earlier must go, because a size of exactly max_field_size also sends
        // own_size to the map.
        oversized_.erase(k);
    }
}

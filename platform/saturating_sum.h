#pragma once

#include <cstdint>

/// a + b, held at the largest or smallest 64-bit value instead of overflowing: sizes of sparse
/// files reach 2^63 − 1 bytes each, so even two of them overflow a plain sum. Every sum of
/// sizes (the scan's totals, the charts' weights and totals) adds through this.
inline int64_t add_saturated(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? INT64_MAX : INT64_MIN;
    }
    return sum;
}

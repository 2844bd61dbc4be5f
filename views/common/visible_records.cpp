#include "views/common/visible_records.h"

#include "views/common/row_metrics.h"

#include <algorithm>

namespace {

int64_t floor_div(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

RecordSpan records_meeting(int64_t top, int64_t bottom, int64_t count, int extent) {
    RecordSpan span;
    if (count <= 0 || bottom <= top) {
        return span;
    }
    const int64_t h = screen_row_height;
    const int64_t e = std::max(extent, 1);
    // Record k covers [h(k+1), h(k+1) + e): it meets the band when h(k+1) < bottom and
    // h(k+1) + e > top.
    const int64_t first = floor_div(top - e, h);
    const int64_t last = floor_div(bottom - 1, h) - 1;
    span.first = std::max<int64_t>(first, 0);
    span.last = std::min(last, count - 1);
    return span;
}

#include "charts/size_table.h"

#include <cstddef>
#include <utility>

void sort_size_table(SizeTable& table, int64_t first, int64_t last) {
    // The two parts left by one partition are disjoint, so sorting them in
    // either order leaves the same table. Recursing into the smaller part and
    // looping on the larger keeps the stack shallow on adversarial inputs.
    int64_t left = first;
    int64_t right = last;
    while (left < right) {
        int64_t i = left;
        int64_t j = right;
        const int64_t pivot = table[static_cast<size_t>((left + right) / 2)].size;
        do {
            while (table[static_cast<size_t>(i)].size > pivot) {
                ++i;
            }
            while (table[static_cast<size_t>(j)].size < pivot) {
                --j;
            }
            if (i <= j) {
                std::swap(table[static_cast<size_t>(i)], table[static_cast<size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);

        if (j - left < right - i) {
            if (left < j) {
                sort_size_table(table, left, j);
            }
            left = i;
        } else {
            if (i < right) {
                sort_size_table(table, i, right);
            }
            right = j;
        }
    }
}

#include "treefile/size_text.h"

#include "treefile/formatting.h"

namespace {

uint64_t magnitude_of(int64_t value) {
    // As unsigned, so that the smallest value has one too.
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

std::string unit_text(uint64_t bytes, uint64_t base, const char* const (&names)[6]) {
    if (bytes < base) {
        return std::to_string(bytes) + " B";
    }
    uint64_t unit = 1;
    for (int k = 0; k < 6; ++k) {
        unit *= base;
        // Tenths of the unit, rounded half up; r × 10 stays below 2^64 for every unit up to
        // 1,024^6, and the quotient is small once the unit is the right one.
        const uint64_t q = bytes / unit;
        const uint64_t r = bytes % unit;
        const uint64_t tenths = q * 10 + (r * 10 + unit / 2) / unit;
        if (tenths < base * 10 || k == 5) {
            return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + names[k];
        }
    }
    return {}; // not reached: EB takes every count that is left
}

} // namespace

std::string size_text(uint64_t bytes, SizeUnits units) {
    static const char* const binary_names[6] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    static const char* const si_names[6] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    switch (units) {
    case SizeUnits::binary:
        return unit_text(bytes, 1024, binary_names);
    case SizeUnits::si:
        return unit_text(bytes, 1000, si_names);
    case SizeUnits::bytes:
        break;
    }
    std::string text = std::to_string(bytes);
    insert_commas(text);
    return text;
}

std::string size_text(int64_t bytes, SizeUnits units) {
    if (units == SizeUnits::bytes) {
        std::string text = std::to_string(bytes);
        insert_commas(text);
        return text;
    }
    const std::string text = size_text(magnitude_of(bytes), units);
    return bytes < 0 ? "-" + text : text;
}

std::string signed_size_text(int64_t change, SizeUnits units) {
    if (change == 0) {
        return "0";
    }
    return (change < 0 ? "-" : "+") + size_text(magnitude_of(change), units);
}

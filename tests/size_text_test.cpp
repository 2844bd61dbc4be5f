/*
 * Checks the texts made from byte counts: exact with grouped digits, in steps of 1024, and in
 * steps of 1000. A table pins the rounding at the unit boundaries, a second test covers signs and
 * the extremes of 64 bits, and the last one reads generated texts back into numbers and compares
 * them with the bytes they came from.
 */
#include "treefile/size_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

struct SizeTextCase {
    uint64_t bytes;
    std::string bytes_text, binary, si;
};

// Typed as 64 bits so that the products below do not overflow: tib is 2 to the 40th.
constexpr uint64_t kib = 1024;
constexpr uint64_t mib = kib * kib;
constexpr uint64_t gib = mib * kib;
constexpr uint64_t tib = gib * kib;

} // namespace

TEST(SizeText, EveryUnitAtItsBoundaries) {
    // The unit is settled after rounding. 1,048,524 / 1024 is 1023.949, shown as 1023.9 KB, but
    // one byte more gives 1023.9502, which would round to 1024.0 and so becomes 1.0 MB. In the
    // same way 999,950 / 1000 is 999.95 and moves up to 1.0 MB.
    const SizeTextCase cases[] = {
        {0, "0", "0 B", "0 B"},
        {1, "1", "1 B", "1 B"},
        {999, "999", "999 B", "999 B"},
        {1000, "1,000", "1000 B", "1.0 kB"},
        {1023, "1,023", "1023 B", "1.0 kB"},
        {1024, "1,024", "1.0 KB", "1.0 kB"},
        {1536, "1,536", "1.5 KB", "1.5 kB"},
        // Halves round up: 1,075 bytes are 1.0498 KB, 1,076 are 1.0508 KB.
        {1075, "1,075", "1.0 KB", "1.1 kB"},
        {1076, "1,076", "1.1 KB", "1.1 kB"},
        {999'949, "999,949", "976.5 KB", "999.9 kB"},
        {999'950, "999,950", "976.5 KB", "1.0 MB"},
        // Just below a mebibyte rounds to the next unit, never to 1024.0 KB.
        {mib - 52, "1,048,524", "1023.9 KB", "1.0 MB"},
        {mib - 51, "1,048,525", "1.0 MB", "1.0 MB"},
        {1'048'575, "1,048,575", "1.0 MB", "1.0 MB"},
        {1'048'576, "1,048,576", "1.0 MB", "1.0 MB"},
        {23 * mib + 4 * mib / 10, "24,536,678", "23.4 MB", "24.5 MB"},
        {gib + gib / 5, "1,288,490,188", "1.2 GB", "1.3 GB"},
        {3 * tib, "3,298,534,883,328", "3.0 TB", "3.3 TB"},
        {uint64_t{1} << 63, "9,223,372,036,854,775,808", "8.0 EB", "9.2 EB"},
        {UINT64_MAX, "18,446,744,073,709,551,615", "16.0 EB", "18.4 EB"},
    };
    for (const SizeTextCase& c : cases) {
        EXPECT_EQ(size_text(c.bytes, SizeUnits::bytes), c.bytes_text) << c.bytes;
        EXPECT_EQ(size_text(c.bytes, SizeUnits::binary), c.binary) << c.bytes;
        EXPECT_EQ(size_text(c.bytes, SizeUnits::si), c.si) << c.bytes;
    }
}

TEST(SizeText, SignedCountsAndChanges) {
    EXPECT_EQ(size_text(int64_t{1234567}, SizeUnits::bytes), "1,234,567");
    EXPECT_EQ(size_text(int64_t{-1536}, SizeUnits::binary), "-1.5 KB");
    // The magnitude, 2 to the 63rd, does not fit in an int64_t, so plain negation would overflow.
    // Divided by 2 to the 60th it is 8.0.
    EXPECT_EQ(size_text(INT64_MIN, SizeUnits::binary), "-8.0 EB");
    EXPECT_EQ(size_text(INT64_MAX, SizeUnits::binary), "8.0 EB");

    // A change of zero has neither sign nor unit, unlike size_text, which gives `0 B`.
    EXPECT_EQ(signed_size_text(0, SizeUnits::bytes), "0");
    EXPECT_EQ(signed_size_text(0, SizeUnits::binary), "0");
    EXPECT_EQ(signed_size_text(1234567, SizeUnits::bytes), "+1,234,567");
    EXPECT_EQ(signed_size_text(-89000, SizeUnits::bytes), "-89,000");
    EXPECT_EQ(signed_size_text(INT64_MIN, SizeUnits::bytes), "-9,223,372,036,854,775,808");
    EXPECT_EQ(signed_size_text(1572864, SizeUnits::binary), "+1.5 MB");
    EXPECT_EQ(signed_size_text(-512, SizeUnits::binary), "-512 B");
    EXPECT_EQ(signed_size_text(-1500, SizeUnits::si), "-1.5 kB");
}

TEST(SizeText, UnitTextsReadBackWithinHalfATenthAndNeverReach1024OfAUnit) {
    const char* const names[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB"};
    // A fixed seed, so every run tests the same values.
    std::mt19937_64 random(26);
    std::vector<uint64_t> values;
    // Starts at 2, not 1, so that p - d reaches 0 at the lowest and does not wrap.
    for (int k = 1; k < 64; ++k) {
        const uint64_t p = uint64_t{1} << k;
        for (uint64_t d = 0; d < 3; ++d) {
            values.insert(values.end(), {p - d, p + d});
        }
    }
    for (int i = 0; i < 20000; ++i) {
        // The random shift spreads the values over all magnitudes; unshifted, nearly all would be
        // in EB.
        values.push_back(random() >> (random() % 64));
    }
    for (const uint64_t bytes : values) {
        const std::string text = size_text(bytes, SizeUnits::binary);
        const size_t space = text.find(' ');
        ASSERT_NE(space, std::string::npos) << text;
        const std::string unit = text.substr(space + 1);
        const auto name = std::find(std::begin(names), std::end(names), unit);
        ASSERT_NE(name, std::end(names)) << text;
        const int k = static_cast<int>(name - std::begin(names));
        const long double figure = std::stold(text.substr(0, space));
        const long double scale = std::pow(1024.0L, k);
        // One decimal from KB up, whole bytes below.
        EXPECT_EQ(text.find('.') != std::string::npos, k > 0) << text;
        // Bytes must read back exactly. Above them half a tenth of the unit is allowed, plus one
        // byte of slack: 1,075 bytes read back from `1.0 KB` as 1,024, which is 51 off where 52.2
        // is allowed.
        EXPECT_LE(std::fabs(figure * scale - static_cast<long double>(bytes)),
                  k == 0 ? 0.0L : 0.05L * scale + 1)
            << bytes << " " << text;
        if (k < 6) {
            EXPECT_LT(figure, 1024.0L) << text;
        }
        // A figure below 1.0 would mean that too large a unit was chosen.
        EXPECT_TRUE(k == 0 || figure >= 1.0L) << text;
    }
}

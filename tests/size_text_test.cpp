#include "treefile/size_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct SizeTextCase {
    uint64_t bytes;
    std::string bytes_text, binary, si;
};

constexpr uint64_t kib = 1024;
constexpr uint64_t mib = kib * kib;
constexpr uint64_t gib = mib * kib;
constexpr uint64_t tib = gib * kib;

} // namespace

TEST(SizeText, EveryUnitAtItsBoundaries) {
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
    EXPECT_EQ(size_text(INT64_MIN, SizeUnits::binary), "-8.0 EB");
    EXPECT_EQ(size_text(INT64_MAX, SizeUnits::binary), "8.0 EB");

    EXPECT_EQ(signed_size_text(0, SizeUnits::bytes), "0");
    EXPECT_EQ(signed_size_text(0, SizeUnits::binary), "0");
    EXPECT_EQ(signed_size_text(1234567, SizeUnits::bytes), "+1,234,567");
    EXPECT_EQ(signed_size_text(-89000, SizeUnits::bytes), "-89,000");
    EXPECT_EQ(signed_size_text(INT64_MIN, SizeUnits::bytes), "-9,223,372,036,854,775,808");
    EXPECT_EQ(signed_size_text(1572864, SizeUnits::binary), "+1.5 MB");
    EXPECT_EQ(signed_size_text(-512, SizeUnits::binary), "-512 B");
    EXPECT_EQ(signed_size_text(-1500, SizeUnits::si), "-1.5 kB");
}

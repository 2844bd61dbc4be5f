/*
 * Pins down the bytes of the 157-byte directory record and the handling of a file made of such
 * records. One sample record is compared with a stored fixture in both directions and later
 * written to and read from a tree file in a temporary directory mapped as drive C. The remaining
 * tests cover the edges: texts too long for their field, a damaged length byte, and numbers too
 * large for theirs.
 */
#include "treefile/tree_record.h"

#include "platform/drives.h"
#include "temp_dir.h"
#include "treefile/tree_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// A missing fixture gives an empty vector; the size assertion in the test stops there, before 157
// bytes are copied out of it.
std::vector<unsigned char> fixture_bytes() {
    std::ifstream in(std::string(BRIM_TEST_DATA) + "/record_fixture.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TreeRecord fixture_record() {
    TreeRecord record;
    record.tree_line.set("\xB3 \xC0\xC4SYSTEM");
    record.path.set("C:\\WINDOWS\\SYSTEM");
    record.own_size.set(1234567);
    record.cum_size_text.set("   1,234,567");
    record.attr.set("\x12");
    record.file_count.set(300);
    // A negative count shows that the sign survives writing and reading.
    record.subtree_count.set(-2);
    return record;
}

} // namespace

TEST(TreeRecord, MatchesTheHandMadeFixtureByteForByte) {
    auto expected = fixture_bytes();
    ASSERT_EQ(expected.size(), 157u);
    TreeRecord record = fixture_record();
    std::vector<unsigned char> actual(157);
    // Copying the raw memory makes padding, a moved field or a changed width show up as a
    // difference.
    std::memcpy(actual.data(), &record, 157);
    EXPECT_EQ(actual, expected);

    TreeRecord read_back;
    std::memcpy(&read_back, expected.data(), 157);
    EXPECT_EQ(read_back.path.str(), "C:\\WINDOWS\\SYSTEM");
    EXPECT_EQ(read_back.own_size.get(), 1234567);
    EXPECT_EQ(read_back.cum_size_text.str(), "   1,234,567");
    EXPECT_EQ(read_back.attr.str(), "\x12");
    EXPECT_EQ(read_back.file_count.get(), 300);
    EXPECT_EQ(read_back.subtree_count.get(), -2);
}

TEST(TreeRecord, TextsAreCutToTheirCapacityAndOverlongLengthBytesReadAsCapacity) {
    TreeRecord record;
    record.tree_line.set(std::string(80, 'x'));
    record.path.set(std::string(70, 'p'));
    record.attr.set("ab");
    EXPECT_EQ(record.tree_line.length, 63);
    EXPECT_EQ(record.path.str(), std::string(66, 'p'));
    EXPECT_EQ(record.attr.str(), "a");
    // A damaged length byte never reads past the field.
    reinterpret_cast<unsigned char*>(&record)[0] = 200;
    EXPECT_EQ(record.tree_line.str().size(), 63u);
    EXPECT_EQ(record.tree_line.str(), std::string(63, 'x'));
}

TEST(TreeRecord, IntegersAreLittleEndianAndSaturateInsteadOfWrapping) {
    TreeRecord record;
    record.own_size.set(0x01020304);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    // The lowest byte, 0x04, comes first at offset 131 and the highest, 0x01, last at 134.
    EXPECT_EQ(bytes[131], 0x04);
    EXPECT_EQ(bytes[134], 0x01);
    // 5,000,000,000 stops at the largest signed 32-bit value and 40,000 at the largest 16-bit one;
    // a negative size becomes 0.
    EXPECT_EQ(saturate_size(5'000'000'000LL), 2147483647);
    EXPECT_EQ(saturate_size(-5), 0);
    EXPECT_EQ(saturate_count(40000), 32767);
}

TEST(TreeFile, WritesAndReadsRecordsByNumberAndCountsWholeRecords) {
    TempDir dir;
    set_drive_map({{'C', dir.path()}});
    dir.make_dirs("BRIM");
    EXPECT_EQ(tree_file_path('C'), "C:\\BRIM\\BRV32.TRE");
    TreeFile file;
    ASSERT_EQ(file.create('C'), 0);
    TreeRecord a = fixture_record();
    TreeRecord b;
    b.path.set("C:\\");
    ASSERT_EQ(file.append(b), 0);
    ASSERT_EQ(file.append(a), 0);
    EXPECT_EQ(file.count(), 2);
    TreeRecord got;
    ASSERT_EQ(file.read(1, got), 0);
    EXPECT_EQ(std::memcmp(&got, &a, 157), 0);
    // Records are numbered from 0, so with two of them number 2 is already past the end.
    EXPECT_EQ(file.read(2, got), 100);
    // Closed before another stream appends to the same file; the seven bytes added are far short
    // of a record.
    file.close();
    // A trailing partial record does not count.
    std::ofstream(dir / "BRIM/BRV32.TRE", std::ios::app) << "partial";
    ASSERT_EQ(file.open('C', true), 0);
    EXPECT_EQ(file.count(), 2);
}

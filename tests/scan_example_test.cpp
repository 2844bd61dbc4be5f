// The example drive of the tree file document, built as a real directory tree and scanned:
// every record compared byte for byte with the layout written out field by field.
#include "scan/drive_scan.h"
#include "scan_fixture.h"

#include <gtest/gtest.h>

namespace {

class ExampleDrive : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        drive.file("AUTOEXEC.BAT", 112);
        drive.file("CONFIG.SYS", 48);
        drive.file("DOS/COMMAND.COM", 54645);
        drive.file("WINDOWS/WIN.INI", 1234);
        drive.file("WINDOWS/SYSTEM/USER.EXE", 264016);
        drive.file("WINDOWS/SYSTEM/GDI.EXE", 220800);
        drive.dir("WINDOWS/TEMP");
        test_scan_options().walk_threads = GetParam();
    }
    ScanDrive drive;
};

TEST_P(ExampleDrive, GivesTheDocumentedRecords) {
    scan_drive(
        'C',
        test_scan_options()); // BRIM is missing: the scan makes it, and it shows up as a directory

    const std::vector<std::string> expected = {
        record_bytes("\\ (ROOT)", "C:\\", 160, "     541,797", ' ', 2, 6),
        record_bytes(line("|-BRIM"), "C:\\BRIM", 6 * 157, std::string(12, ' '), 0x10, 1, 1),
        record_bytes(line("|-DOS"), "C:\\DOS", 54645, std::string(12, ' '), 0x10, 1, 1),
        record_bytes(line("`-WINDOWS"), "C:\\WINDOWS", 1234, "     486,050", 0x10, 1, 3),
        record_bytes(line("  |-SYSTEM"), "C:\\WINDOWS\\SYSTEM", 484816, std::string(12, ' '), 0x10,
                     2, 1),
        record_bytes(line("  `-TEMP"), "C:\\WINDOWS\\TEMP", 0, std::string(12, ' '), 0x10, 0, 1),
    };
    const std::string bytes = drive.tree_bytes();
    ASSERT_EQ(bytes.size(), expected.size() * 157);
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(bytes.substr(k * 157, 157), expected[k]) << "record " << k;
    }
}

TEST_P(ExampleDrive, ScanningAgainGivesTheSameFile) {
    scan_drive('C', test_scan_options());
    const std::string first = drive.tree_bytes();
    scan_drive('C', test_scan_options()); // BRIM exists now, the file is truncated and written anew
    EXPECT_EQ(drive.tree_bytes(), first);
}

INSTANTIATE_TEST_SUITE_P(Walks, ExampleDrive, ::testing::Values(0, 3), [](const auto& info) {
    return info.param == 0 ? std::string("OneThread") : std::string("ListingThreads");
});

TEST(EmptyDrive, HasTheRootAndTheTreeFileDirectory) {
    ScanDrive drive;
    scan_drive('C', test_scan_options());
    const std::string bytes = drive.tree_bytes();
    ASSERT_EQ(bytes.size(), 2u * 157);
    EXPECT_EQ(bytes.substr(0, 157),
              record_bytes("\\ (ROOT)", "C:\\", 0, "         314", ' ', 0, 2));
    EXPECT_EQ(bytes.substr(157),
              record_bytes(line("`-BRIM"), "C:\\BRIM", 314, std::string(12, ' '), 0x10, 1, 1));
}

} // namespace

// The scan's expected failures, through the texts the user gets and the exit codes.
#include "fixture_texts.h"
#include "platform/drives.h"
#include "scan/drive_scan.h"
#include "scan_child.h"
#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A directory iterator gives entries in no fixed order, so the names are sorted before they are
// compared with a list.
std::vector<std::string> entries_of(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Makes the disk-space query answer with these free bytes whatever path is asked about; nullopt
// makes the query itself fail. Call it after the ScanDrive is made, because that constructor puts
// the query back.
void free_space(std::optional<int64_t> bytes) {
    set_disk_space_query([bytes](const std::string&) -> std::optional<DiskSpace> {
        if (!bytes) {
            return std::nullopt;
        }
        return DiskSpace{*bytes, int64_t{1} << 40};
    });
}

// Both places for the tree file are closed here, the drive and the per-user cache. Mode bits do
// not hold root back, so under root the drive is only made reachable, for a scan as an ordinary
// user.
TEST(ScanFailure, BrimDirectoryThatCannotBeMadeShowsTheMessageBox) {
    ScanDrive drive;
    if (geteuid() == 0) {
        // Reachable for nobody, but not writable.
        drive.open_to_everyone();
    } else {
        // Without write permission on the root, its owner cannot make BRIM in it.
        chmod(drive.root().c_str(), 0555);
    }
    // Nor can the per-user directory be made.
    mkdir(drive.cache().c_str(), 0555);
    const ChildEnd end = run_in_child([] { scan_drive('C', test_scan_options()); }, true);
    EXPECT_EQ(end.error_output, brim_directory_error);
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_FALSE(std::filesystem::exists(drive / "BRIM"));
}

// The new map must follow the ScanDrive, whose constructor maps C to a directory that exists. Both
// exit codes are tried with the same message expected, so the setting changes only the code.
TEST(ScanFailure, DriveRootThatIsGoneShowsTheMessageBoxWithTheChosenExitCode) {
    ScanDrive drive;
    set_drive_map(DriveMap{{'C', drive / "gone"}});
    for (int exit_code : {0, 1}) {
        set_expected_failure_exit_code(exit_code);
        const ChildEnd end = run_in_child([] { scan_drive('C', test_scan_options()); });
        EXPECT_EQ(end.error_output, brim_directory_error);
        EXPECT_EQ(end.exit_code, exit_code);
    }
}

// A plain file holds the name BRIM, so no directory can be made there and no tree file opened
// below it. The size of 10 afterwards shows that the file was not replaced.
TEST(ScanFailure, BrimNameTakenByAFileEndsWithTheCreationLines) {
    ScanDrive drive;
    drive.file("BRIM", 10);
    const ChildEnd end = run_in_child([] { scan_drive('C', test_scan_options()); });
    EXPECT_EQ(end.error_output, tree_file_creation_error(5));
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_EQ(std::filesystem::file_size(drive / "BRIM"), 10u);
}

// BRIM is made beforehand in each round, because the free space is not asked about when the scan
// itself has to make it. 99,999 is one byte below the smallest amount that passes.
TEST(ScanFailure, LowSpaceOnTheDefaultDriveEndsWithCode150AndLeavesTheOldFile) {
    struct Case {
        std::optional<int64_t> free;
        const char* what;
    };
    // As long as two records but filled with one letter, so that a scan that truncated or rewrote
    // the file would show in the comparison.
    const std::string old_file(157 * 2, 'o');
    for (const Case& c : {Case{99'999, "just under 100,000 bytes"}, Case{0, "a full disk"},
                          Case{std::nullopt, "a failed free-space query"}}) {
        for (bool had_file : {true, false}) {
            ScanDrive drive;
            drive.dir("BRIM");
            if (had_file) {
                // The temporary stream closes at the end of this statement, so the bytes are in
                // the file before the scan starts.
                std::ofstream(drive / "BRIM/BRV32.TRE", std::ios::binary) << old_file;
            }
            drive.file("DATA/file", 5000);
            free_space(c.free);
            const ChildEnd end = run_in_child([] { scan_drive('C', test_scan_options()); });
            EXPECT_EQ(end.error_output, tree_file_creation_error(150)) << c.what;
            EXPECT_EQ(end.exit_code, 0) << c.what;
            // BRIM holds what it held: the old file, byte for byte, or nothing.
            EXPECT_EQ(entries_of(drive / "BRIM"),
                      had_file ? std::vector<std::string>{"BRV32.TRE"} : std::vector<std::string>{})
                << c.what;
            if (had_file) {
                EXPECT_EQ(drive.tree_bytes(), old_file) << c.what;
            }
        }
    }
}

// The other side of the limit: exactly 100,000 passes. The two records are the root and BRIM.
TEST(ScanFailure, EnoughSpaceIsAtLeast100000Bytes) {
    ScanDrive drive;
    drive.dir("BRIM");
    free_space(100'000);
    scan_drive('C', test_scan_options());
    EXPECT_EQ(drive.records().size(), 2u);
}

// With BRIM already there, 10 free bytes would end the scan with code 150.
TEST(ScanFailure, SpaceIsNotAskedWhenTheScanHadToMakeBrim) {
    ScanDrive drive; // no BRIM yet: the second creation is not followed by the test
    free_space(10);
    scan_drive('C', test_scan_options());
    EXPECT_EQ(drive.records().size(), 2u);
}

TEST(ScanFailure, PlantedLinksAreNeverFollowed) {
    struct Case {
        const char* what;
        std::function<void(const ScanDrive&)> plant;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"the tree file is a link to another file",
         [](const ScanDrive& d) {
             d.dir("BRIM");
             symlink((d / "victim").c_str(), (d / "BRIM/BRV32.TRE").c_str());
         },
         tree_file_creation_error(5)},
        {"the tree file is a dangling link",
         [](const ScanDrive& d) {
             d.dir("BRIM");
             // Creating a file through a dangling link would make its target, so the test later
             // checks that "nowhere" does not exist.
             symlink((d / "nowhere").c_str(), (d / "BRIM/BRV32.TRE").c_str());
         },
         tree_file_creation_error(5)},
        {"BRIM is a link to another directory",
         [](const ScanDrive& d) {
             d.dir("elsewhere");
             symlink((d / "elsewhere").c_str(), (d / "BRIM").c_str());
         },
         tree_file_creation_error(5)},
    };
    // The victim is made before the links in each case, so its size can be checked in all of them;
    // the checks on the other two targets pass trivially where they were not planted.
    for (const Case& c : cases) {
        ScanDrive drive;
        drive.file("victim", 1234);
        c.plant(drive);
        const ChildEnd end = run_in_child([] { scan_drive('C', test_scan_options()); });
        EXPECT_EQ(end.error_output, c.expected) << c.what;
        EXPECT_EQ(end.exit_code, 0) << c.what;
        EXPECT_EQ(std::filesystem::file_size(drive / "victim"), 1234u) << c.what;
        EXPECT_FALSE(std::filesystem::exists(drive / "nowhere")) << c.what;
        EXPECT_FALSE(std::filesystem::exists(drive / "elsewhere/BRV32.TRE")) << c.what;
    }
}

} // namespace

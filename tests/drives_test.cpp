/*
 * Checks how drive letters map to native directories and what follows from that map: the start-up
 * directory, path translation both ways, disk figures, directory creation and the escaped names of
 * roots. The map is state shared by the whole process, so the tests that depend on particular
 * drives install their own map over a fresh temporary directory before asking anything of it.
 */
#include "platform/drives.h"

#include "platform/brim_dir.h"
#include "temp_dir.h"
#include "tree_on_drive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {
// Runs the body with the working directory changed, then changes back.
template <typename F> void in_directory(const std::string& dir, F body) {
    auto saved = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    body();
    std::filesystem::current_path(saved);
}
} // namespace

TEST(DriveMap, ParsesTheVariable) {
    // The lower-case d becomes D and /media/usb/ loses its last slash, while D keeps the bare
    // slash. Entries without an equals sign, with a relative root or with an empty one are
    // dropped.
    DriveMap map = parse_drive_map("C=/home/ann;d=/;E=/media/usb/; bogus ;F=relative;G=");
    EXPECT_EQ(map, (DriveMap{{'C', "/home/ann"}, {'D', "/"}, {'E', "/media/usb"}}));
}

TEST(DriveMap, DefaultMapHasHomeAsCAndRootAsDAndNoFloppies) {
    DriveMap map = default_drive_map();
    EXPECT_EQ(map.at('D'), "/");
    if (const char* home = getenv("HOME"); home != nullptr && home[0] == '/') {
        // Cutting the home path to the length of C's root tolerates a trailing slash: /home/ann/
        // is compared as /home/ann.
        EXPECT_EQ(map.at('C'), std::filesystem::path(home).lexically_normal().string().substr(
                                   0, map.at('C').size()));
    }
    EXPECT_EQ(map.count('A'), 0u);
    EXPECT_EQ(map.count('B'), 0u);
    for (const auto& [letter, root] : map) {
        // Searching backwards from position 0 can match only at the start, so this rejects a
        // prefix and not a later occurrence.
        EXPECT_NE(root.rfind("/proc", 0), 0u) << root;
        EXPECT_NE(root.rfind("/sys", 0), 0u) << root;
    }
}

TEST(DriveMap, StartupDirectoryIsOnTheDriveWithTheLongestRoot) {
    TempDir dir;
    dir.make_dirs("work/src");
    set_drive_map({{'C', dir.path()}, {'F', dir / "work"}});
    in_directory(dir / "work/src", [] { EXPECT_EQ(startup_directory(), "F:\\src"); });
    in_directory(dir.path(), [] { EXPECT_EQ(startup_directory(), "C:\\"); });
    set_drive_map({{'F', dir / "work/src"}});
    // Outside every drive: the first mapped letter, so that the start-up drive has a free space.
    in_directory(dir.path(), [] { EXPECT_EQ(startup_directory(), "F:\\"); });
    // B sorts before C and is mapped too, yet C is expected: the fallback passes over B.
    set_drive_map({{'C', dir / "work/src"}, {'B', dir / "work"}});
    in_directory(dir.path(), [] { EXPECT_EQ(startup_directory(), "C:\\"); });
}

TEST(DriveMap, DosPathsMapToNativePathsIncludingConvertedNames) {
    TempDir dir;
    dir.make_dirs("WORK/caf\xC3\xA9");
    set_drive_map({{'C', dir.path()}});
    EXPECT_EQ(native_path("C:"), dir.path());
    EXPECT_EQ(native_path("C:\\"), dir.path());
    EXPECT_EQ(native_path("c:\\WORK"), dir / "WORK");
    EXPECT_EQ(native_path("C:\\WORK\\caf\x82"), dir / "WORK/caf\xC3\xA9");
    EXPECT_EQ(native_path("C:\\NEW"), dir / "NEW");
    EXPECT_EQ(native_path("Q:\\"), "");
    EXPECT_EQ(dos_path_of(dir / "WORK/caf\xC3\xA9"), "C:\\WORK\\caf\x82");
}

TEST(DriveMap, FreeAndTotalBytesAreSixtyFourBitAndMinusOneWhenUnreadable) {
    TempDir dir;
    set_drive_map({{'C', dir.path()}, {'E', "/nonexistent/brimview"}});
    // Drives are numbered from A as 1, so 3 is C.
    EXPECT_GT(disk_size(3), 0);
    EXPECT_LE(disk_free(3), disk_size(3));
    EXPECT_EQ(disk_size(5), -1); // E cannot be read
    EXPECT_EQ(disk_free(4), -1); // D is not mapped
    set_disk_space_query([](const std::string&) {
        // Free bytes come first, then the total; both exceed 32 bits, so a narrowed result would
        // fail.
        return std::optional<DiskSpace>(DiskSpace{5'000'000'000LL, 8'000'000'000LL});
    });
    EXPECT_EQ(disk_free(3), 5'000'000'000LL);
    EXPECT_EQ(disk_size(3), 8'000'000'000LL);
    set_disk_space_query(nullptr);
}

TEST(DriveMap, MakeDirectoryReportsDosCodes) {
    const TreeFileOnDrive on_drive;
    TempDir dir;
    set_drive_map({{'C', dir.path()}});
    EXPECT_EQ(make_directory("C:\\BRIM"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "BRIM"));
    EXPECT_EQ(make_directory("C:\\BRIM"), 5);
    EXPECT_EQ(make_directory("C:\\NO\\SUCH"), 3);
}

TEST(DriveMap, EachRootHasItsOwnEscapedNameForThePerUserBrim) {
    struct Case {
        std::string root;
        std::string name;
    };
    // The percent sign is itself escaped, which keeps /a%2Fb and /a/b apart.
    for (const Case& c : {Case{"/", "%2F"}, Case{"/srv/data", "%2Fsrv%2Fdata"},
                          Case{"/a%2Fb", "%2Fa%252Fb"}, Case{"/a/b", "%2Fa%2Fb"}}) {
        EXPECT_EQ(escaped_root_name(c.root), c.name) << c.root;
    }
    // Roots too long for one file name keep a prefix and a hash of the whole path.
    const std::string deep = "/" + std::string(300, 'x');
    const std::string a = escaped_root_name(deep + "/a");
    const std::string b = escaped_root_name(deep + "/b");
    EXPECT_LE(a.size(), 240u);
    EXPECT_NE(a, b);
    // Escaping follows each percent sign with 2F or 25, so a doubled one appears only in shortened
    // names.
    EXPECT_NE(a.find("%%"), std::string::npos);
}

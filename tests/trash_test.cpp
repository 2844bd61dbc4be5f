// Moving a directory to the trash: into the trash's files/ beside its info file, the scan
// updated, and every refusal and failure leaving the drive as it was.
#include "platform/trash.h"

#include "platform/drives.h"
#include "scan/subtree_rescan.h"
#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing info file fails the
// comparison at the caller.
std::string text_of(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Points the data home and the scan database at a directory beside a small scanned drive, so that
// the trash used by the tests is not the user's own.
class Trash : public ::testing::Test {
  protected:
    void SetUp() override {
        // Only variables that were set are saved. TearDown unsets both and then puts the saved
        // ones back, so one that was unset ends unset.
        for (const char* name : {"XDG_DATA_HOME", "BRIMVIEW_DB"}) {
            if (const char* given = std::getenv(name)) {
                saved.emplace_back(name, given);
            }
        }
        // A sibling of the drive's root: outside drive C, but under the same parent, which one
        // test below maps as drive D.
        data_home = drive.root() + ".data";
        setenv("XDG_DATA_HOME", data_home.c_str(), 1);
        setenv("BRIMVIEW_DB", (data_home + "/brimview/scans.sqlite").c_str(), 1);
        drive.file("Old/Photos/p1", 5000);
        drive.file("Old/Photos/Trip/p2", 7000);
        drive.file("Keep/k1", 100);
        scan_drive('C', test_scan_options());
        // The second scan runs over a drive that already holds the tree file of the first, as the
        // full scans do that the tests later compare with.
        scan_drive('C', test_scan_options());
    }
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        unsetenv("BRIMVIEW_DB");
        for (const auto& [name, value] : saved) {
            setenv(name.c_str(), value.c_str(), 1);
        }
    }

    ScanDrive drive;
    std::string data_home;
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(Trash, MovesTheDirectoryIntoTheTrashAndTakesItOutOfTheScan) {
    // The result has two parts, the move and the update of the scan, checked one after the other
    // because the directory may be moved and the update still fail.
    const TrashedSubtree done = trash_subtree('C', drive / "Old/Photos", test_scan_options());
    ASSERT_TRUE(done.trash.moved) << done.trash.message;
    ASSERT_TRUE(done.update.done) << done.update.message;
    EXPECT_FALSE(fs::exists(drive / "Old/Photos"));
    EXPECT_EQ(done.trash.trashed_path, data_home + "/Trash/files/Photos");
    EXPECT_TRUE(fs::exists(data_home + "/Trash/files/Photos/Trip/p2"));
    const std::string info = text_of(data_home + "/Trash/info/Photos.trashinfo");
    EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + drive.root() +
                                 "/Old/Photos\n"
                                 "DeletionDate="))
        << info;
    EXPECT_EQ((fs::status(data_home + "/Trash/files").permissions() & fs::perms::all),
              fs::perms::owner_all);

    // The tree file is the one a full scan of the drive now writes.
    const std::string updated = drive.tree_bytes();
    // The updated bytes had to be read before this scan, which writes the tree file anew; read
    // afterwards, the file would be compared with itself.
    scan_drive('C', test_scan_options());
    EXPECT_EQ(updated, drive.tree_bytes());

    // A second directory of the same name gets a name of its own in the trash.
    drive.file("Keep/Photos/p3", 10);
    const TrashedSubtree again = trash_subtree('C', drive / "Keep/Photos", test_scan_options());
    ASSERT_TRUE(again.trash.moved) << again.trash.message;
    EXPECT_EQ(again.trash.trashed_path, data_home + "/Trash/files/Photos.2");
    EXPECT_TRUE(fs::exists(data_home + "/Trash/info/Photos.2.trashinfo"));
    // The first Photos still holds its own p1, so the second was neither merged into it nor put in
    // its place.
    EXPECT_TRUE(fs::exists(data_home + "/Trash/files/Photos/p1"));
}

TEST_F(Trash, ATrashOnTheDriveIsWalkedAgainToo) {
    // With the data home on the drive, the move takes Photos from one part of the scanned tree and
    // adds it, with the trash's own directories, to another. The update has to cover both places
    // to match the full scan below.
    setenv("XDG_DATA_HOME", (drive / "home-data").c_str(), 1);
    const TrashedSubtree done = trash_subtree('C', drive / "Old/Photos", test_scan_options());
    ASSERT_TRUE(done.trash.moved) << done.trash.message;
    ASSERT_TRUE(done.update.done) << done.update.message;
    EXPECT_TRUE(fs::exists(drive / "home-data/Trash/files/Photos/Trip/p2"));
    const std::string updated = drive.tree_bytes();
    scan_drive('C', test_scan_options());
    EXPECT_EQ(updated, drive.tree_bytes());
}

// All cases run over one tree, which works because none of them may change it; the tree file is
// compared once, after the last.
TEST_F(Trash, RefusalsAndFailuresChangeNothing) {
    fs::create_directory_symlink(drive / "Old", drive / "Link");
    drive.file("Old/file", 10);
    fs::create_directories(data_home + "/brimview");
    const TempDir outside;
    outside.make_dirs("Elsewhere");
    // message is a part of the expected refusal. Two of its values also choose the data home in
    // the loop, so changing those texts means changing the loop.
    struct Case {
        std::string path;
        std::string message;
        char letter = 'C';
    };
    std::vector<Case> cases = {
        {drive.root(), "the drive's root"},
        {drive / "BRIM", "tree files' directory"},
        {outside / "Elsewhere", "not on drive C:"},
        {drive / "Link", "symbolic link"},
        {drive / "Link/Photos", "symbolic link"},
        {drive / "Old/file", "not a directory"},
        {drive / "Old/../Keep", "\"..\""},
        {drive / "Missing", "No such file"},
        // Drive D holds the drive and the data home beside it.
        {data_home, "holds", 'D'},
        {data_home + "/Trash", "holds", 'D'},
    };
    DriveMap map = drive_map();
    // The parent of C's root becomes D, which puts the data home on a mapped drive. Looked up on
    // C, it would lie outside, as Elsewhere does.
    map['D'] = fs::path(drive.root()).parent_path().string();
    set_drive_map(map);
    // A mount point, where the test may make one.
    fs::create_directories(drive / "Mounted");
    // Mounting needs privileges; without them this case is left out and the others still run.
    const bool mounted =
        mount("brimtrash", (drive / "Mounted").c_str(), "tmpfs", 0, "size=1m") == 0;
    if (mounted) {
        cases.push_back({drive / "Mounted", "mount point"});
    }
    // Keep/k1 is a regular file, so no directory can be made below it. The cases ahead of the D
    // ones run with this setting too, and so also show that their refusals come before any attempt
    // to make the trash.
    setenv("XDG_DATA_HOME", (drive / "Keep/k1").c_str(), 1); // the trash cannot be made
    cases.push_back({drive / "Old/Photos", "cannot make the trash"});

    const std::string tree_before = drive.tree_bytes();
    for (const Case& c : cases) {
        if (c.message == "holds") {
            setenv("XDG_DATA_HOME", data_home.c_str(), 1);
        } else if (c.message == "cannot make the trash") {
            setenv("XDG_DATA_HOME", (drive / "Keep/k1").c_str(), 1);
        }
        // symlink_status looks at the link itself, so the Link case checks that the link stays.
        // Missing has to be absent both before and after.
        const bool existed = fs::exists(fs::symlink_status(c.path));
        const TrashedSubtree done = trash_subtree(c.letter, c.path, test_scan_options());
        EXPECT_FALSE(done.trash.moved) << c.path;
        EXPECT_NE(done.trash.message.find(c.message), std::string::npos)
            << c.path << ": " << done.trash.message;
        EXPECT_EQ(fs::exists(fs::symlink_status(c.path)), existed) << c.path;
    }
    if (mounted) {
        // The mount has to go before the fixture's drive is cleaned up; detaching works even while
        // something still uses it.
        umount2((drive / "Mounted").c_str(), MNT_DETACH);
    }
    EXPECT_EQ(drive.tree_bytes(), tree_before);
    EXPECT_FALSE(fs::exists(data_home + "/Trash/info/Photos.trashinfo"));
    EXPECT_TRUE(fs::exists(drive / "Old/Photos/Trip/p2"));
}

} // namespace

namespace {

TEST(TrashOfAnotherFileSystem, GoesToTheTrashAtTheTopOfThatFileSystem) {
    // Asks for a drive on a file system of its own, so that the home directory's trash lies on a
    // different one.
    ScanDrive drive(true);
    if (!drive.in_memory()) {
        GTEST_SKIP() << "the test may not mount a file system of its own";
    }
    const TempDir home;
    const char* given = std::getenv("XDG_DATA_HOME");
    // The value is copied because setenv may invalidate the pointer from getenv. Unset and empty
    // both become an empty string and end as unset.
    const std::string data_home_given = given != nullptr ? given : "";
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("BRIMVIEW_DB", (home / "scans.sqlite").c_str(), 1);
    drive.file("Big/b", 4096);
    drive.file("Keep/k", 10);
    scan_drive('C', test_scan_options());
    scan_drive('C', test_scan_options());
    const TrashedSubtree done = trash_subtree('C', drive / "Big", test_scan_options());
    ASSERT_TRUE(done.trash.moved) << done.trash.message;
    // The name carries the effective user id: for user 1000 the directory ends up in
    // .Trash-1000/files/Big.
    const std::string trash = drive / (".Trash-" + std::to_string(geteuid()));
    EXPECT_EQ(done.trash.trashed_path, trash + "/files/Big");
    EXPECT_TRUE(fs::exists(trash + "/files/Big/b"));
    EXPECT_FALSE(fs::exists(home / "data/Trash"));
    // The info file names the directory relative to the top of its file system.
    EXPECT_TRUE(text_of(trash + "/info/Big.trashinfo").starts_with("[Trash Info]\nPath=Big\n"));
    ASSERT_TRUE(done.update.done) << done.update.message;
    const std::string updated = drive.tree_bytes();
    // This trash lies on the scanned drive, so the update must have added it for the bytes to
    // match.
    scan_drive('C', test_scan_options());
    EXPECT_EQ(updated, drive.tree_bytes());
    data_home_given.empty() ? unsetenv("XDG_DATA_HOME")
                            : setenv("XDG_DATA_HOME", data_home_given.c_str(), 1);
    unsetenv("BRIMVIEW_DB");
}

} // namespace

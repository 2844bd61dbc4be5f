// Moving a directory to the trash: into the trash's files/ beside its info file, the scan
// updated, and every refusal and failure leaving the drive as it was.
#include "platform/trash.h"

#include "other_user.h"
#include "platform/brim_dir.h"
#include "platform/drives.h"
#include "scan/subtree_rescan.h"
#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a missing info file shows up as a failed
// comparison.
std::string text_of(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a small scanned drive, with the trash and the scan database redirected to a data
// home beside it. The tests may set both variables again as they like, since TearDown puts them
// back.
class Trash : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "BRIMVIEW_DB"}) {
            if (const char* given = std::getenv(name)) {
                saved.emplace_back(name, given);
            }
        }
        // A sibling of the drive's root, not a directory in it: with the root at /tmp/x this is
        // /tmp/x.data. What goes to this trash therefore leaves the drive's tree.
        data_home = drive.root() + ".data";
        setenv("XDG_DATA_HOME", data_home.c_str(), 1);
        setenv("BRIMVIEW_DB", (data_home + "/brimview/scans.sqlite").c_str(), 1);
        drive.file("Old/Photos/p1", 5000);
        drive.file("Old/Photos/Trip/p2", 7000);
        drive.file("Keep/k1", 100);
        // The scans here, the updates and the later comparison scans all take the same options;
        // otherwise the byte comparisons of tree files would mean nothing.
        scan_drive('C', test_scan_options());
        scan_drive('C', test_scan_options());
    }
    void TearDown() override {
        // Both are unset first, so that a variable that had no value before the test has none
        // afterwards.
        unsetenv("XDG_DATA_HOME");
        unsetenv("BRIMVIEW_DB");
        for (const auto& [name, value] : saved) {
            setenv(name.c_str(), value.c_str(), 1);
        }
    }

    ScanDrive drive;
    std::string data_home;
    // Name and value of the variables that were set before SetUp; one that is not listed was
    // unset.
    std::vector<std::pair<std::string, std::string>> saved;
};

// trash_subtree reports two results, the move and the update of the scan. They are checked apart,
// so that a failure tells which half went wrong.
TEST_F(Trash, MovesTheDirectoryIntoTheTrashAndTakesItOutOfTheScan) {
    const TrashedSubtree done = trash_subtree('C', drive / "Old/Photos", test_scan_options());
    ASSERT_TRUE(done.trash.moved) << done.trash.message;
    ASSERT_TRUE(done.update.done) << done.update.message;
    EXPECT_FALSE(fs::exists(drive / "Old/Photos"));
    EXPECT_EQ(done.trash.trashed_path, data_home + "/Trash/files/Photos");
    EXPECT_TRUE(fs::exists(data_home + "/Trash/files/Photos/Trip/p2"));
    // The info file takes the name of the trashed entry. Only its start is compared, as the
    // deletion date differs from run to run.
    const std::string info = text_of(data_home + "/Trash/info/Photos.trashinfo");
    EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + drive.root() +
                                 "/Old/Photos\n"
                                 "DeletionDate="))
        << info;
    // Nobody but the owner may enter the trash, whatever the umask of the test run.
    EXPECT_EQ((fs::status(data_home + "/Trash/files").permissions() & fs::perms::all),
              fs::perms::owner_all);

    // The tree file is the one a full scan of the drive now writes.
    const std::string updated = drive.tree_bytes();
    // This scan rewrites the tree file, so the updated bytes had to be read before it.
    scan_drive('C', test_scan_options());
    EXPECT_EQ(updated, drive.tree_bytes());

    // A second directory of the same name gets a name of its own in the trash.
    drive.file("Keep/Photos/p3", 10);
    const TrashedSubtree again = trash_subtree('C', drive / "Keep/Photos", test_scan_options());
    ASSERT_TRUE(again.trash.moved) << again.trash.message;
    // The files entry and its info file carry the same suffix. The first Photos still holding p1
    // shows that the second was neither merged into it nor put in its place.
    EXPECT_EQ(again.trash.trashed_path, data_home + "/Trash/files/Photos.2");
    EXPECT_TRUE(fs::exists(data_home + "/Trash/info/Photos.2.trashinfo"));
    EXPECT_TRUE(fs::exists(data_home + "/Trash/files/Photos/p1"));
}

// With the trash on the scanned drive, the directory leaves one place and turns up in another. An
// update that walked only the old parent would differ from the full scan at the end.
TEST_F(Trash, ATrashOnTheDriveIsWalkedAgainToo) {
    setenv("XDG_DATA_HOME", (drive / "home-data").c_str(), 1);
    const TrashedSubtree done = trash_subtree('C', drive / "Old/Photos", test_scan_options());
    ASSERT_TRUE(done.trash.moved) << done.trash.message;
    ASSERT_TRUE(done.update.done) << done.update.message;
    EXPECT_TRUE(fs::exists(drive / "home-data/Trash/files/Photos/Trip/p2"));
    const std::string updated = drive.tree_bytes();
    scan_drive('C', test_scan_options());
    EXPECT_EQ(updated, drive.tree_bytes());
}

TEST_F(Trash, RefusalsAndFailuresChangeNothing) {
    // Gives two cases: Link is itself a link, while Link/Photos is a real directory reached
    // through one.
    fs::create_directory_symlink(drive / "Old", drive / "Link");
    drive.file("Old/file", 10);
    fs::create_directories(data_home + "/brimview");
    const TempDir outside;
    outside.make_dirs("Elsewhere");
    struct Case {
        std::string path;
        // A part of the expected message; the loop also uses it to choose the data home for the
        // case.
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
    // The parent is the one directory above both the root and data_home, so the cases on D pass
    // the check that the path lies on its drive and get as far as the "holds" refusal.
    map['D'] = fs::path(drive.root()).parent_path().string();
    set_drive_map(map);
    // A mount point, where the test may make one.
    fs::create_directories(drive / "Mounted");
    // Mounting needs privileges. Without them the case is left out and the others still run.
    const bool mounted =
        mount("brimtrash", (drive / "Mounted").c_str(), "tmpfs", 0, "size=1m") == 0;
    if (mounted) {
        cases.push_back({drive / "Mounted", "mount point"});
    }
    // Keep/k1 is a regular file, so no directory can be made below it. The first eight cases run
    // with this setting too: their own messages show that those refusals come before any attempt
    // to make the trash.
    setenv("XDG_DATA_HOME", (drive / "Keep/k1").c_str(), 1); // the trash cannot be made
    cases.push_back({drive / "Old/Photos", "cannot make the trash"});

    const std::string tree_before = drive.tree_bytes();
    for (const Case& c : cases) {
        // The setting lasts until another case changes it, so the order of the cases matters: the
        // mount point comes after the "holds" cases and runs with the usable data_home.
        if (c.message == "holds") {
            setenv("XDG_DATA_HOME", data_home.c_str(), 1);
        } else if (c.message == "cannot make the trash") {
            setenv("XDG_DATA_HOME", (drive / "Keep/k1").c_str(), 1);
        }
        // Taken beforehand because Missing never existed. symlink_status looks at the link itself,
        // so Link counts as present whatever its target.
        const bool existed = fs::exists(fs::symlink_status(c.path));
        const TrashedSubtree done = trash_subtree(c.letter, c.path, test_scan_options());
        EXPECT_FALSE(done.trash.moved) << c.path;
        EXPECT_NE(done.trash.message.find(c.message), std::string::npos)
            << c.path << ": " << done.trash.message;
        EXPECT_EQ(fs::exists(fs::symlink_status(c.path)), existed) << c.path;
    }
    // A mount point cannot be removed while something is mounted on it, so it must go before the
    // drive does. The loop has only EXPECT checks, which do not leave the test early and skip
    // this.
    if (mounted) {
        umount2((drive / "Mounted").c_str(), MNT_DETACH);
    }
    EXPECT_EQ(drive.tree_bytes(), tree_before);
    EXPECT_FALSE(fs::exists(data_home + "/Trash/info/Photos.trashinfo"));
    EXPECT_TRUE(fs::exists(drive / "Old/Photos/Trip/p2"));
}

// A home reached through a link (as /home is on some systems) has its trash where the link
// leads; the levels that the trash lacks are made without following a link.
TEST_F(Trash, TheHomeTrashIsReachedThroughALinkedHome) {
    const std::string home = data_home + "/home";
    const std::string linked = data_home + "/linked-home";
    fs::create_directories(home);
    fs::create_directory_symlink(home, linked);
    const char* given = std::getenv("HOME");
    const std::string home_given = given != nullptr ? given : "";
    setenv("HOME", linked.c_str(), 1);
    // Without it the trash is sought below HOME, in .local/share.
    unsetenv("XDG_DATA_HOME");
    const TrashedSubtree done = trash_subtree('C', drive / "Old/Photos", test_scan_options());
    // HOME goes back before the first ASSERT, which would leave the test at once; TearDown looks
    // after XDG_DATA_HOME and BRIMVIEW_DB but not HOME.
    home_given.empty() ? unsetenv("HOME") : setenv("HOME", home_given.c_str(), 1);
    ASSERT_TRUE(done.trash.moved) << done.trash.message;
    // The reported path keeps the spelling of HOME, link included, while the files themselves are
    // found below the real home.
    EXPECT_EQ(done.trash.trashed_path, linked + "/.local/share/Trash/files/Photos");
    EXPECT_TRUE(fs::exists(home + "/.local/share/Trash/files/Photos/Trip/p2"));
    EXPECT_TRUE(fs::exists(home + "/.local/share/Trash/info/Photos.trashinfo"));
    // The missing level .local was made by the move, and for the owner alone.
    EXPECT_EQ(fs::status(home + "/.local").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(drive / "Old/Photos"));

    // A link planted below the home, where the trash is made, is not followed.
    fs::rename(home + "/.local", home + "/old-local");
    fs::create_directory_symlink(home + "/old-local", home + "/.local");
    setenv("HOME", linked.c_str(), 1);
    const TrashedSubtree refused = trash_subtree('C', drive / "Keep", test_scan_options());
    home_given.empty() ? unsetenv("HOME") : setenv("HOME", home_given.c_str(), 1);
    EXPECT_FALSE(refused.trash.moved);
    EXPECT_NE(refused.trash.message.find("cannot make the trash"), std::string::npos)
        << refused.trash.message;
    EXPECT_TRUE(fs::exists(drive / "Keep/k1"));
}

// What must stay is compared by device and inode, not by the names that lead to it: the
// database named through a linked directory, a cache holding another drive's per-user tree
// files, and a trash named through a link.
TEST_F(Trash, WhatHoldsTheDatabaseTheTreeFilesOrTheTrashIsRefusedWhateverItsName) {
    const std::string home = drive / "home";
    fs::create_directories(drive / "Real/db");
    fs::create_directory_symlink(drive / "Real", drive / "Via");
    // The database has to exist at its new place to have an inode to compare. The variable names
    // it through Via, so comparing the text of the paths would find nothing in common with
    // Real/db.
    fs::copy_file(data_home + "/brimview/scans.sqlite", drive / "Real/db/scans.sqlite");
    setenv("BRIMVIEW_DB", (drive / "Via/db/scans.sqlite").c_str(), 1);

    const TempDir other_drive;
    DriveMap map = drive_map();
    map['D'] = other_drive.path();
    set_drive_map(map);
    const char* given_cache = std::getenv("XDG_CACHE_HOME");
    const std::string cache_given = given_cache != nullptr ? given_cache : "";
    const char* given_home = std::getenv("HOME");
    const std::string home_given = given_home != nullptr ? given_home : "";
    unsetenv("XDG_CACHE_HOME");
    setenv("HOME", home.c_str(), 1);
    // Asked for only after HOME and XDG_CACHE_HOME are changed, since the cases below expect the
    // answer to lie under the drive's home/.cache.
    const std::string other_brim = per_user_brim_dir(other_drive.path());
    fs::create_directories(other_brim);
    std::ofstream(other_brim + "/BRV32.TRE") << "tree";
    // Two levels above the tree files of one drive, the directory that the messages name. The
    // level between them serves as the case that lies in it.
    const std::string drives = fs::path(other_brim).parent_path().parent_path().string();

    // The trash named through a link to the directory that holds it.
    fs::create_directories(drive / "data/Trash/files/Old");
    fs::create_directories(drive / "data/Trash/info");
    fs::create_directory_symlink(drive / "data", drive / "DataLink");

    struct Case {
        std::string path;
        std::string message;
        // The XDG_DATA_HOME of this case. In the table below, the plain data_home is the fixture's
        // member.
        std::string data_home;
    };
    // The database, the tree files' directories and the trash are each tried from right above or
    // at the thing itself and from further up; two cases lie inside instead. Where the message
    // names a place, it is in the spelling of the environment, such as Via or DataLink.
    const std::vector<Case> cases = {
        {drive / "Real/db", "holds the scan database " + drive / "Via/db/scans.sqlite", data_home},
        {drive / "Real", "holds the scan database", data_home},
        {home + "/.cache", "holds the per-user tree files' directories " + drives, data_home},
        {home, "holds the per-user tree files' directories", data_home},
        {fs::path(other_brim).parent_path().string(), "lies in the per-user tree files'",
         data_home},
        {drive / "data/Trash", "holds the trash " + drive / "DataLink/Trash", drive / "DataLink"},
        {drive / "data", "holds the trash", drive / "DataLink"},
        {drive / "data/Trash/files/Old", "lies in the trash " + drive / "DataLink/Trash",
         drive / "DataLink"},
    };
    const std::string tree_before = drive.tree_bytes();
    for (const Case& c : cases) {
        setenv("XDG_DATA_HOME", c.data_home.c_str(), 1);
        const TrashedSubtree done = trash_subtree('C', c.path, test_scan_options());
        EXPECT_FALSE(done.trash.moved) << c.path;
        // The message opens with the path as the caller gave it, not as it was resolved.
        EXPECT_TRUE(done.trash.message.starts_with(c.path + ": ")) << done.trash.message;
        EXPECT_NE(done.trash.message.find(c.message), std::string::npos)
            << c.path << ": " << done.trash.message;
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(c.path))) << c.path;
    }
    // The first five cases name this data home, and a refusal must not even begin a trash there.
    EXPECT_FALSE(fs::exists(data_home + "/Trash/files"));
    EXPECT_TRUE(fs::exists(drive / "Real/db/scans.sqlite"));
    EXPECT_TRUE(fs::exists(other_brim + "/BRV32.TRE"));
    // The info directory existed beforehand, so an info file written ahead of a refused move would
    // be seen here.
    EXPECT_TRUE(fs::is_empty(drive / "data/Trash/info"));
    EXPECT_EQ(drive.tree_bytes(), tree_before);

    // The fixture does not restore these two. Only EXPECT checks come before this, so a failed one
    // does not skip it.
    setenv("XDG_CACHE_HOME", cache_given.c_str(), 1);
    home_given.empty() ? unsetenv("HOME") : setenv("HOME", home_given.c_str(), 1);
}

} // namespace

namespace {

// A rename cannot cross file systems, so a directory on a mounted drive goes to a trash at the top
// of its own file system, named after the user id, and not to the one in the home.
TEST(TrashOfAnotherFileSystem, GoesToTheTrashAtTheTopOfThatFileSystem) {
    ScanDrive drive(true);
    if (!drive.in_memory()) {
        GTEST_SKIP() << "the test may not mount a file system of its own";
    }
    const TempDir home;
    const char* given = std::getenv("XDG_DATA_HOME");
    const std::string data_home_given = given != nullptr ? given : "";
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("BRIMVIEW_DB", (home / "scans.sqlite").c_str(), 1);
    drive.file("Big/b", 4096);
    drive.file("Keep/k", 10);
    scan_drive('C', test_scan_options());
    scan_drive('C', test_scan_options());
    const TrashedSubtree done = trash_subtree('C', drive / "Big", test_scan_options());
    ASSERT_TRUE(done.trash.moved) << done.trash.message;
    const std::string trash = drive / (".Trash-" + std::to_string(geteuid()));
    EXPECT_EQ(done.trash.trashed_path, trash + "/files/Big");
    EXPECT_TRUE(fs::exists(trash + "/files/Big/b"));
    // The home trash must not be made either, not even empty.
    EXPECT_FALSE(fs::exists(home / "data/Trash"));
    // The info file names the directory relative to the top of its file system.
    EXPECT_TRUE(text_of(trash + "/info/Big.trashinfo").starts_with("[Trash Info]\nPath=Big\n"));
    ASSERT_TRUE(done.update.done) << done.update.message;
    // The new trash lies on the scanned drive, so the update has to record both that Big is gone
    // and that the trash directory has appeared.
    const std::string updated = drive.tree_bytes();
    scan_drive('C', test_scan_options());
    EXPECT_EQ(updated, drive.tree_bytes());
    data_home_given.empty() ? unsetenv("XDG_DATA_HOME")
                            : setenv("XDG_DATA_HOME", data_home_given.c_str(), 1);
    unsetenv("BRIMVIEW_DB");
}

} // namespace

namespace {

// A directory swapped, while it is moved to the trash, for a link to a victim's directory: an
// attacker exchanges att/swap (a real directory) and att/link (the link) as fast as it can.
class TrashRace : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            if (const char* given = std::getenv(name)) {
                saved.emplace_back(name, given);
            }
        }
        // Puts the home trash on the same drive as att/swap, so that a move is a rename within one
        // tree.
        setenv("HOME", (drive / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (drive / "home/.local/share").c_str(), 1);
        drive.file("victim/secret", 5000);
        chmod((drive / "victim").c_str(), 0700);
        fs::create_directories(drive / "att");
        // Device and inode stay the same through renames, so they identify the directory wherever
        // it ends up.
        victim = inode_of(drive / "victim", true);
    }
    void TearDown() override {
        // Runs after a failed test too, so the endless child does not outlive it. A second call
        // does nothing, as swapper is -1 by then.
        stop_swapper();
        unsetenv("HOME");
        unsetenv("XDG_DATA_HOME");
        for (const auto& [name, value] : saved) {
            setenv(name.c_str(), value.c_str(), 1);
        }
    }

    // With follow a link gives the identity of its target, without it that of the link. A path
    // that cannot be read gives {0, 0}, which the caller sees as a mismatch with the victim.
    static std::pair<dev_t, ino_t> inode_of(const std::string& path, bool follow) {
        struct stat st {};
        if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) {
            return {0, 0};
        }
        return {st.st_dev, st.st_ino};
    }

    // The exchange, forever: what the attacker's process runs.
    void swap_forever() const {
        const int fd = open((drive / "att").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        while (true) {
            // The exchange is atomic: both names exist at every moment and only what they stand
            // for changes. While one is missing the call fails and the loop tries again.
            renameat2(fd, "swap", fd, "link", RENAME_EXCHANGE);
        }
    }
    void start_swapper() {
        swapper = fork();
        // The child stays in the endless loop and so never runs the rest of the test.
        if (swapper == 0) {
            swap_forever();
        }
    }
    void stop_swapper() {
        // A failed fork leaves -1 here, and kill would take that as every process it may signal.
        if (swapper > 0) {
            kill(swapper, SIGKILL);
            // Waits for the child's end, so no exchange can happen after this returns.
            waitpid(swapper, nullptr, 0);
        }
        swapper = -1;
    }

    // Puts back whichever of att/swap and att/link the last move took (the swapper cannot
    // exchange while one is missing): a fresh real directory, or the link to the victim.
    void restore() {
        const std::string names[2] = {drive / "att/swap", drive / "att/link"};
        for (int k = 0; k < 2; ++k) {
            if (fs::exists(fs::symlink_status(names[k]))) {
                continue;
            }
            // The survivor tells what is missing: beside a link a directory, otherwise the link.
            // With both gone, as at the start, k = 0 finds no link at att/link and makes att/swap
            // the link; k = 1 then sees that link and makes att/link the directory.
            if (fs::is_symlink(fs::symlink_status(names[1 - k]))) {
                fs::create_directory(names[k]);
                if (attacker != nullptr) {
                    // When another user does the swapping, the fresh directory belongs to them,
                    // like att itself.
                    chown(names[k].c_str(), attacker->uid(), attacker->gid());
                }
            } else {
                fs::create_directory_symlink(drive / "victim", names[k]);
            }
        }
    }

    // Moves att/swap to the trash again and again for a few seconds; the first fault seen, if
    // any: the victim's directory touched or in the trash, something other than the checked
    // directory moved, or a refusal without its reason.
    std::string race() {
        const std::string trash_files = drive / "home/.local/share/Trash/files";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        // Ends after three seconds or 2000 rounds, whichever comes first.
        while (std::chrono::steady_clock::now() < until && rounds < 2000) {
            restore();
            ++rounds;
            const TrashOutcome outcome = move_to_trash('C', drive / "att/swap");
            // Checked after refusals as well as moves. The link is not followed, so a link put in
            // the victim's place would also count as a change.
            if (inode_of(drive / "victim", false) != victim ||
                !fs::exists(drive / "victim/secret")) {
                return "the victim's directory changed";
            }
            // A link in the trash fails the directory test, and the victim itself is known by its
            // inode. A refusal is a proper outcome too, since att/swap may be the link at that
            // moment.
            if (outcome.moved) {
                ++moved;
                const fs::file_status moved_status = fs::symlink_status(outcome.trashed_path);
                if (!fs::is_directory(moved_status) ||
                    inode_of(outcome.trashed_path, true) == victim) {
                    return "not the checked directory went to the trash: " + outcome.trashed_path +
                           " (round " + std::to_string(rounds) + ")";
                }
            } else if (outcome.message.find(drive / "att/swap") == std::string::npos) {
                return "a refusal without the path: " + outcome.message;
            }
        }
        // A last look at everything in the trash, which also catches an entry that no round
        // reported as moved. The directory may be missing if nothing ever got there.
        if (fs::exists(trash_files)) {
            for (const auto& entry : fs::directory_iterator(trash_files)) {
                if (entry.is_symlink() || inode_of(entry.path(), true) == victim) {
                    return "the victim's directory is in the trash: " + entry.path().string();
                }
            }
        }
        return "";
    }

    ScanDrive drive;
    std::pair<dev_t, ino_t> victim;
    pid_t swapper = -1;
    // Not owned: points to a local of the test that sets it, which is gone by TearDown. Null while
    // the test's own user does the swapping.
    const OtherUser* attacker = nullptr;
    int rounds = 0;
    int moved = 0;
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(TrashRace, OnlyTheCheckedDirectoryIsMovedWhileALinkIsSwappedIn) {
    // att is still empty here, so the exchanges fail until the first round of race() calls
    // restore().
    start_swapper();
    const std::string fault = race();
    stop_swapper();
    EXPECT_EQ(fault, "") << rounds << " rounds, " << moved << " moved";
    // If every round were refused, no fault would be seen and nothing tested, so at least one move
    // must have succeeded.
    EXPECT_GT(moved, 0) << "in " << rounds << " rounds";
}

TEST_F(TrashRace, OnlyTheCheckedDirectoryIsMovedWhileAnotherUserSwaps) {
    OtherUser other;
    if (!other.exists()) {
        GTEST_SKIP() << other.skip_reason();
    }
    drive.open_to_everyone();
    // Renaming entries takes write permission on the directory that holds them.
    chown((drive / "att").c_str(), other.uid(), other.gid());
    // Set before restore(), which otherwise would not hand over the directory it makes.
    attacker = &other;
    restore();
    other.start_as([this] { swap_forever(); });
    const std::string fault = race();
    // This swapper is not the fixture's: swapper stays -1, so stop_swapper() in TearDown would not
    // end it.
    other.stop();
    EXPECT_EQ(fault, "") << rounds << " rounds, " << moved << " moved";
    EXPECT_GT(moved, 0) << "in " << rounds << " rounds";
}

} // namespace

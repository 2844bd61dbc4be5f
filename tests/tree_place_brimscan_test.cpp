// brimscan as a user runs it on a directory that has no BRIM of its own: scan, tree, files and
// rescan leave the directory exactly as it was and keep the tree file in the per-user place;
// --tree-file-on-drive puts it in the directory's own BRIM, which later scans keep; reading
// takes the newer of the two.
#include "brimscan_run.h"
#include "temp_dir.h"
#include "tree_snapshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

// A directory to scan beside a cache of its own, while it lives; nothing asks for the tree
// file on the drive (BRIMVIEW_TREE_ON_DRIVE=0, which asks nothing, as brimscan_run would
// otherwise ask).
class Scanned {
  public:
    Scanned() {
        std::filesystem::create_directories(dir() + "/A/inner");
        std::ofstream(dir() + "/A/inner/data.bin") << std::string(2345, 'd');
        std::ofstream(dir() + "/top.txt") << "top";
        setenv("XDG_CACHE_HOME", (temp / "cache").c_str(), 1);
        setenv("BRIMVIEW_TREE_ON_DRIVE", "0", 1);
    }
    ~Scanned() {
        unsetenv("XDG_CACHE_HOME");
        unsetenv("BRIMVIEW_TREE_ON_DRIVE");
    }
    std::string dir() const { return temp / "work"; }
    // $XDG_CACHE_HOME/brimview/drives/<the root with "/" written %2F>/BRIM/BRV32.TRE
    std::string per_user_tree_file() const {
        std::string escaped;
        for (char c : dir()) {
            escaped += c == '/' ? std::string("%2F") : std::string(1, c);
        }
        return temp / "cache/brimview/drives/" + escaped + "/BRIM/BRV32.TRE";
    }
    std::string own_tree_file() const { return dir() + "/BRIM/BRV32.TRE"; }

  private:
    TempDir temp;
};

time_t modified(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

void set_modified(const std::string& path, time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// What the tree file lists, as `brimscan tree --tree-file` prints it.
std::string tree_listing(const std::string& dir) {
    const ProgramRun run = brimscan({"tree", dir, "--tree-file"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return run.out;
}

// True when the listing has a row for the top-level or deeper directory name ("└─name ...").
bool lists(const std::string& listing, const std::string& name) {
    return listing.find("\u2500" + name + " ") != std::string::npos;
}

} // namespace

TEST(TreePlaceBrimscan, CommandsOnADirectoryWithoutABrimLeaveItAsItWas) {
    const Scanned scanned;
    age_tree(scanned.dir());
    const std::string before = tree_snapshot(scanned.dir());
    ASSERT_FALSE(before.empty());

    const ProgramRun scan = brimscan({"scan", scanned.dir()});
    EXPECT_EQ(scan.exit_code, 0) << scan.err;
    EXPECT_EQ(scan.err, "") << "the per-user place is no news";
    EXPECT_EQ(scan.out, "");
    EXPECT_EQ(tree_snapshot(scanned.dir()), before) << "after brimscan scan";
    ASSERT_TRUE(std::filesystem::exists(scanned.per_user_tree_file()));
    EXPECT_EQ(std::filesystem::file_size(scanned.per_user_tree_file()), 3u * 157)
        << "the root, A and A\\INNER; no BRIM";

    const std::string listing = tree_listing(scanned.dir());
    EXPECT_TRUE(lists(listing, "inner")) << listing;
    EXPECT_FALSE(lists(listing, "BRIM")) << listing;
    const ProgramRun files = brimscan({"files", scanned.dir()});
    EXPECT_EQ(files.exit_code, 0) << files.err;
    EXPECT_NE(files.out.find(scanned.dir() + "/A/inner/data.bin"), std::string::npos) << files.out;
    const ProgramRun rescan = brimscan({"rescan", scanned.dir(), scanned.dir() + "/A"});
    EXPECT_EQ(rescan.exit_code, 0) << rescan.err;
    EXPECT_EQ(tree_snapshot(scanned.dir()), before) << "after tree, files and rescan";

    // Asked for, the tree file goes in the directory's own BRIM, and stays there unasked.
    const ProgramRun on_drive = brimscan({"scan", "--tree-file-on-drive", scanned.dir()});
    EXPECT_EQ(on_drive.exit_code, 0) << on_drive.err;
    EXPECT_EQ(on_drive.err, "");
    ASSERT_TRUE(std::filesystem::exists(scanned.own_tree_file()));
    EXPECT_EQ(std::filesystem::file_size(scanned.own_tree_file()), 4u * 157) << "BRIM too";
    const time_t per_user_time = modified(scanned.per_user_tree_file());
    set_modified(scanned.own_tree_file(), 946684800);
    ASSERT_EQ(brimscan({"scan", scanned.dir()}).exit_code, 0);
    EXPECT_GT(modified(scanned.own_tree_file()), 946684800) << "the drive's BRIM keeps it";
    EXPECT_EQ(modified(scanned.per_user_tree_file()), per_user_time);
}

TEST(TreePlaceBrimscan, ReadingTakesTheNewerOfThePerUserAndTheDrivesOwnTreeFile) {
    const Scanned scanned;
    ASSERT_EQ(brimscan({"scan", scanned.dir()}).exit_code, 0);
    std::filesystem::create_directories(scanned.dir() + "/LATER");
    ASSERT_EQ(brimscan({"scan", "--tree-file-on-drive", scanned.dir()}).exit_code, 0);
    ASSERT_TRUE(std::filesystem::exists(scanned.per_user_tree_file()));
    ASSERT_TRUE(std::filesystem::exists(scanned.own_tree_file()));

    const time_t now = modified(scanned.own_tree_file());
    EXPECT_TRUE(lists(tree_listing(scanned.dir()), "LATER")) << "the drive's own is newer";
    set_modified(scanned.own_tree_file(), now - 3600);
    set_modified(scanned.per_user_tree_file(), now - 60);
    const std::string older_own = tree_listing(scanned.dir());
    EXPECT_FALSE(lists(older_own, "LATER")) << "the per-user one is newer: " << older_own;
    EXPECT_TRUE(lists(older_own, "inner")) << older_own;
    set_modified(scanned.per_user_tree_file(), now - 7200);
    EXPECT_TRUE(lists(tree_listing(scanned.dir()), "LATER")) << "the drive's own is newer again";
}

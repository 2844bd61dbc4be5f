// Where a scan writes the tree file: on the drive when it carries a BRIM of its own or the user
// asks for it there and may write it, else in a BRIM of the user's own under the cache
// directory, leaving the drive as it was; never through a link planted on the way, and private
// (the directories 0700, the file 0600) wherever it is. Scans run as nobody when the test runs
// as root, so that ownership and permissions bite.
#include "fixture_texts.h"
#include "platform/brim_dir.h"
#include "scan/drive_scan.h"
#include "scan_child.h"
#include "scan_fixture.h"
#include "temp_dir.h"
#include "tree_snapshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uid_t nobody = 65534;
const bool as_root = geteuid() == 0;

mode_t mode_of(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Gives a path to the user who scans (nobody when the test runs as root).
void give_to_scanner(const std::string& path) {
    if (as_root) {
        lchown(path.c_str(), nobody, nobody);
    }
}

// The cache directory, made and owned by the user who scans.
void make_cache(const ScanDrive& drive) {
    ASSERT_EQ(mkdir(drive.cache().c_str(), 0700), 0);
    give_to_scanner(drive.cache());
}

std::vector<std::string> paths(const std::vector<TreeRecord>& records) {
    std::vector<std::string> out;
    for (const TreeRecord& record : records) {
        out.push_back(record.path.str());
    }
    return out;
}

std::vector<TreeRecord> records_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<TreeRecord> out(bytes.size() / sizeof(TreeRecord));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(TreeRecord));
    return out;
}

ChildEnd scan_as_scanner() {
    return run_in_child([] { scan_drive('C', test_scan_options()); }, true);
}

TEST(BrimPlace, TheTreeFileGoesWhereTheUserMayWriteAndIsPrivate) {
    struct Case {
        const char* what;
        bool root_only;
        std::function<void(const ScanDrive&)> prepare; // the drive's root as the scanner finds it
        bool on_drive;
    };
    const std::vector<Case> cases = {
        {"a root the user owns", false, [](const ScanDrive& d) { give_to_scanner(d.root()); },
         true},
        {"a BRIM the user owns in a root the user may not write", true,
         [](const ScanDrive& d) {
             d.dir("BRIM");
             give_to_scanner(d / "BRIM");
         },
         true},
        {"a root the user may not write", false,
         [](const ScanDrive& d) {
             if (!as_root) {
                 chmod(d.root().c_str(), 0555);
             }
         },
         false},
        {"a world-writable root of another user, as /tmp is", true,
         [](const ScanDrive& d) { chmod(d.root().c_str(), 01777); }, false},
        {"a world-writable BRIM of another user", true,
         [](const ScanDrive& d) {
             d.dir("BRIM");
             chmod((d / "BRIM").c_str(), 0777);
         },
         false},
    };
    for (const Case& c : cases) {
        if (c.root_only && !as_root) {
            continue; // only root can make a directory that belongs to another user
        }
        ScanDrive drive;
        drive.file("A/B/f", 100);
        drive.open_to_everyone();
        make_cache(drive);
        c.prepare(drive);
        const bool had_brim = std::filesystem::exists(drive / "BRIM");
        const ChildEnd end = scan_as_scanner();
        ASSERT_EQ(end.exit_code, 99) << c.what << ": " << end.error_output;
        chmod(drive.root().c_str(), 0755);
        const std::string dir = c.on_drive ? drive / "BRIM" : per_user_brim_dir(drive.root());
        EXPECT_EQ(mode_of(dir + "/BRV32.TRE"), 0600u) << c.what;
        if (!c.on_drive) {
            for (std::string at = dir; at != drive.cache(); at = at.substr(0, at.rfind('/'))) {
                EXPECT_EQ(mode_of(at), 0700u) << c.what << ": " << at;
            }
            EXPECT_EQ(std::filesystem::exists(drive / "BRIM"), had_brim) << c.what;
            EXPECT_FALSE(std::filesystem::exists(drive / "BRIM/BRV32.TRE")) << c.what;
        } else if (!had_brim) {
            EXPECT_EQ(mode_of(dir), 0700u) << c.what;
        }
        // A BRIM elsewhere is no directory of the drive: no record, and no refresh of one.
        std::vector<std::string> expected{"C:\\", "C:\\A", "C:\\A\\B"};
        if (c.on_drive || had_brim) {
            expected.push_back("C:\\BRIM");
        }
        const auto records = records_of(dir + "/BRV32.TRE");
        EXPECT_EQ(paths(records), expected) << c.what;
        EXPECT_EQ(records[0].subtree_count.get(), static_cast<int16_t>(expected.size())) << c.what;
    }
}

// A cache directory that the user names but that does not exist yet is made, even in a
// world-writable directory of another user such as /tmp, as `mkdir -p` would make it; below
// it everything is the user's.
TEST(BrimPlace, AMissingCacheDirectoryIsMadeWhereTheUserNamedIt) {
    ScanDrive drive;
    drive.file("A/f", 100);
    drive.open_to_everyone();
    const std::string above = drive.cache().substr(0, drive.cache().rfind('/'));
    chmod(above.c_str(), 01777);
    if (!as_root) {
        chmod(drive.root().c_str(), 0555);
    }
    const ChildEnd end = scan_as_scanner();
    chmod(drive.root().c_str(), 0755);
    chmod(above.c_str(), 0700);
    ASSERT_EQ(end.exit_code, 99) << end.error_output;
    EXPECT_EQ(mode_of(drive.cache()), 0700u);
    EXPECT_EQ(mode_of(per_user_brim_dir(drive.root()) + "/BRV32.TRE"), 0600u);
}

// Links planted on the way to the per-user tree file, pointing at a directory (or a file)
// the scanner could write: the scan fails with one of its reports and writes nothing there.
TEST(BrimPlace, PlantedLinksOnTheWayToThePerUserTreeFileAreNeverFollowed) {
    for (const char* planted :
         {"brimview", "brimview/drives", "drives/<root>", "BRIM", "BRIM/BRV32.TRE"}) {
        ScanDrive drive;
        drive.file("A/f", 10);
        drive.open_to_everyone();
        if (!as_root) {
            chmod(drive.root().c_str(), 0555);
        }
        make_cache(drive);
        TempDir victim_place;
        chmod(victim_place.path().c_str(), 0755);
        const std::string victim = victim_place / "victim";
        ASSERT_EQ(mkdir(victim.c_str(), 0777), 0);
        give_to_scanner(victim);
        victim_place.make_file("victim/file", 7);
        give_to_scanner(victim + "/file");

        const std::string brim = per_user_brim_dir(drive.root());
        const std::string below = brim.substr(drive.cache().size() + 1); // brimview/drives/.../BRIM
        std::vector<std::string> chain;
        for (size_t at = 0; at <= below.size();) {
            size_t slash = below.find('/', at);
            if (slash == std::string::npos) {
                slash = below.size();
            }
            chain.push_back(below.substr(0, slash));
            at = slash + 1;
        }
        const std::string planted_text = planted;
        // The component to replace by a link, and the target.
        std::string link;
        std::string target = victim;
        if (planted_text == "brimview") {
            link = chain[0];
        } else if (planted_text == "brimview/drives") {
            link = chain[1];
        } else if (planted_text == "drives/<root>") {
            link = chain[2];
        } else if (planted_text == "BRIM") {
            link = chain[3];
        } else {
            link = chain[3] + "/BRV32.TRE";
            target = victim + "/file";
        }
        for (const std::string& dir : chain) {
            if (dir.size() < link.size() && link.starts_with(dir + "/")) {
                ASSERT_EQ(mkdir((drive.cache() + "/" + dir).c_str(), 0700), 0);
                give_to_scanner(drive.cache() + "/" + dir);
            }
        }
        ASSERT_EQ(symlink(target.c_str(), (drive.cache() + "/" + link).c_str()), 0);

        const ChildEnd end = scan_as_scanner();
        EXPECT_EQ(end.exit_code, 0) << planted;
        EXPECT_TRUE(end.error_output == brim_directory_error ||
                    end.error_output == tree_file_creation_error(5))
            << planted << ": " << end.error_output;
        std::vector<std::string> in_victim;
        for (const auto& entry : std::filesystem::directory_iterator(victim)) {
            in_victim.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(in_victim, std::vector<std::string>{"file"}) << planted;
        EXPECT_EQ(std::filesystem::file_size(victim + "/file"), 7u) << planted;
    }
}

} // namespace

namespace {

// A small tree of every kind of entry the walk meets, its times set long ago: files of a few
// bytes with contents, an empty directory, a directory of mode 0750, a link and a hidden file.
void make_varied_tree(const ScanDrive& drive) {
    drive.file("A/B/f", 100);
    std::ofstream(drive / "A/notes.txt") << "some text";
    drive.dir("C");
    drive.dir("D/E");
    chmod((drive / "D").c_str(), 0750);
    std::ofstream(drive / ".hidden") << "x";
    symlink("A/B", (drive / "link").c_str());
    age_tree(drive.root());
}

std::vector<std::string> varied_tree_paths(bool with_brim) {
    std::vector<std::string> paths{"C:\\", "C:\\A", "C:\\A\\B", "C:\\C", "C:\\D", "C:\\D\\E"};
    if (with_brim) {
        paths.insert(paths.begin() + 3, "C:\\BRIM");
    }
    return paths;
}

} // namespace

// A drive without a BRIM of its own, scanned as its owner (root when the test runs as root, as
// a scan of /usr would be), twice so that the second replaces the first: nothing in the tree
// changes, not a byte, a mode or a time, and the tree file lies in the per-user place, listing
// no directory of its own.
TEST(BrimPlace, AScanLeavesADriveWithoutABrimOfItsOwnAsItWas) {
    ScanDrive drive;
    drive.place_tree_file_by_default();
    make_varied_tree(drive);
    const std::string before = tree_snapshot(drive.root());
    ASSERT_FALSE(before.empty());
    for (int scan = 1; scan <= 2; ++scan) {
        const ChildEnd end = run_in_child([] { scan_drive('C', test_scan_options()); });
        ASSERT_EQ(end.exit_code, 99) << scan << ": " << end.error_output;
        EXPECT_EQ(tree_snapshot(drive.root()), before) << "scan " << scan;
        EXPECT_EQ(drive.per_user_tree_file(), drive.cache() + "/brimview/drives/" +
                                                  escaped_root_name(drive.root()) +
                                                  "/BRIM/BRV32.TRE");
        EXPECT_EQ(mode_of(drive.per_user_tree_file()), 0600u);
        const auto records = drive.records(drive.per_user_tree_file());
        EXPECT_EQ(paths(records), varied_tree_paths(false)) << "scan " << scan;
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records[0].subtree_count.get(), 6);
    }
}

// Where the tree file goes: the per-user place unless the drive carries a BRIM the user may
// write, or the user asks for it on the drive (BRIMVIEW_TREE_ON_DRIVE=1, or for the letter as
// brimscan scan --tree-file-on-drive and Options > Tree File on the Drive ask). Wherever it goes
// but the drive's own BRIM, the drive is left as it was.
TEST(BrimPlace, TheTreeFileGoesOnTheDriveOnlyWhenItCarriesABrimOrTheUserAsks) {
    struct Case {
        const char* what;
        const char* variable; // BRIMVIEW_TREE_ON_DRIVE, or nullptr for none
        char asked_letter;    // the letter asked for on the drive, or 0
        const char* brim;     // what the drive carries at BRIM: "", "dir", "dir+file", "link"
        bool root_only;       // needs root, to give BRIM to root while nobody scans
        bool on_drive;
    };
    const std::vector<Case> cases = {
        {"nothing asked, no BRIM", nullptr, 0, "", false, false},
        {"BRIMVIEW_TREE_ON_DRIVE=1", "1", 0, "", false, true},
        {"BRIMVIEW_TREE_ON_DRIVE=0", "0", 0, "", false, false},
        {"BRIMVIEW_TREE_ON_DRIVE=yes", "yes", 0, "", false, false},
        {"asked for drive C", nullptr, 'C', "", false, true},
        {"asked for drive c, in lower case", nullptr, 'c', "", false, true},
        {"asked for drive D only", nullptr, 'D', "", false, false},
        {"a BRIM of the user's own that the drive carries", nullptr, 0, "dir", false, true},
        {"a BRIM the drive carries with an old tree file", nullptr, 0, "dir+file", false, true},
        {"a link of the user's own where BRIM would be", nullptr, 0, "link", false, false},
        {"root's BRIM, which the user may not write", nullptr, 0, "root's dir", true, false},
    };
    for (const Case& c : cases) {
        if (c.root_only && !as_root) {
            continue;
        }
        ScanDrive drive;
        drive.place_tree_file_by_default();
        drive.file("A/B/f", 100);
        drive.dir("C");
        drive.dir("D/E");
        drive.open_to_everyone();
        make_cache(drive);
        const std::string brim = drive / "BRIM";
        const std::string kind = c.brim;
        if (kind.starts_with("dir") || kind == "root's dir") {
            ASSERT_EQ(mkdir(brim.c_str(), kind == "root's dir" ? 0755 : 0700), 0);
            if (kind == "dir+file") {
                std::ofstream(brim + "/BRV32.TRE") << "an old tree file";
            }
        } else if (kind == "link") {
            ASSERT_EQ(symlink("A", brim.c_str()), 0);
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(drive.root())) {
            if (kind != "root's dir" || entry.path() != brim) {
                give_to_scanner(entry.path().string());
            }
        }
        give_to_scanner(drive.root());
        age_tree(drive.root());
        const std::string before = tree_snapshot(drive.root());
        const ChildEnd end = run_in_child(
            [&] {
                if (c.variable != nullptr) {
                    setenv("BRIMVIEW_TREE_ON_DRIVE", c.variable, 1);
                }
                if (c.asked_letter != 0) {
                    ask_tree_file_on_drive(c.asked_letter, true);
                }
                scan_drive('C', test_scan_options());
            },
            true);
        ASSERT_EQ(end.exit_code, 99) << c.what << ": " << end.error_output;
        const std::string tree_file = c.on_drive ? brim + "/BRV32.TRE" : drive.per_user_tree_file();
        EXPECT_EQ(mode_of(tree_file), 0600u) << c.what;
        std::vector<std::string> expected{"C:\\",  "C:\\A", "C:\\A\\B",
                                          "C:\\C", "C:\\D", "C:\\D\\E"};
        if (c.on_drive || kind.ends_with("dir")) {
            expected.insert(expected.begin() + 3, "C:\\BRIM");
        }
        EXPECT_EQ(paths(drive.records(tree_file)), expected) << c.what;
        if (c.on_drive) {
            EXPECT_EQ(mode_of(brim), 0700u) << c.what;
            EXPECT_FALSE(std::filesystem::exists(drive.per_user_tree_file())) << c.what;
        } else {
            EXPECT_EQ(tree_snapshot(drive.root()), before) << c.what;
        }
    }
}

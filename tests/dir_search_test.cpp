/*
 * Checks directory listings against real files made in a temporary directory, from attribute bytes
 * and mount marks to sorting and the conversion of names. list_directory() takes a native path and
 * returns everything at once, while DirSearch takes a DOS path with a mask and hands over one
 * entry per call. DirSearch therefore needs the drive map set first, and find_next() continues the
 * search that find_first() began on the same object.
 */
#include "platform/dir_search.h"

#include "platform/drives.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Native names are unique within a directory, so no entry overwrites another. The tests look names
// up with at(), which throws if an entry is missing.
std::map<std::string, DirEntry> by_native_name(const std::vector<DirEntry>& entries) {
    std::map<std::string, DirEntry> out;
    for (const auto& e : entries) {
        out[e.native_name] = e;
    }
    return out;
}
} // namespace

TEST(DirSearch, AttributeBytesOfDirectoriesFilesAndLinks) {
    TempDir dir;
    dir.make_dirs("plain");
    dir.make_dirs(".hidden");
    dir.make_dirs("readonly");
    chmod((dir / "readonly").c_str(), 0555);
    dir.make_file("file.txt", 1234);
    dir.make_file("ro.txt", 7);
    chmod((dir / "ro.txt").c_str(), 0444);
    symlink("plain", (dir / "link").c_str());
    mkfifo((dir / "fifo").c_str(), 0644);

    auto entries = by_native_name(list_directory(dir.path(), false));
    // The values are sums of the DOS attribute bits: 0x01 read-only, 0x02 hidden, 0x04 system,
    // 0x10 directory, 0x20 archive. A hidden directory is thus 0x10 + 0x02 = 0x12.
    EXPECT_EQ(entries.at("plain").attr, 0x10);
    EXPECT_EQ(entries.at(".hidden").attr, 0x12);
    EXPECT_EQ(entries.at("readonly").attr, 0x11);
    EXPECT_EQ(entries.at("file.txt").attr, 0x20);
    EXPECT_EQ(entries.at("file.txt").size, 1234);
    EXPECT_EQ(entries.at("ro.txt").attr, 0x21);
    EXPECT_EQ(entries.at("link").attr, 0x00); // a link is not followed
    EXPECT_EQ(entries.at("link").size, 5);    // its own size: the length of "plain"
    EXPECT_EQ(entries.at("fifo").attr, 0x04); // neither file, directory nor link
    EXPECT_EQ(entries.at("plain").size, 0);
    EXPECT_FALSE(entries.at("plain").mount_point);
}

TEST(DirSearch, MountPointsAreMarked) {
    struct stat root {
    }, proc{};
    // Differing device numbers show that /proc is a file system of its own. Where it is not, there
    // is no mount point to find.
    if (stat("/", &root) != 0 || stat("/proc", &proc) != 0 || root.st_dev == proc.st_dev) {
        GTEST_SKIP() << "no separate /proc here";
    }
    auto entries = by_native_name(list_directory("/", false));
    EXPECT_TRUE(entries.at("proc").mount_point);
}

TEST(DirSearch, SortedWithoutCaseDotsFirstAndUniqueDosNames) {
    TempDir dir;
    for (const char* name : {"beta", "Alpha", "alpha", "_x", "caf\xC3\xA9", "caf\xC3\x28",
                             "caf\xE2\x82\xAC", "a\\b", "a?b"}) {
        dir.make_dirs(name);
    }
    auto entries = list_directory(dir.path(), true);
    std::vector<std::string> native, dos;
    for (const auto& e : entries) {
        native.push_back(e.native_name);
        dos.push_back(e.name);
    }
    // Names compare in lower case: "_" (0x5F) comes before "a" (0x61), though it would follow "A".
    // "Alpha" and "alpha" tie and fall back to byte order.
    EXPECT_EQ(native,
              (std::vector<std::string>{".", "..", "_x", "a?b", "a\\b", "Alpha", "alpha", "beta",
                                        "caf\xC3\x28", "caf\xC3\xA9", "caf\xE2\x82\xAC"}));
    // The backslash in "a\b" becomes "?", which collides with the real "a?b", so the later one
    // gets "~2".
    EXPECT_EQ(dos, (std::vector<std::string>{".", "..", "_x", "a?b", "a?b~2", "Alpha", "alpha",
                                             "beta", "caf?(", "caf\x82", "caf?"}));
}

TEST(DirSearch, FindFirstReportsDotsBelowTheRootOnlyAndFiltersByMask) {
    TempDir dir;
    dir.make_dirs("SUB/.hid");
    dir.make_file("SUB/f.txt");
    set_drive_map({{'C', dir.path()}});
    DirSearch search;
    DirEntry entry;
    // 0x3F has all six attribute bits set, so nothing is filtered out.
    ASSERT_TRUE(search.find_first("C:\\*.*", 0x3F, entry));
    EXPECT_EQ(entry.name, "SUB");
    EXPECT_FALSE(search.find_next(entry));

    std::vector<std::string> names;
    for (bool more = search.find_first("C:\\SUB\\*.*", 0x3F, entry); more;
         more = search.find_next(entry)) {
        names.push_back(entry.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", ".hid", "f.txt"}));

    names.clear();
    // With an empty mask the directories drop out, but f.txt stays: its archive bit does not need
    // to be asked for.
    for (bool more = search.find_first("C:\\SUB\\*.*", 0x00, entry); more;
         more = search.find_next(entry)) {
        names.push_back(entry.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"f.txt"}));
    EXPECT_FALSE(search.find_first("C:\\MISSING\\*.*", 0x3F, entry));
}

TEST(DirSearch, UnreadableDirectoryListsNothing) {
    // Permission bits do not stop root, so the listing would not be empty.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads every directory";
    }
    TempDir dir;
    dir.make_file("locked/f.txt");
    chmod((dir / "locked").c_str(), 0000);
    // Even "." and ".." are absent, although the same flag yields them for a readable directory.
    EXPECT_TRUE(list_directory(dir / "locked", true).empty());
}

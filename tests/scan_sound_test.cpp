// What the scan does where a Linux disk goes beyond what the tree file's fields were made for:
// sizes and counts that do not fit, paths too long for a record, names with box-drawing
// characters, directories that vanish or cannot be read, mount points and links.
#include "platform/cp437.h"
#include "scan/drive_scan.h"
#include "scan_child.h"
#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Compares the whole path byte for byte and throws when no record has it, so the test fails with
// the path named. The reference points into records, which must outlive its use.
const TreeRecord& find(const std::vector<TreeRecord>& records, const std::string& path) {
    for (const TreeRecord& record : records) {
        if (record.path.str() == path) {
            return record;
        }
    }
    throw std::runtime_error("no record for " + path);
}

bool has(const std::vector<TreeRecord>& records, const std::string& path) {
    for (const TreeRecord& record : records) {
        if (record.path.str() == path) {
            return true;
        }
    }
    return false;
}

// The cumulative text is padded on the left to 12 characters, so this is a field left empty.
// Larger numbers run longer: 999,999,999,999 takes 15.
const std::string blank(12, ' ');
constexpr uid_t nobody = 65534;
constexpr int64_t gib = int64_t{1} << 30;

// The own size stops at 2147483647, but the cumulative text is summed from the unclipped sizes: 3
// GiB gives 3,221,225,472 + 1000 = 3,221,226,472, where the clipped value would have given
// 2,147,484,647. The text has its own ceiling of 999,999,999,999, which the last case passes.
TEST(ScanSound, SizesBeyondTheFieldsSaturateAndTheCumulativeTextKeepsTheFullValue) {
    struct Case {
        const char* what;
        int64_t big_file;
        int64_t small_file;
        int32_t own_size;     // of C:\BIG
        std::string cum_text; // of C:\BIG, which also holds SUB\small
    };
    const std::vector<Case> cases = {
        {"just below the 32-bit limit", 2147483647 - 1000, 1000, 2147483647 - 1000,
         "2,147,483,647"},
        {"3 GiB", 3 * gib, 1000, 2147483647, "3,221,226,472"},
        {"over 999,999,999,999", 1'200'000'000'000, 5, 2147483647, "999,999,999,999"},
    };
    for (const Case& c : cases) {
        ScanDrive drive;
        drive.file("BIG/big", c.big_file);
        drive.file("BIG/SUB/small", c.small_file);
        scan_drive('C', test_scan_options());
        const auto records = drive.records();
        const TreeRecord& big = find(records, "C:\\BIG");
        EXPECT_EQ(big.own_size.get(), c.own_size) << c.what;
        EXPECT_EQ(big.cum_size_text.str(), c.cum_text) << c.what;
        EXPECT_EQ(find(records, "C:\\BIG\\SUB").own_size.get(), c.small_file) << c.what;
    }
}

// Comparing the full total of 3,221,225,472 with the clipped own size would show a difference and
// print a number. With no directory below, the text has to stay blank all the same.
TEST(ScanSound, DirectoryOfSaturatedSizeWithNothingBelowHasABlankCumulativeSize) {
    ScanDrive drive;
    drive.file("BIG/big", 3 * gib);
    scan_drive('C', test_scan_options());
    EXPECT_EQ(find(drive.records(), "C:\\BIG").cum_size_text.str(), blank);
}

TEST(ScanSound, SumsBeyond64BitsSaturate) {
    // Files of the largest size a file may have: a directory of two, and a subtree of two,
    // hold more bytes than 64 bits count.
    ScanDrive drive(true);
    if (!drive.in_memory()) {
        GTEST_SKIP() << "files of 8 EiB need a tmpfs, which only root may mount";
    }
    // One such file still fits a signed 64-bit sum; two come to 2^64 - 2, which does not.
    constexpr int64_t largest = std::numeric_limits<int64_t>::max();
    drive.file("PAIR/a", largest);
    drive.file("PAIR/b", largest);
    drive.file("NEST/a", 1000);
    drive.file("NEST/SUB/b", largest);
    drive.file("NEST/SUB2/c", largest);
    drive.file("DEEP/" + std::string(55, 'x') + "/" + std::string(10, 'y') + "/b", largest);
    drive.file("DEEP/" + std::string(55, 'x') + "/a", largest);
    scan_drive('C', test_scan_options());
    const auto records = drive.records();
    EXPECT_EQ(find(records, "C:\\PAIR").own_size.get(), 2147483647);
    EXPECT_EQ(find(records, "C:\\NEST").cum_size_text.str(), "999,999,999,999");
    EXPECT_EQ(find(records, "C:\\DEEP\\" + std::string(55, 'x')).own_size.get(), 2147483647);
    EXPECT_EQ(records[0].cum_size_text.str(), "999,999,999,999");
}

TEST(ScanSound, MoreThan32767DirectoriesKeepEveryRecordAndSaturateTheCounts) {
    ScanDrive drive(true);
    const int tops = 33;
    const int each = 1000; // 33,000 directories below the tops
    for (int t = 0; t < tops; ++t) {
        // Starting at 100, and at 1000 below, gives names of one length, so their sorted order is
        // the order of the numbers and a record's index can be computed.
        const std::string top = drive / ("T" + std::to_string(100 + t));
        ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
        for (int i = 0; i < each; ++i) {
            ASSERT_EQ(mkdir((top + "/D" + std::to_string(1000 + i)).c_str(), 0755), 0);
        }
    }
    // One file more than the count field's 32767. mknod makes an empty regular file without
    // opening it.
    for (int f = 0; f < 32768; ++f) {
        const std::string file = drive / ("T100/D1000/f" + std::to_string(f));
        ASSERT_EQ(mknod(file.c_str(), S_IFREG | 0644, 0), 0);
    }
    test_scan_options().walk_threads = 4;
    scan_drive('C', test_scan_options());
    const auto records = drive.records();
    // n is 33,035. T132 follows the root, BRIM and 32 tops of 1001 records each, so its index is 2
    // + 32 * 1001 = 32034; D1965 comes 966 later, at 33000, and D1999 is the last, at 33034.
    const size_t n = 1 + 1 + tops + tops * each; // the root, BRIM, the tops and below
    ASSERT_EQ(records.size(), n);
    EXPECT_EQ(records[0].subtree_count.get(), 32767);
    EXPECT_EQ(find(records, "C:\\T100").subtree_count.get(), each + 1);
    EXPECT_EQ(find(records, "C:\\T100\\D1000").file_count.get(), 32767);
    EXPECT_EQ(records[n - 1].path.str(), "C:\\T132\\D1999");
    // T132 is the root's last child, so the column under it is blank; the corner marks D1999 as
    // last in turn, while D1965 still has siblings to come.
    EXPECT_EQ(records[n - 1].tree_line.str(), line("  `-D1999"));
    // Record 33,000: the 966th directory below the 33rd top-level directory.
    EXPECT_EQ(records[33000].path.str(), "C:\\T132\\D1965");
    EXPECT_EQ(records[33000].tree_line.str(), line("  |-D1965"));
}

TEST(ScanSound, DirectoriesTooDeepForARecordAddTheirContentToTheNearestRecordedOne) {
    ScanDrive drive;
    // C:\ + 20 + \ + 20 + \ + 20 = 65 characters; one more level of n characters makes 66 + n.
    const std::string a(20, 'a');
    const std::string b(20, 'b');
    const std::string c(20, 'c');
    const std::string base = a + "/" + b + "/" + c;
    drive.file(base + "/own", 100);
    drive.dir(base + "/x"); // C:\...\x, 67 characters: folded
    drive.file(base + "/x/f1", 10);
    drive.file(base + "/x/deeper/f2", 20);
    drive.file(base + "/x/deeper/deepest/f3", 30);
    drive.file(base + "/xx/f4", 40);        // 68 characters: folded
    drive.dir("d/" + std::string(61, 'e')); // exactly 66 characters: recorded
    drive.file("d/" + std::string(61, 'e') + "/" + std::string(12, 'g') + "/f5", 50);
    scan_drive('C', test_scan_options());
    const auto records = drive.records();
    const std::string recorded = "C:\\" + a + "\\" + b + "\\" + c;
    const TreeRecord& parent = find(records, recorded);
    // The files too deep for a record land here from whatever depth: 100 + 10 + 20 + 30 + 40 = 200
    // bytes in 5 files. The folded directories themselves are not counted, so the subtree stays 1
    // and the cumulative text blank.
    EXPECT_EQ(parent.own_size.get(), 100 + 10 + 20 + 30 + 40);
    EXPECT_EQ(parent.file_count.get(), 1 + 4);
    EXPECT_EQ(parent.subtree_count.get(), 1);
    EXPECT_EQ(parent.cum_size_text.str(), blank);
    const std::string exactly = "C:\\d\\" + std::string(61, 'e');
    ASSERT_EQ(exactly.size(), 66u);
    EXPECT_EQ(find(records, exactly).own_size.get(), 50);
    EXPECT_EQ(find(records, "C:\\d").cum_size_text.str(), "          50");
    for (const TreeRecord& record : records) {
        EXPECT_LE(record.path.size(), 66u);
    }
    EXPECT_EQ(find(records, "C:\\" + a).cum_size_text.str(), "         200");
}

TEST(ScanSound, NamesWithBoxDrawingCharactersAreNeverChangedByTheFormatting) {
    ScanDrive drive;
    drive.make_box_drawing_names();
    scan_drive('C', test_scan_options());
    const auto records = drive.records();
    // The names hold the code page 437 bytes that tree lines are drawn with. They are appended
    // outside line(), so the test expects them unaltered after the drawn lead.
    EXPECT_EQ(find(records, "C:\\A\\\xB3x\xC3\xC0").tree_line.str(),
              line("| `-") + "\xB3x\xC3\xC0");
    EXPECT_EQ(find(records, "C:\\A\\\xB3x\xC3\xC0\\\xC3\xB3").tree_line.str(),
              line("|   `-") + "\xC3\xB3");
}

// Deletes a directory when the walk reports its n-th directory.
class Vandal final : public ScanListener {
  public:
    Vandal(int64_t when, std::string victim) : when_(when), victim_(std::move(victim)) {}
    void scan_progress(const ScanProgress& progress) override {
        if (progress.stage == ScanStage::walking && progress.directories == when_) {
            std::filesystem::remove_all(victim_);
        }
    }

  private:
    int64_t when_;
    std::string victim_;
};

TEST(ScanSound, DirectoryThatVanishesDuringTheWalkListsNothingAndTheWalkGoesOn) {
    ScanDrive drive;
    drive.file("A/a", 10);
    drive.file("B/b", 20);
    drive.file("B/SUB/c", 30);
    drive.file("C/c", 40);
    Vandal vandal(2, drive / "B"); // once A is recorded; B was listed with the root
    test_scan_options().listener = &vandal;
    scan_drive('C', test_scan_options());
    const auto records = drive.records();
    // Root, A, B, BRIM and C. B keeps its record because the root's listing had named it, but SUB
    // is never found, as B could no longer be listed.
    ASSERT_EQ(records.size(), 5u);
    const TreeRecord& b = find(records, "C:\\B");
    EXPECT_EQ(b.own_size.get(), 0);
    EXPECT_EQ(b.file_count.get(), 0);
    EXPECT_EQ(b.subtree_count.get(), 1);
    EXPECT_EQ(find(records, "C:\\C").own_size.get(), 40);
    EXPECT_EQ(records[0].subtree_count.get(), 5);
}

TEST(ScanSound, DirectoryThatCannotBeReadListsNothingAndTheWalkGoesOn) {
    ScanDrive drive;
    drive.file("A/a", 10);
    drive.file("LOCKED/secret", 20);
    drive.file("LOCKED/SUB/c", 30);
    drive.file("Z/z", 40);
    // Made ahead so that root can hand it to nobody; the child writes its tree file there.
    drive.dir("BRIM");
    drive.open_to_everyone();
    if (geteuid() == 0) {
        // The drive is nobody's, but LOCKED stays root's.
        chown(drive.root().c_str(), nobody, nobody);
        chown((drive / "BRIM").c_str(), nobody, nobody);
    }
    // Comes after the files are in place. Root would ignore mode 0, so the scan runs in a child as
    // another user.
    chmod((drive / "LOCKED").c_str(), 0000);
    const ChildEnd end = run_in_child([] { scan_drive('C', test_scan_options()); }, true);
    ASSERT_EQ(end.exit_code, 99) << end.error_output;
    const auto records = drive.records();
    ASSERT_EQ(records.size(), 5u);
    const TreeRecord& locked = find(records, "C:\\LOCKED");
    EXPECT_EQ(locked.own_size.get(), 0);
    EXPECT_EQ(locked.file_count.get(), 0);
    EXPECT_EQ(locked.attr.str(), "\x11"); // no write bit for its owner: read-only
    EXPECT_EQ(find(records, "C:\\Z").own_size.get(), 40);
}

TEST(ScanSound, MountPointIsListedWithNothingBelowIt) {
    ScanDrive drive;
    drive.file("A/a", 10);
    drive.dir("MNT");
    if (mount("brimtest", (drive / "MNT").c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    }
    // Written after the mount, so both files lie on the tmpfs; a walk that crossed over would add
    // 7000 bytes to MNT and a record for inside.
    drive.file("MNT/inside/file", 5000);
    drive.file("MNT/top", 7000);
    scan_drive('C', test_scan_options());
    // Unmounted before the checks, since find may throw and would leave the mount behind.
    umount((drive / "MNT").c_str());
    const auto records = drive.records();
    const TreeRecord& mnt = find(records, "C:\\MNT");
    EXPECT_EQ(mnt.own_size.get(), 0);
    EXPECT_EQ(mnt.file_count.get(), 0);
    EXPECT_EQ(mnt.subtree_count.get(), 1);
    EXPECT_FALSE(has(records, "C:\\MNT\\inside"));
}

TEST(ScanSound, LinksAndSpecialFilesAreFilesOfTheirOwnSize) {
    ScanDrive drive;
    drive.file("target/t", 1000);
    drive.dir("D");
    const std::string target = drive / "target";
    ASSERT_EQ(symlink(target.c_str(), (drive / "D/to-dir").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (drive / "D/dangling").c_str()), 0);
    // Opening a pipe to read it blocks until there is a writer, so a scan that tried would hang
    // here.
    ASSERT_EQ(mkfifo((drive / "D/pipe").c_str(), 0644), 0);
    scan_drive('C', test_scan_options());
    const auto records = drive.records();
    const TreeRecord& d = find(records, "C:\\D");
    // A symbolic link's size is the length of its target text, and the pipe adds 0. Following
    // to-dir would bring in the 1000 bytes of t instead.
    EXPECT_EQ(d.own_size.get(),
              static_cast<int32_t>(target.size() + std::string("nowhere").size()));
    EXPECT_EQ(d.file_count.get(), 3);
    EXPECT_EQ(d.subtree_count.get(), 1);
    EXPECT_FALSE(has(records, "C:\\D\\to-dir"));
}

TEST(ScanSound, TreeFileDirectoryGetsItsFinalSizeAndACumulativeSizeThatAgrees) {
    ScanDrive drive;
    drive.file("BRIM/notes", 1000);
    drive.file("BRIM/OLD/BRV32.OLD", 500);
    drive.file("DATA/d", 70);
    scan_drive('C', test_scan_options());
    const auto records = drive.records();
    ASSERT_EQ(records.size(), 4u);
    const TreeRecord& brim = find(records, "C:\\BRIM");
    // The tree file counts in the directory that holds it: 4 records of 157 bytes are 628, so BRIM
    // has 1,628 of its own in two files.
    EXPECT_EQ(brim.own_size.get(), 1000 + 4 * 157);
    EXPECT_EQ(brim.file_count.get(), 2);
    EXPECT_EQ(brim.cum_size_text.str(), "       2,128"); // 1,628 of its own and 500 below
    // BRIM's 2,128 and DATA's 70, so the tree file's size reaches the root's total too.
    EXPECT_EQ(records[0].cum_size_text.str(), "       2,198");
}

} // namespace

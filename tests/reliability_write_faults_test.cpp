// Faults while the tree file is being made: the disk filling up, a read-only BRIM directory,
// links planted for BRIM or the tree file, a tree file that is a directory. Each run ends with
// its report and exit code, changes no file (an earlier tree file included), and once the fault
// is mended a new scan succeeds. Scans run as nobody when the test runs as root, so that
// permissions bite.
#include "fixture_texts.h"
#include "platform/drives.h"
#include "reliability_tree_check.h"
#include "scan/drive_scan.h"
#include "scan/tree_access.h"
#include "scan_child.h"
#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr int nobody = 65534;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry below root, the tree file included: its kind, mode, size, link target or bytes.
std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string path = it->path().string();
        struct stat st {};
        lstat(path.c_str(), &st);
        // A directory's own size follows its entries (one more for a new tree file).
        std::string what = std::to_string(st.st_mode) + " " +
                           (S_ISDIR(st.st_mode) ? std::string() : std::to_string(st.st_size)) + " ";
        if (S_ISLNK(st.st_mode)) {
            what += fs::read_symlink(path).string();
        } else if (S_ISREG(st.st_mode)) {
            what += contents(path);
        }
        out[path] = what;
    }
    return out;
}

void give_to_nobody(const std::string& root) {
    lchown(root.c_str(), nobody, nobody);
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        lchown(it->path().c_str(), nobody, nobody);
    }
    for (auto dir = fs::path(root); dir != "/"; dir = dir.parent_path()) {
        if (dir.string().starts_with(fs::temp_directory_path().string() + "/")) {
            chmod(dir.c_str(), 0755);
        }
    }
}

// A small drive: some directories and files, and an earlier tree file's directory holding an
// unrelated file.
void populate(const ScanDrive& drive, int directories) {
    for (int i = 0; i < directories; ++i) {
        drive.dir("D" + std::to_string(i / 100) + "/S" + std::to_string(i % 100));
    }
    drive.file("D0/data", 1234);
    drive.file("BRIM/notes", 42);
}

// An earlier tree file, which a failed scan must leave as it is.
void old_tree_file(const ScanDrive& drive) {
    std::ofstream(drive / "BRIM/BRV32.TRE", std::ios::binary) << std::string(157 * 3, 'o');
}

struct Fault {
    const char* tag; // the test's name
    const char* what;
    int directories;
    // Plants the fault; false when this machine does not allow it (the case is skipped).
    std::function<bool(const ScanDrive&)> plant;
    // What the scan does while the fault is there (it runs in the child).
    std::function<void()> scan;
    std::string report;
    int exit_code;
    std::function<void(const ScanDrive&)> mend;
};

void scan_now() {
    scan_drive('C', test_scan_options());
}

const std::vector<Fault>& faults() {
    static const std::vector<Fault> cases = {
        {"DiskFullOnTmpfs", "the disk fills up (a file system of 300 KiB)", 3000,
         [](const ScanDrive& d) {
             // Mounted over the drive's root, then filled with the tree again.
             if (mount("brimfull", d.root().c_str(), "tmpfs", 0, "size=300k,mode=0755") != 0) {
                 return false;
             }
             populate(d, 3000);
             old_tree_file(d);
             return true;
         },
         scan_now, "Runtime error 101\n", 101,
         [](const ScanDrive& d) {
             ASSERT_EQ(mount("brimfull", d.root().c_str(), "tmpfs", MS_REMOUNT, "size=16m"), 0);
         }},
        {"DiskFullByWriteLimit", "the disk fills up (a write limit of 64 KiB)", 3000,
         [](const ScanDrive& d) {
             old_tree_file(d);
             return true;
         },
         [] {
             signal(SIGXFSZ, SIG_IGN);
             rlimit limit{64 * 1024, 64 * 1024};
             setrlimit(RLIMIT_FSIZE, &limit);
             scan_drive('C', test_scan_options());
         },
         "Runtime error 101\n", 101, [](const ScanDrive&) {}},
        {"BrimReadOnly", "BRIM is read-only and holds no tree file", 20,
         [](const ScanDrive& d) { return chmod((d / "BRIM").c_str(), 0555) == 0; }, scan_now,
         tree_file_creation_error(5), 0,
         [](const ScanDrive& d) { chmod((d / "BRIM").c_str(), 0755); }},
        {"BrimAndOldTreeFileReadOnly", "BRIM and the old tree file are read-only", 20,
         [](const ScanDrive& d) {
             d.file("BRIM/BRV32.TRE", 157 * 3);
             chmod((d / "BRIM/BRV32.TRE").c_str(), 0444);
             return chmod((d / "BRIM").c_str(), 0555) == 0;
         },
         scan_now, tree_file_creation_error(5), 0,
         [](const ScanDrive& d) {
             chmod((d / "BRIM").c_str(), 0755);
             chmod((d / "BRIM/BRV32.TRE").c_str(), 0644);
         }},
        {"BrimIsALink", "BRIM is a link to another directory holding a tree file", 20,
         [](const ScanDrive& d) {
             fs::rename(d / "BRIM", d / "ELSEWHERE");
             d.file("ELSEWHERE/BRV32.TRE", 157 * 2);
             return symlink((d / "ELSEWHERE").c_str(), (d / "BRIM").c_str()) == 0;
         },
         scan_now, tree_file_creation_error(5), 0,
         [](const ScanDrive& d) { fs::remove(d / "BRIM"); }},
        {"TreeFileIsALink", "the tree file is a link to another file", 20,
         [](const ScanDrive& d) {
             d.file("VICTIM", 500);
             return symlink((d / "VICTIM").c_str(), (d / "BRIM/BRV32.TRE").c_str()) == 0;
         },
         scan_now, tree_file_creation_error(5), 0,
         [](const ScanDrive& d) { fs::remove(d / "BRIM/BRV32.TRE"); }},
        {"TreeFileIsADirectory", "the tree file is a directory (a scan)", 20,
         [](const ScanDrive& d) {
             d.file("BRIM/BRV32.TRE/inside", 10);
             return true;
         },
         scan_now, tree_file_creation_error(5), 0,
         [](const ScanDrive& d) { fs::remove_all(d / "BRIM/BRV32.TRE"); }},
        {"TreeFileIsADirectoryForAView", "the tree file is a directory (a view opening it)", 20,
         [](const ScanDrive& d) {
             d.file("BRIM/BRV32.TRE/inside", 10);
             return true;
         },
         [] {
             TreeFile file;
             open_or_scan(file, 'C');
         },
         tree_file_creation_error(5), 0,
         [](const ScanDrive& d) { fs::remove_all(d / "BRIM/BRV32.TRE"); }},
    };
    return cases;
}

class WriteFault : public ::testing::TestWithParam<size_t> {};

TEST_P(WriteFault, EndsWithItsReportChangesNothingElseAndAMendedDiskScans) {
    const Fault& fault = faults()[GetParam()];
    ScanDrive drive;
    populate(drive, fault.directories);
    if (!fault.plant(drive)) {
        GTEST_SKIP() << "cannot make this fault here: " << fault.what;
    }
    give_to_nobody(drive.root());
    const auto before = snapshot(drive.root());

    const ChildEnd end = run_in_child(fault.scan, true);
    EXPECT_EQ(end.error_output, fault.report) << fault.what;
    EXPECT_EQ(end.exit_code, fault.exit_code) << fault.what;
    const auto after = snapshot(drive.root());
    EXPECT_EQ(after.size(), before.size()) << fault.what;
    for (const auto& [path, what] : before) {
        auto found = after.find(path);
        EXPECT_TRUE(found != after.end() && found->second == what) << fault.what << ": " << path;
    }

    fault.mend(drive);
    give_to_nobody(drive.root());
    const ChildEnd healthy = run_in_child(scan_now, true);
    ASSERT_EQ(healthy.exit_code, 99) << fault.what << ": " << healthy.error_output;
    const auto records = drive.records();
    size_t directories = 1; // the root
    for (auto it = fs::recursive_directory_iterator(drive.root());
         it != fs::recursive_directory_iterator(); ++it) {
        directories += it->is_directory() && !it->is_symlink() ? 1 : 0;
    }
    EXPECT_EQ(records.size(), directories) << fault.what;
    EXPECT_GT(records.size(), static_cast<size_t>(fault.directories)) << fault.what;
    for (const std::string& problem : tree_faults(records)) {
        ADD_FAILURE() << fault.what << ": " << problem;
    }
    umount2(drive.root().c_str(), MNT_DETACH);
}

INSTANTIATE_TEST_SUITE_P(Faults, WriteFault, ::testing::Range<size_t>(0, faults().size()),
                         [](const auto& info) { return std::string(faults()[info.param].tag); });

} // namespace

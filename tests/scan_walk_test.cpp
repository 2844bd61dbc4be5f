// How the walk reaches directories: chains deeper than any path may be long, under a low limit
// of open files; directories swapped for links while scans run; listings that fail because
// the process has run out of descriptors.
#include "scan/drive_scan.h"
#include "scan_child.h"
#include "scan_fixture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <stdio.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Makes a chain of directories with *at calls, one level at a time, so that no path is ever
// spelled out, and a file at its bottom.
void make_chain(const std::string& top, int depth, const std::string& name, int64_t bottom_bytes) {
    ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
    int fd = open(top.c_str(), O_DIRECTORY | O_RDONLY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0) << "level " << i;
        const int next = openat(fd, name.c_str(), O_DIRECTORY | O_RDONLY);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    const int file = openat(fd, "bottom", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(ftruncate(file, bottom_bytes), 0);
    close(file);
    close(fd);
}

void limit_open_files(rlim_t files) {
    const rlimit limit{files, files};
    setrlimit(RLIMIT_NOFILE, &limit);
}

// Fills every free descriptor number below the highest open one and gives the count of
// numbers in use from 0 up: a limit of that count plus n then leaves exactly n to open.
// Counted by asking each number, not by listing /proc/self/fd, which some sandboxes list
// without the listing's own descriptor.
rlim_t open_files() {
    int highest = -1;
    for (int fd = 0; fd < 4096; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) {
            highest = fd;
        }
    }
    for (;;) {
        const int filler = open("/dev/null", O_RDONLY);
        if (filler < 0 || filler > highest) {
            if (filler >= 0) {
                close(filler);
            }
            break;
        }
    }
    return static_cast<rlim_t>(highest + 1);
}

TEST(ScanWalk, ChainsDeeperThanAnyPathCountTheFileAtTheBottomUnderALowFileLimit) {
    struct Case {
        const char* what;
        int depth;
        const char* name;
        rlim_t open_files;
    };
    for (const Case& c : {Case{"6,300 bytes of path", 2100, "dd", 256},
                          Case{"100,000 levels", 100'000, "d", 1024}}) {
        for (int threads : {0, 4, 16}) {
            ScanDrive drive(true);
            make_chain(drive / "CHAIN", c.depth, c.name, 777);
            test_scan_options().walk_threads = threads;
            const ChildEnd end = run_in_child([&] {
                limit_open_files(c.open_files);
                scan_drive('C', test_scan_options());
            });
            ASSERT_EQ(end.exit_code, 99) << c.what << ", threads " << threads << "\n"
                                         << end.error_output;
            // The deepest recorded directory holds everything below it.
            const auto records = drive.records();
            ASSERT_GT(records.size(), 3u);
            const TreeRecord& deepest = records.back();
            EXPECT_EQ(deepest.own_size.get(), 777) << c.what << ", threads " << threads;
            EXPECT_EQ(deepest.file_count.get(), 1) << c.what << ", threads " << threads;
        }
    }
}

// Every level of a deep chain also holds a side branch that the walk reaches only after the
// rest of the chain below, when the level's directory has long been given up.
TEST(ScanWalk, BranchesOfADeepChainAreReachedAfterItsBottomUnderALowFileLimit) {
    constexpr int depth = 3000;
    for (int threads : {0, 4, 16}) {
        ScanDrive drive(true);
        ASSERT_EQ(mkdir((drive / "COMB").c_str(), 0755), 0);
        int fd = open((drive / "COMB").c_str(), O_DIRECTORY | O_RDONLY);
        for (int i = 0; i < depth; ++i) {
            ASSERT_EQ(mkdirat(fd, "a", 0755), 0);
            const int side = openat(fd, "a", O_DIRECTORY | O_RDONLY);
            const int leaf = openat(side, "leaf", O_WRONLY | O_CREAT, 0644);
            ASSERT_EQ(write(leaf, "x", 1), 1);
            close(leaf);
            close(side);
            ASSERT_EQ(mkdirat(fd, "z", 0755), 0);
            const int next = openat(fd, "z", O_DIRECTORY | O_RDONLY);
            close(fd);
            fd = next;
        }
        close(fd);
        test_scan_options().walk_threads = threads;
        const ChildEnd end = run_in_child([] {
            limit_open_files(64);
            scan_drive('C', test_scan_options());
        });
        ASSERT_EQ(end.exit_code, 99) << "threads " << threads << "\n" << end.error_output;
        // C:\COMB and 29 levels of "\z" fill 65 characters: the deepest record holds the
        // leaves of every level from there down, one byte each.
        const auto records = drive.records();
        ASSERT_FALSE(records.empty());
        const TreeRecord& deepest = records.back();
        EXPECT_EQ(deepest.path.str().size(), 65u);
        EXPECT_EQ(deepest.own_size.get(), depth - 29) << "threads " << threads;
        EXPECT_EQ(deepest.file_count.get(), depth - 29) << "threads " << threads;
    }
}

TEST(ScanWalk, ListingsThatRunOutOfDescriptorsEndTheScanWithItsReport) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' run time opens descriptors of its own for its checks, and takes a
    // process without any for a fault of the program.
    GTEST_SKIP() << "not with the sanitizers";
#endif
    struct Case {
        const char* what;
        rlim_t beyond_start; // descriptors the scan may open beyond those open when it starts:
                             // the tree file takes two, its directory and the file
    };
    for (const Case& c : {Case{"only the tree file's", 2}, Case{"a few", 4}}) {
        for (int threads : {0, 4, 16}) {
            ScanDrive drive;
            drive.file("A/B/C/D/E/F/G/H/file", 10);
            drive.file("Z/z", 20);
            test_scan_options().walk_threads = threads;
            const ChildEnd end = run_in_child([&] {
                limit_open_files(open_files() + c.beyond_start);
                scan_drive('C', test_scan_options());
            });
            EXPECT_EQ(end.error_output, "Runtime error 4\n") << c.what << ", threads " << threads;
            EXPECT_EQ(end.exit_code, 4) << c.what << ", threads " << threads;
        }
    }
}

// A directory and a link to a private directory outside the drive trade places without
// pause while the drive is scanned: whichever name the walk finds to be a directory when it
// lists the parent may be the link by the time it opens it.
TEST(ScanWalk, DirectorySwappedForALinkIsNeverFollowed) {
    constexpr int pairs = 20;
    constexpr int64_t private_bytes = int64_t{1} << 40;
    TempDir outside;
    outside.make_dirs("PRIVATE/SECRET");
    {
        const int fd = open((outside / "PRIVATE/big").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, private_bytes), 0);
        close(fd);
    }
    ScanDrive drive;
    std::vector<std::pair<std::string, std::string>> swaps;
    for (int i = 0; i < pairs; ++i) {
        const std::string n = std::to_string(i);
        drive.file("SHARED/D" + n + "/own", 5);
        ASSERT_EQ(symlink((outside / "PRIVATE").c_str(), (drive / "SHARED/L" + n).c_str()), 0);
        swaps.emplace_back(drive / "SHARED/D" + n, drive / "SHARED/L" + n);
    }
    const pid_t swapper = fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        while (true) {
            for (const auto& [a, b] : swaps) {
                renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
            }
        }
    }
    for (int scan = 0; scan < 20; ++scan) {
        test_scan_options().walk_threads = scan % 2 == 0 ? 0 : 4;
        scan_drive('C', test_scan_options());
        for (const TreeRecord& record : drive.records()) {
            EXPECT_EQ(record.path.str().find("SECRET"), std::string::npos)
                << "scan " << scan << ": " << record.path.str();
            if (record.path.str().starts_with("C:\\SHARED")) {
                EXPECT_LT(record.own_size.get(), 1000)
                    << "scan " << scan << ": " << record.path.str();
            }
        }
    }
    kill(swapper, SIGKILL);
    waitpid(swapper, nullptr, 0);
}

} // namespace

// The tree file a user already has survives whatever happens to the next scan: a scan killed in
// the middle, two scans of one drive at once, a tree file with other names, a start-up
// directory outside every drive; and a view shows a tree file it may read but not write.
#include "platform/drives.h"
#include "platform/file_replacement.h"
#include "platform/process_start.h"
#include "reliability_tree_check.h"
#include "scan/drive_scan.h"
#include "scan/tree_access.h"
#include "scan_child.h"
#include "scan_fixture.h"
#include "treefile/shared_tree_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr int nobody = 65534;

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<TreeRecord> records_of(const std::string& path) {
    const std::string bytes = contents(path);
    std::vector<TreeRecord> out(bytes.size() / sizeof(TreeRecord));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(TreeRecord));
    return out;
}

std::vector<std::string> entries_of(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void many_directories(const ScanDrive& drive, int count) {
    for (int i = 0; i < count; ++i) {
        drive.dir("D" + std::to_string(i / 50) + "/S" + std::to_string(i % 50));
    }
    drive.file("D0/data", 4321);
}

// Calls back at one walking report of the scan, then lets the scan go on.
class StopAt final : public ScanListener {
  public:
    StopAt(int64_t directories, std::function<void()> stop)
        : directories_(directories), stop_(std::move(stop)) {}
    void scan_progress(const ScanProgress& progress) override {
        if (progress.stage == ScanStage::walking && progress.directories == directories_) {
            stop_();
        }
    }

  private:
    int64_t directories_;
    std::function<void()> stop_;
};

// A scan of drive C in a child process that stops at its given walking report: it writes a
// byte to `told` and waits for a byte on `go` (forever when nobody writes one).
pid_t start_scan(int64_t stop_at, int told, int go) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        StopAt listener(stop_at, [told, go] {
            char byte = 1;
            if (write(told, &byte, 1) != 1 || read(go, &byte, 1) != 1) {
                _exit(97);
            }
        });
        test_scan_options().listener = &listener;
        scan_drive('C', test_scan_options());
        // What this scan left under the tree file's name must be a whole file.
        const auto faults = tree_faults(records_of(native_path("C:\\BRIM\\BRV32.TRE")));
        _exit(faults.empty() ? 99 : 96);
    }
    return child;
}

int wait_for(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Children still waiting when a test stops early are killed, so that none waits forever.
struct Children {
    std::vector<pid_t> waiting;
    int wait_for(pid_t child) {
        std::erase(waiting, child);
        return ::wait_for(child);
    }
    ~Children() {
        for (const pid_t child : waiting) {
            kill(child, SIGKILL);
            ::wait_for(child);
        }
    }
};

TEST(DurableScan, AViewShowsATreeFileItMayReadButNotWrite) {
    ScanDrive drive;
    drive.file("DOS/a", 100);
    scan_drive('C', test_scan_options());
    const std::string before = drive.tree_bytes();
    // Read-only to everyone; a view of nobody (when the test runs as root) may not write it
    // whatever its mode.
    chmod((drive / "BRIM/BRV32.TRE").c_str(), 0444);
    chmod((drive / "BRIM").c_str(), 0555);
    drive.open_to_everyone();
    const ChildEnd end = run_in_child(
        [] {
            open_or_scan(shared_tree_file(), 'C', test_scan_options());
            std::fprintf(stderr, "%lld %s %d\n", static_cast<long long>(shared_tree_file().count()),
                         get_dir_name(2).c_str(), is_top_level(2) ? 1 : 0);
        },
        true);
    chmod((drive / "BRIM").c_str(), 0755);
    EXPECT_EQ(end.exit_code, 99) << end.error_output;
    EXPECT_EQ(end.error_output, "3 DOS 1\n");
    EXPECT_EQ(drive.tree_bytes(), before);
}

TEST(DurableScan, AScanKilledInTheMiddleLeavesTheOldFileExactly) {
    ScanDrive drive;
    many_directories(drive, 1500);
    scan_drive('C', test_scan_options());
    const std::string before = drive.tree_bytes();
    drive.dir("NEW"); // the next scan would write another file

    int told[2];
    int go[2];
    ASSERT_EQ(pipe(told), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = start_scan(1000, told[1], go[0]); // two blocks of records written by then
    char byte = 0;
    ASSERT_EQ(read(told[0], &byte, 1), 1);
    kill(child, SIGKILL);
    EXPECT_EQ(wait_for(child), -SIGKILL);
    for (int fd : {told[0], told[1], go[0], go[1]}) {
        close(fd);
    }

    EXPECT_EQ(drive.tree_bytes(), before);
    // Beside it the killed scan left its temporary file, which the next scan removes at once.
    std::vector<std::string> names = entries_of(drive / "BRIM");
    ASSERT_EQ(names.size(), 2u);
    const std::string stale = names[0] == "BRV32.TRE" ? names[1] : names[0];
    EXPECT_TRUE(is_replacement_name(stale, "BRV32.TRE")) << stale;
    EXPECT_NE(stale.find("." + std::to_string(child) + "."), std::string::npos) << stale;

    // Names of an earlier version, without the writer's start time, go only when their process
    // id does not run and nobody has written them for an hour.
    const std::string running = "BRV32.TRE.1.0badcafe";
    const std::string ended_lately = "BRV32.TRE." + std::to_string(child) + ".0000cafe";
    const std::string ended_long_ago = "BRV32.TRE." + std::to_string(child) + ".0badcafe";
    const timespec two_hours_ago[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
    for (const std::string& name : {running, ended_lately, ended_long_ago}) {
        drive.file("BRIM/" + name, 157);
        if (name != ended_lately) {
            ASSERT_EQ(utimensat(AT_FDCWD, (drive / ("BRIM/" + name)).c_str(), two_hours_ago, 0), 0);
        }
    }
    scan_drive('C', test_scan_options());
    EXPECT_EQ(entries_of(drive / "BRIM"),
              (std::vector<std::string>{"BRV32.TRE", running, ended_lately}));
    const std::string after_kill = drive.tree_bytes();
    for (const std::string& name : {running, ended_lately}) {
        fs::remove(drive / ("BRIM/" + name));
    }
    scan_drive('C', test_scan_options());
    EXPECT_EQ(drive.tree_bytes(), after_kill); // as if no scan had ever been killed
}

// Scans killed at several points of their walks, one scan still running, and a name that
// gives the running scan's process id with another start time (an id given again): the next
// scan removes every leftover of an ended writer, whatever its age, and keeps the running
// one's, which then completes.
TEST(DurableScan, TheNextScanRemovesEveryLeftoverOfAnEndedWriterAtOnce) {
    ScanDrive drive;
    many_directories(drive, 1500);
    drive.file("BRIM/notes", 42);
    scan_drive('C', test_scan_options());
    const auto temporaries = [&] {
        std::vector<std::string> found;
        for (const std::string& name : entries_of(drive / "BRIM")) {
            if (is_replacement_name(name, "BRV32.TRE")) {
                found.push_back(name);
            }
        }
        return found;
    };
    int told[2];
    int go[2];
    ASSERT_EQ(pipe(told), 0);
    ASSERT_EQ(pipe(go), 0);
    // The scans are all started before any is killed: each removes, as it begins, the
    // leftovers of those already ended.
    constexpr int kills = 6;
    Children scans;
    for (int round = 0; round <= kills; ++round) {
        scans.waiting.push_back(start_scan(100 + 100 * round, told[1], go[0]));
    }
    for (int i = 0; i <= kills; ++i) {
        char byte = 0;
        ASSERT_EQ(read(told[0], &byte, 1), 1);
    }
    const pid_t live = scans.waiting.back();
    for (const pid_t child : std::vector<pid_t>(scans.waiting.begin(), scans.waiting.end() - 1)) {
        kill(child, SIGKILL);
        ASSERT_EQ(scans.wait_for(child), -SIGKILL);
    }
    ASSERT_EQ(temporaries().size(), static_cast<size_t>(kills + 1));

    std::string held;
    for (const std::string& name : temporaries()) {
        held = name.find("." + std::to_string(live) + ".") != std::string::npos ? name : held;
    }
    ASSERT_FALSE(held.empty());
    uint64_t live_start = 0;
    ASSERT_EQ(process_start_time(live, live_start), 0);
    const std::string reused = replacement_name("BRV32.TRE", live, live_start + 1, 0x0badcafe);
    drive.file("BRIM/" + reused, 157);
    ASSERT_EQ(temporaries().size(), static_cast<size_t>(kills + 2));

    scan_drive('C', test_scan_options());
    EXPECT_EQ(temporaries(), std::vector<std::string>{held});
    EXPECT_TRUE(tree_faults(records_of(drive / "BRIM/BRV32.TRE")).empty());
    const char byte = 1;
    ASSERT_EQ(write(go[1], &byte, 1), 1);
    EXPECT_EQ(scans.wait_for(live), 99);
    for (int fd : {told[0], told[1], go[0], go[1]}) {
        close(fd);
    }
    EXPECT_EQ(entries_of(drive / "BRIM"), (std::vector<std::string>{"BRV32.TRE", "notes"}));
}

// A name written under another boot, machine or pid namespace tells nothing of its writer
// here: it goes only once nobody has written it for an hour.
TEST(DurableScan, ALeftoverOfAnotherMachineGoesOnlyAfterAnHour) {
    ScanDrive drive;
    drive.file("DOS/a", 100);
    const uint32_t elsewhere = process_space_tag() ^ 0x5a5a5a5a;
    const std::string lately = replacement_name("BRV32.TRE", getpid(), 1, 0x00000001, elsewhere);
    const std::string long_ago = replacement_name("BRV32.TRE", getpid(), 1, 0x00000002, elsewhere);
    drive.file("BRIM/" + lately, 157);
    drive.file("BRIM/" + long_ago, 157);
    const timespec two_hours_ago[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (drive / ("BRIM/" + long_ago)).c_str(), two_hours_ago, 0), 0);
    scan_drive('C', test_scan_options());
    EXPECT_EQ(entries_of(drive / "BRIM"), (std::vector<std::string>{"BRV32.TRE", lately}));
}

TEST(DurableScan, TwoScansOfOneDriveAtOnceEachLeaveAWholeFile) {
    ScanDrive drive;
    many_directories(drive, 1200);
    drive.file("BRIM/notes", 42);
    int told[2];
    int go[2];
    ASSERT_EQ(pipe(told), 0);
    ASSERT_EQ(pipe(go), 0);
    // Both scans stop inside their walks, so each writes while the other has its file open.
    const pid_t first = start_scan(700, told[1], go[0]);
    const pid_t second = start_scan(700, told[1], go[0]);
    char bytes[2] = {1, 1};
    ASSERT_EQ(read(told[0], bytes, 1), 1);
    ASSERT_EQ(read(told[0], bytes, 1), 1);
    ASSERT_EQ(write(go[1], bytes, 2), 2);
    EXPECT_EQ(wait_for(first), 99);
    EXPECT_EQ(wait_for(second), 99);
    for (int fd : {told[0], told[1], go[0], go[1]}) {
        close(fd);
    }
    EXPECT_EQ(entries_of(drive / "BRIM"), (std::vector<std::string>{"BRV32.TRE", "notes"}));
    const std::string together = drive.tree_bytes();
    scan_drive('C', test_scan_options()); // alone
    EXPECT_EQ(together, drive.tree_bytes());
}

// Three scans of one drive, each begun while those before it hold their temporary files open
// in their walks: none takes another's file for a leftover, and all three complete.
TEST(DurableScan, ThreeScansBegunOneAfterAnotherAllComplete) {
    ScanDrive drive;
    many_directories(drive, 900);
    scan_drive('C', test_scan_options());
    int told[2];
    int go[2];
    ASSERT_EQ(pipe(told), 0);
    ASSERT_EQ(pipe(go), 0);
    Children scans;
    for (int i = 0; i < 3; ++i) {
        scans.waiting.push_back(start_scan(300, told[1], go[0]));
        char byte = 0;
        ASSERT_EQ(read(told[0], &byte, 1), 1);
    }
    ASSERT_EQ(entries_of(drive / "BRIM").size(), 4u); // the tree file and three temporary files
    const char bytes[3] = {1, 1, 1};
    ASSERT_EQ(write(go[1], bytes, 3), 3);
    for (const pid_t child : std::vector<pid_t>(scans.waiting)) {
        EXPECT_EQ(scans.wait_for(child), 99);
    }
    for (int fd : {told[0], told[1], go[0], go[1]}) {
        close(fd);
    }
    EXPECT_EQ(entries_of(drive / "BRIM"), std::vector<std::string>{"BRV32.TRE"});
}

TEST(DurableScan, ATreeFileWithOtherNamesIsReplacedNotWrittenThrough) {
    struct Case {
        const char* what;
        bool foreign;
    };
    for (const Case& c : {Case{"a hard link", false}, Case{"a hard link of another user", true}}) {
        if (c.foreign && geteuid() != 0) {
            continue; // only root can give the file away
        }
        ScanDrive drive;
        drive.dir("BRIM");
        drive.dir("KEEP");
        const std::string precious(157 * 4, 'p');
        std::ofstream(drive / "KEEP/precious", std::ios::binary) << precious;
        ASSERT_EQ(link((drive / "KEEP/precious").c_str(), (drive / "BRIM/BRV32.TRE").c_str()), 0);
        if (c.foreign) {
            ASSERT_EQ(chown((drive / "KEEP/precious").c_str(), nobody, nobody), 0);
        }
        scan_drive('C', test_scan_options());
        EXPECT_EQ(contents(drive / "KEEP/precious"), precious) << c.what;
        struct stat st {};
        ASSERT_EQ(stat((drive / "BRIM/BRV32.TRE").c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u) << c.what;
        const auto records = drive.records();
        EXPECT_EQ(records.size(), 3u) << c.what; // the root, BRIM, KEEP
        for (const std::string& fault : tree_faults(records)) {
            ADD_FAILURE() << c.what << ": " << fault;
        }
    }
}

TEST(DurableScan, AStartupDirectoryOutsideEveryDriveStartsOnAMappedOne) {
    ScanDrive drive;
    drive.file("DOS/a", 10);
    set_drive_map(DriveMap{{'F', drive.root()}}); // no C
    drive.file("BRIM/BRV32.TRE", 157 * 2);
    const ChildEnd end = run_in_child([] {
        if (chdir("/") == 0) {
            scan_drive('F', test_scan_options());
        }
    });
    EXPECT_EQ(end.exit_code, 99) << end.error_output;
    EXPECT_EQ(end.error_output, "");
    const auto records = drive.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].path.str(), "F:\\");
}

} // namespace

// A drive that holds everything a Linux disk can throw at the scan at once: a chain of 2,000
// nested directories, names made of every byte a name may hold, newlines and names of only
// spaces, symbolic-link loops (one of them to /), a FIFO without a writer and a socket, a
// sparse 10 GiB file, a directory its owner cannot read, and a directory removed while the
// walk is inside its parent. The scan runs as an unprivileged user, so that permissions bite,
// under an alarm, so that a hang fails the test. The tree file must come out complete and
// sound, and the readers must work on it.
#include "charts/select_largest.h"
#include "reliability_tree_check.h"
#include "scan/drive_scan.h"
#include "scan/tree_access.h"
#include "scan_child.h"
#include "scan_fixture.h"
#include "temp_dir.h"
#include "treefile/shared_tree_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int chain_depth = 2000;
constexpr int64_t ten_gib = int64_t{10} << 30;
constexpr int nobody = 65534;

const TreeRecord* find(const std::vector<TreeRecord>& records, const std::string& path) {
    for (const TreeRecord& record : records) {
        if (record.path.str() == path) {
            return &record;
        }
    }
    return nullptr;
}

// Removes a directory when the walk has written its n-th record.
class Vandal final : public ScanListener {
  public:
    void arm(int64_t when, std::string victim) {
        when_ = when;
        victim_ = std::move(victim);
    }
    void scan_progress(const ScanProgress& progress) override {
        if (progress.stage == ScanStage::walking && progress.directories == when_) {
            std::error_code error;
            std::filesystem::remove_all(victim_, error);
            removed_ = !error;
        }
    }
    bool removed() const { return removed_; }

  private:
    int64_t when_ = -1;
    std::string victim_;
    bool removed_ = false;
};

// Makes the chain with *at calls, one level at a time, so that no path is ever spelled out.
void make_chain(const std::string& top, int depth, int64_t bottom_bytes) {
    ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
    int fd = open(top.c_str(), O_DIRECTORY | O_RDONLY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(mkdirat(fd, "d", 0755), 0) << "level " << i;
        int next = openat(fd, "d", O_DIRECTORY | O_RDONLY);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    int file = openat(fd, "bottom", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(ftruncate(file, bottom_bytes), 0);
    close(file);
    close(fd);
}

void make_socket(const std::string& path) {
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(s); // the socket file stays; nobody listens on it
}

void give_to_nobody(const std::string& root) {
    lchown(root.c_str(), nobody, nobody);
    walk_below(root, [](int parent_fd, const std::string& name, bool, bool leaving) {
        if (!leaving) {
            fchownat(parent_fd, name.c_str(), nobody, nobody, AT_SYMLINK_NOFOLLOW);
        }
    });
    for (auto dir = std::filesystem::path(root); dir != "/"; dir = dir.parent_path()) {
        if (dir.string().starts_with(std::filesystem::temp_directory_path().string() + "/")) {
            chmod(dir.c_str(), 0755);
        }
    }
}

class HostileDrive : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        make_chain(drive / "CHAIN", chain_depth, 777);

        drive.dir("BYTES");
        std::string every;
        for (int b = 1; b <= 255; ++b) {
            if (b == '/') {
                continue;
            }
            every += static_cast<char>(b);
            if (b != '.') {
                ASSERT_EQ(
                    mkdir((drive / "BYTES/" + std::string(1, static_cast<char>(b))).c_str(), 0755),
                    0)
                    << b;
            }
        }
        drive.dir("BYTES/" + every);
        drive.file("BYTES/" + every + "/inside", 300);

        for (const char* odd : {"   ", "            ", "line\nbreak", "\n", " lead", "trail "}) {
            drive.dir(std::string("ODD/") + odd);
        }
        drive.file("ODD/   /f", 5);

        drive.dir("LOOPS");
        for (auto [name, target] : std::map<std::string, std::string>{
                 {"a", "b"}, {"b", "a"}, {"self", "."}, {"up", ".."}, {"root", "/"}}) {
            ASSERT_EQ(symlink(target.c_str(), (drive / "LOOPS/" + name).c_str()), 0);
        }

        drive.dir("SPECIAL");
        ASSERT_EQ(mkfifo((drive / "SPECIAL/pipe").c_str(), 0644), 0);
        make_socket(drive / "SPECIAL/sock");

        drive.file("BIG/sparse", ten_gib);
        drive.file("LOCKED/secret", 20);
        drive.file("LOCKED/SUB/c", 30);

        drive.file("PARENT/A/a", 1);
        drive.file("PARENT/B/sub/deep/b", 2);
        drive.file("PARENT/C/x/c", 3);
        give_to_nobody(drive.root());
        chmod((drive / "LOCKED").c_str(), 0000);
    }

    // Scans in a child process as nobody (when the test runs as root), under an alarm.
    ChildEnd scan() {
        return run_in_child(
            [] {
                alarm(120);
                scan_drive('C', test_scan_options());
            },
            true);
    }

    ScanDrive drive;
};

TEST_P(HostileDrive, ScanCompletesAndEveryReaderWorksOnTheResult) {
    test_scan_options().walk_threads = GetParam();

    // A first scan tells where C:\PARENT\A lands, so that the second removes B just after A.
    ChildEnd first = scan();
    ASSERT_EQ(first.exit_code, 99) << first.error_output;
    int64_t a_index = -1;
    const auto first_records = drive.records();
    for (size_t k = 0; k < first_records.size(); ++k) {
        if (first_records[k].path.str() == "C:\\PARENT\\A") {
            a_index = static_cast<int64_t>(k);
        }
    }
    ASSERT_GT(a_index, 0);
    Vandal vandal;
    vandal.arm(a_index + 1, drive / "PARENT/B");
    test_scan_options().listener = &vandal;
    // Every open of a file in SPECIAL is seen here, whichever process makes it.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, (drive / "SPECIAL").c_str(), IN_OPEN), 0);
    const ChildEnd end = scan();
    test_scan_options().listener = nullptr;
    std::vector<std::string> opened;
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->len > 0) {
                opened.emplace_back(event->name);
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(watch);
    EXPECT_TRUE(opened.empty()) << "opened " << opened.front();
    ASSERT_EQ(end.exit_code, 99) << end.error_output;
    EXPECT_EQ(end.error_output, "");
    EXPECT_FALSE(std::filesystem::exists(drive / "PARENT/B"));

    const auto records = drive.records();
    for (const std::string& fault : tree_faults(records)) {
        ADD_FAILURE() << fault;
    }

    // The chain: recorded while the path fits 66 characters, the rest folded into the deepest
    // recorded level, which gets the bottom file.
    std::string deepest = "C:\\CHAIN";
    while (deepest.size() + 2 <= 66) {
        deepest += "\\d";
    }
    ASSERT_NE(find(records, deepest), nullptr);
    EXPECT_EQ(find(records, deepest + "\\d"), nullptr);
    EXPECT_EQ(find(records, deepest)->own_size.get(), 777);
    EXPECT_EQ(find(records, deepest)->file_count.get(), 1);
    EXPECT_EQ(find(records, "C:\\CHAIN")->cum_size_text.str(), "         777");

    // Names: one record per single-byte name ('.' and '/' cannot be names); the name of every
    // byte is too long for a record and its file counts in BYTES.
    const TreeRecord* bytes = find(records, "C:\\BYTES");
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->subtree_count.get(), 1 + 253);
    EXPECT_EQ(bytes->own_size.get(), 300);
    EXPECT_EQ(find(records, "C:\\ODD")->subtree_count.get(), 7);
    ASSERT_NE(find(records, "C:\\ODD\\   "), nullptr);
    EXPECT_EQ(find(records, "C:\\ODD\\   ")->own_size.get(), 5);

    // Links are files of their own size, never followed; the FIFO and the socket are counted
    // and never opened (the FIFO has no writer: opening it would hang).
    const TreeRecord* loops = find(records, "C:\\LOOPS");
    EXPECT_EQ(loops->subtree_count.get(), 1);
    EXPECT_EQ(loops->file_count.get(), 5);
    EXPECT_EQ(loops->own_size.get(), 1 + 1 + 1 + 2 + 1);
    EXPECT_EQ(find(records, "C:\\SPECIAL")->file_count.get(), 2);
    EXPECT_EQ(find(records, "C:\\SPECIAL")->subtree_count.get(), 1);

    // The sparse file: its apparent size, saturated in the 32-bit field, in full in the text.
    EXPECT_EQ(find(records, "C:\\BIG")->own_size.get(), 2147483647);
    EXPECT_EQ(find(records, "C:\\BIG")->cum_size_text.str(), std::string(12, ' '));
    EXPECT_EQ(records[0].cum_size_text.str().find("10,737,"), 0u) << records[0].cum_size_text.str();

    // The unreadable directory is listed in its parent with nothing of its own.
    if (geteuid() == 0 || getuid() != 0) {
        const TreeRecord* locked = find(records, "C:\\LOCKED");
        ASSERT_NE(locked, nullptr);
        EXPECT_EQ(locked->own_size.get(), 0);
        EXPECT_EQ(locked->subtree_count.get(), 1);
        EXPECT_EQ(find(records, "C:\\LOCKED\\SUB"), nullptr);
    }

    // B was listed with PARENT before it went: on the walking thread alone its record is empty;
    // with workers listing ahead it may hold what they found first.
    ASSERT_TRUE(find(records, "C:\\PARENT\\B"));
    if (GetParam() == 0) {
        EXPECT_EQ(find(records, "C:\\PARENT\\B")->subtree_count.get(), 1);
    }
    EXPECT_EQ(find(records, "C:\\PARENT\\C")->cum_size_text.str(), "           3");

    // The pie's selection and the record readers take the file as it is. They run as the
    // test's own user, who reads a BRIM of another user's (nobody's scan) never: it is handed
    // back to that user first.
    for (const std::string& path : {drive / "BRIM", drive / "BRIM/BRV32.TRE"}) {
        ASSERT_EQ(lchown(path.c_str(), geteuid(), getegid()), 0) << path;
    }
    for (bool cumulative : {false, true}) {
        ASSERT_EQ(shared_tree_file().open('C', true), 0);
        SizeTable table;
        const PieSelection slices = select_largest(
            shared_tree_file(), cumulative ? Weighing::cumulative : Weighing::own_size, table);
        EXPECT_EQ(table.size(), records.size());
        EXPECT_EQ(slices.names[0], "BIG");
        for (int64_t k = 0; k < static_cast<int64_t>(records.size()); ++k) {
            const std::string name = get_dir_name(k);
            ASSERT_EQ(k == 0 ? std::string("(ROOT)") : records[k].path.str().substr(3), name);
        }
        shared_tree_file().close();
    }
}

INSTANTIATE_TEST_SUITE_P(Walks, HostileDrive, ::testing::Values(0, 4, 16),
                         [](const auto& info) { return "threads_" + std::to_string(info.param); });

} // namespace

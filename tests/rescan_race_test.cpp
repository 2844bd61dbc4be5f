// A rescan of a directory that another user swaps, again and again, with a symbolic link to a
// private folder: whatever the timing, the tree file and the database never hold the folder's
// names or sizes, and each rescan either walks the real directory or fails saying why.
#include "db/scan_database.h"
#include "db/scan_reader.h"
#include "other_user.h"
#include "scan/subtree_rescan.h"
#include "scan_fixture.h"
#include "temp_dir.h"
#include "treefile/directory_source.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The private folder's subdirectories and files, names found nowhere else.
const std::vector<std::string> victim_names = {"VICTIMPLANSQX", "VICTIMLEDGERQX", "VICTIMBIGQX"};
constexpr int64_t victim_file_size = int64_t{5} << 30; // sparse
// Every directory of the drive holds less than this.
constexpr int64_t drive_bytes_at_most = 1 << 20;

// What a database scan holds, as the views read it: every row's name and sizes, and the largest
// files by path and size.
struct ShownScan {
    std::vector<std::string> rows;
    std::vector<std::string> files;
    bool operator==(const ShownScan&) const = default;
};

ShownScan newest_scan_rows() {
    std::string error;
    auto database = ScanDatabase::open_for_reading(scan_database_path(), error);
    EXPECT_NE(database, nullptr) << error;
    if (database == nullptr) {
        return {};
    }
    const auto scan = newest_complete_scan(*database, 'C', error);
    EXPECT_TRUE(scan.has_value()) << error;
    if (!scan) {
        return {};
    }
    ShownScan out;
    ScanRows source(*database, scan->id);
    source.read(0, source.count(), [&](int64_t, const ScannedDirectory& d) {
        out.rows.push_back(std::to_string(d.depth) + " " + std::string(d.native_name) + " " +
                           std::to_string(d.own_apparent) + " " + std::to_string(d.files) + " " +
                           std::to_string(d.cum_apparent) + " " + std::to_string(d.cum_dirs));
        return true;
    });
    for (const LargeFile& file : largest_files(*database, scan->id, error)) {
        out.files.push_back(std::to_string(file.apparent) + " " + file.path);
    }
    return out;
}

// What of the private folder the tree file's bytes and the database's newest scan show: empty
// when nothing.
std::string leaked(const std::string& tree_bytes, const ShownScan& scan) {
    std::string found;
    for (const std::string& name : victim_names) {
        if (tree_bytes.find(name) != std::string::npos) {
            found += " tree file: " + name;
        }
        for (const std::string& text : scan.rows) {
            if (text.find(name) != std::string::npos) {
                found += " row: " + text;
            }
        }
        for (const std::string& text : scan.files) {
            if (text.find(name) != std::string::npos) {
                found += " file: " + text;
            }
        }
    }
    for (size_t k = 0; k + sizeof(TreeRecord) <= tree_bytes.size(); k += sizeof(TreeRecord)) {
        TreeRecord record;
        std::memcpy(&record, tree_bytes.data() + k, sizeof record);
        if (record.own_size.get() >= drive_bytes_at_most ||
            cumulative_size_of(record.cum_size_text.view()) >= drive_bytes_at_most) {
            found += " tree size: " + record.path.str() + " " + record.cum_size_text.str();
        }
    }
    for (const std::string& file : scan.files) {
        if (std::stoll(file) >= drive_bytes_at_most) {
            found += " file size: " + file;
        }
    }
    return found;
}

// A racing swapper in a child process: exchanges the names a and b in dir as fast as it can
// until it is killed. As root the child is another user (the owner of dir), otherwise a plain
// child of the test's own user, since the exchange needs nobody else.
class Swapper {
  public:
    Swapper(OtherUser* as, std::string dir, std::string a, std::string b)
        : as_(as), dir_(std::move(dir)), a_(std::move(a)), b_(std::move(b)) {
        const auto swap = [this] {
            const int fd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            for (;;) {
                renameat2(fd, a_.c_str(), fd, b_.c_str(), RENAME_EXCHANGE);
            }
        };
        if (as_ != nullptr) {
            as_->start_as(swap);
        } else if ((child_ = fork()) == 0) {
            swap();
        }
    }
    ~Swapper() {
        if (as_ != nullptr) {
            as_->stop();
        } else if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
    }
    Swapper(const Swapper&) = delete;
    Swapper& operator=(const Swapper&) = delete;

  private:
    OtherUser* as_;
    std::string dir_, a_, b_;
    pid_t child_ = -1;
};

void chown_below(const std::string& dir, const OtherUser& user) {
    lchown(dir.c_str(), user.uid(), user.gid());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        lchown(entry.path().c_str(), user.uid(), user.gid());
    }
}

TEST(RescanRace, ASwappedLinkNeverBringsAPrivateFolderIn) {
    ScanDrive drive;
    drive.file("att/swap/own.txt", 1000);
    drive.file("att/swap/sub/inner.txt", 10);
    drive.file("other/x", 20);
    // The private folder, off the drive; as root another user's, 0700, as in a shared machine.
    TempDir elsewhere;
    const std::string victim = elsewhere / "private";
    elsewhere.make_dirs("private/" + victim_names[0] + "/" + victim_names[1]);
    const int big = open((victim + "/" + victim_names[2]).c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(big, 0);
    ASSERT_EQ(ftruncate(big, victim_file_size), 0);
    close(big);
    std::filesystem::create_directory_symlink(victim, drive / "att/link");

    std::unique_ptr<OtherUser> owner, attacker;
    if (geteuid() == 0) {
        owner = std::make_unique<OtherUser>();
        attacker = std::make_unique<OtherUser>();
        ASSERT_TRUE(owner->exists()) << owner->skip_reason();
        ASSERT_TRUE(attacker->exists()) << attacker->skip_reason();
        chown_below(victim, *owner);
        chmod(victim.c_str(), 0700);
        chown_below(drive / "att", *attacker);
        drive.open_to_everyone();
    }
    // The exchange itself must be there for the race to be run at all.
    {
        const int at = open((drive / "att").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (renameat2(at, "swap", at, "link", RENAME_EXCHANGE) != 0) {
            close(at);
            GTEST_SKIP() << "this file system does not exchange names (renameat2: "
                         << std::strerror(errno) << ")";
        }
        renameat2(at, "swap", at, "link", RENAME_EXCHANGE);
        close(at);
    }

    scan_drive('C', test_scan_options());
    scan_drive('C', test_scan_options());
    const std::string tree_before = drive.tree_bytes();
    const ShownScan scan_before = newest_scan_rows();
    ASSERT_EQ(leaked(tree_before, scan_before), "");

    int rounds = 0, leaks = 0, walked = 0, refused = 0;
    {
        const Swapper swapper(attacker.get(), drive / "att", "swap", "link");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        for (; rounds < 400 && std::chrono::steady_clock::now() < deadline; ++rounds) {
            const SubtreeUpdate update =
                rescan_subtree('C', drive / "att/swap", test_scan_options());
            const std::string tree = drive.tree_bytes();
            const ShownScan scan = newest_scan_rows();
            if (const std::string found = leaked(tree, scan); !found.empty()) {
                ++leaks;
                ADD_FAILURE() << "round " << rounds << ":" << found;
            }
            if (update.done) {
                ++walked;
                EXPECT_FALSE(update.full_scan) << "round " << rounds;
                EXPECT_TRUE(tree == tree_before) << "round " << rounds;
                EXPECT_EQ(scan, scan_before) << "round " << rounds;
            } else {
                ++refused;
                EXPECT_NE(update.message.find(drive / "att/swap"), std::string::npos)
                    << "round " << rounds << ": " << update.message;
                EXPECT_TRUE(tree == tree_before) << "round " << rounds << ": " << update.message;
                EXPECT_EQ(scan, scan_before) << "round " << rounds << ": " << update.message;
            }
        }
    }
    EXPECT_EQ(leaks, 0) << "of " << rounds << " rescans";
    // The link stood in the directory's place some of the time: the race was run.
    EXPECT_GT(refused, 0) << "the swapper never put the link in place";
    std::printf("%d rescans against the swapper: %d walked the directory, %d refused, %d leaked\n",
                rounds, walked, refused, leaks);
}

} // namespace

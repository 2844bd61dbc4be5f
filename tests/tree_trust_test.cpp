// A drive whose root everyone may write (mode 1777, as /tmp is), owned by the user of the test:
// a BRIM that another user made there, or one of the user's own that its group may write, is
// neither read nor written. A forged tree file in it with a future time is shown by no view
// (the drive source, the tree map, brimscan tree) and does not outweigh the recorded scan; the
// user's own tree file goes to the per-user directory and the BRIM keeps what it held; the user
// hears why once.
#include "brimscan_run.h"
#include "other_user.h"
#include "platform/brim_dir.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/message_box.h"
#include "platform/io_codes.h"
#include "scan/drive_scan.h"
#include "scan/drive_source.h"
#include "scan_fixture.h"
#include "shell_fixture.h"
#include "treefile/tree_file.h"
#include "views/treemap/data_area.h"
#include "views/treemap/listing_source.h"
#include "views/treemap/tree_map_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A valid tree file of the drive that names a directory that is not there.
const std::string forged_name = "FORGED";
const std::string forged_tree = record_bytes("\\ (ROOT)", "C:\\", 0, "", ' ', 0, 2) +
                                record_bytes(line("`-FORGED"), "C:\\FORGED", 0, "", 0x10, 0, 0);

// Makes root/name (BRIM) with the mode and in it the forged tree file, dated a day ahead, as the
// process that runs it (another user in a child); 0 when all went.
int plant_brim(const std::string& root, mode_t mode, bool with_file,
               const std::string& name = "BRIM") {
    const std::string brim = root + "/" + name;
    if (mkdir(brim.c_str(), mode) != 0 || chmod(brim.c_str(), mode) != 0) {
        return 1;
    }
    if (!with_file) {
        return 0;
    }
    const int fd = open((brim + "/BRV32.TRE").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || write(fd, forged_tree.data(), forged_tree.size()) !=
                      static_cast<ssize_t>(forged_tree.size())) {
        return 2;
    }
    const timespec ahead[2] = {{time(nullptr) + 86400, 0}, {time(nullptr) + 86400, 0}};
    const int dated = futimens(fd, ahead);
    close(fd);
    return dated == 0 ? 0 : 3;
}

std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in the BRIM directory and the bytes of each.
std::map<std::string, std::string> contents_of(const std::string& dir) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        contents[entry.path().filename().string()] = bytes_of(entry.path().string());
    }
    return contents;
}

// Every line and path a source shows.
std::string shown_text(DriveSource& source) {
    std::string text;
    source.read(0, source.count(), [&](int64_t k, const Directory& d) {
        text += std::string(d.tree_line) + " " + source.shown_path_of(k, d) + "\n";
        return true;
    });
    return text;
}

struct Planted {
    const char* name;
    const char* what;
    bool by_other_user;
    mode_t mode;
    bool with_file;
    const char* reason; // how the refusal of the BRIM begins after its path
};

const std::vector<Planted> planted_brims = {
    {"AnotherUsersBrimWithAForgedTreeFile", "another user's BRIM holding a forged tree file", true,
     0755, true, "it belongs to another user (uid "},
    {"AnotherUsersEmptyBrimEveryoneMayWrite", "another user's empty BRIM that everyone may write",
     true, 0777, false, "it belongs to another user (uid "},
    {"TheUsersOwnBrimItsGroupMayWrite",
     "the user's own BRIM that its group may write, holding a forged tree file", false, 0770, true,
     "others may write it (mode 0770)"},
};

// The drive as the user left it (a directory REAL in a root everyone may write, owned by the
// user), then the BRIM planted there; what the BRIM holds afterwards, or nothing when the
// planting failed.
std::optional<std::map<std::string, std::string>>
prepare(const ScanDrive& drive, const OtherUser& other, const Planted& planted) {
    drive.file("REAL/inner/f", 1000);
    drive.open_to_everyone();
    chmod(drive.root().c_str(), 01777);
    const auto plant = [&] { return plant_brim(drive.root(), planted.mode, planted.with_file); };
    const int made = planted.by_other_user ? other.run_as(plant) : plant();
    EXPECT_EQ(made, 0) << planted.what;
    if (made != 0) {
        return std::nullopt;
    }
    return contents_of(drive / "BRIM");
}

} // namespace

class SharedRoot : public ::testing::TestWithParam<Planted> {
  protected:
    void SetUp() override {
        if (GetParam().by_other_user && !other.exists()) {
            GTEST_SKIP() << other.skip_reason();
        }
    }
    OtherUser other;
};

INSTANTIATE_TEST_SUITE_P(Brims, SharedRoot, ::testing::ValuesIn(planted_brims),
                         [](const ::testing::TestParamInfo<Planted>& info) {
                             return std::string(info.param.name);
                         });

TEST_P(SharedRoot, AnUntrustedBrimIsNeitherShownNorWrittenAndTheScanGoesToThePerUserPlace) {
    const Planted& planted = GetParam();
    {
        SCOPED_TRACE(planted.what);
        ScanDrive drive;
        const auto brim_before = prepare(drive, other, planted);
        ASSERT_TRUE(brim_before);
        std::vector<std::string> told;
        ScanOptions options = test_scan_options();
        options.tree_file_problem = [&](const std::string& line) { told.push_back(line); };

        // The first view scans, since no tree file of the user's is there to show.
        std::unique_ptr<DriveSource> first = open_drive_source('C', options, SourceRequest{});
        std::string text = shown_text(*first);
        EXPECT_EQ(text.find(forged_name), std::string::npos) << text;
        EXPECT_NE(text.find("REAL"), std::string::npos) << text;
        EXPECT_EQ(contents_of(drive / "BRIM"), *brim_before);
        EXPECT_NE(bytes_of(drive.per_user_tree_file()).find("C:\\REAL"), std::string::npos);
        ASSERT_FALSE(told.empty());
        EXPECT_NE(told.back().find(drive / "BRIM: " + planted.reason), std::string::npos)
            << told.back();
        EXPECT_NE(told.back().find(per_user_brim_dir(drive.root())), std::string::npos)
            << told.back();

        // The recorded scan, older than the forged file, is still the one shown; the tree file
        // alone is the user's own.
        for (const bool tree_file_only : {false, true}) {
            std::unique_ptr<DriveSource> again =
                open_drive_source('C', options, SourceRequest{.tree_file_only = tree_file_only});
            EXPECT_EQ(again->recorded_scan() != nullptr, !tree_file_only);
            text = shown_text(*again);
            EXPECT_EQ(text.find(forged_name), std::string::npos) << text;
            EXPECT_NE(text.find("REAL"), std::string::npos) << text;
        }

        // brimscan tree lists the user's tree and says why once, on standard error.
        for (const bool tree_file_only : {true, false}) {
            std::vector<std::string> args{"tree", "C"};
            if (tree_file_only) {
                args.emplace_back("--tree-file");
            }
            const ProgramRun run = brimscan(args, "C=" + drive.root());
            EXPECT_EQ(run.exit_code, 0) << run.err;
            EXPECT_EQ(run.out.find(forged_name), std::string::npos) << run.out;
            EXPECT_NE(run.out.find("REAL"), std::string::npos) << run.out;
            const std::string said =
                "brimscan: the drive's own tree file is not used: " + drive.root() +
                "/BRIM: " + planted.reason;
            const size_t at = run.err.find(said);
            EXPECT_NE(at, std::string::npos) << run.err;
            EXPECT_EQ(run.err.find(said, at + 1), std::string::npos) << run.err;
        }

        // Scans write the per-user file again and leave the BRIM as it was.
        std::filesystem::remove(drive.per_user_tree_file());
        scan_drive('C', options);
        EXPECT_EQ(contents_of(drive / "BRIM"), *brim_before);
        EXPECT_NE(bytes_of(drive.per_user_tree_file()).find("C:\\REAL"), std::string::npos);
        const ProgramRun scan = brimscan({"scan", "C"}, "C=" + drive.root());
        EXPECT_EQ(scan.exit_code, 0) << scan.err;
        EXPECT_NE(scan.err.find("the tree file is " + drive.per_user_tree_file() +
                                " (the drive's own BRIM is not used: " + drive.root() +
                                "/BRIM: " + planted.reason),
                  std::string::npos)
            << scan.err;
        EXPECT_EQ(contents_of(drive / "BRIM"), *brim_before);
    }
}

// The tree map of the GUI, opened twice, lists the user's tree, and the user is told once.
TEST_P(SharedRoot, TheTreeMapShowsTheUsersTreeAndTheFrameSaysWhyOnce) {
    const Planted& planted = GetParam();
    ScanDrive drive;
    const auto brim_before = prepare(drive, other, planted);
    ASSERT_TRUE(brim_before);
    {
        ShellFixture shell(DriveMap{{'C', drive.root()}});
        std::vector<MessageBoxRequest> asked;
        set_message_box_answerer([&](const MessageBoxRequest& request) {
            asked.push_back(request);
            return IDOK;
        });
        for (int round = 0; round < 2; ++round) {
            shell.frame()->commands().send_command(1023);
            settle();
            auto* window = dynamic_cast<TreeMapWindow*>(shell.frame()->mdi_children().back());
            ASSERT_NE(window, nullptr);
            ListingSource& listing = window->data_area()->listing();
            std::string text;
            listing.read(0, listing.count(), [&](int64_t, const Directory& d) {
                text += std::string(d.tree_line) + "\n";
                return true;
            });
            EXPECT_EQ(text.find(forged_name), std::string::npos) << text;
            EXPECT_NE(text.find("REAL"), std::string::npos) << text;
        }
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].caption, "Tree File");
        EXPECT_NE(asked[0].text.find(drive / "BRIM: " + planted.reason), std::string::npos)
            << asked[0].text;
    }
    EXPECT_EQ(contents_of(drive / "BRIM"), *brim_before);
}

// A root that everyone may write without the sticky bit: another user swaps a BRIM of his own,
// holding a forged tree file, with the user's own BRIM, again and again, while the user reads
// and writes the tree file. Each use takes the directory it judged: no read sees the forged
// tree and nothing is written into the other user's directory.
TEST(SwappedBrim, EachUseOfTheTreeFileTakesTheDirectoryItJudged) {
    OtherUser other;
    if (!other.exists()) {
        GTEST_SKIP() << other.skip_reason();
    }
    ScanDrive drive;
    drive.file("REAL/inner/f", 1000);
    drive.open_to_everyone();
    chmod(drive.root().c_str(), 0777);
    scan_drive('C', test_scan_options());
    ASSERT_NE(bytes_of(drive / "BRIM/BRV32.TRE").find("C:\\REAL"), std::string::npos);
    const std::string root = drive.root();
    ASSERT_EQ(other.run_as([&] { return plant_brim(root, 0777, true, "EVIL"); }), 0);
    const auto swap = [root] {
        return renameat2(AT_FDCWD, (root + "/BRIM").c_str(), AT_FDCWD, (root + "/EVIL").c_str(),
                         RENAME_EXCHANGE);
    };
    ASSERT_EQ(other.run_as(swap), 0);
    ASSERT_EQ(other.run_as(swap), 0);
    other.start_as([&] {
        for (;;) {
            swap();
        }
    });

    // The swapper is running once the other BRIM has stood there (two seconds at most).
    const auto swapped_in = [&] {
        struct stat st {};
        return stat((drive / "BRIM").c_str(), &st) == 0 && st.st_uid == other.uid();
    };
    for (int wait = 0; wait < 2000 && !swapped_in(); ++wait) {
        usleep(1000);
    }

    // At least 400 rounds, and until both directories were met (three seconds at most, for a
    // loaded machine where the swapper runs in bursts).
    constexpr int rounds = 400;
    int forged_reads = 0;
    int own_reads = 0;
    int refused = 0;
    const time_t give_up = time(nullptr) + 3;
    for (int round = 0;
         round < rounds || ((own_reads == 0 || refused == 0) && time(nullptr) < give_up); ++round) {
        TreeFile file;
        if (file.open('C', true) != io::ok) {
            ++refused;
            continue;
        }
        std::string paths;
        TreeRecord record;
        while (file.read_next(record) == io::ok) {
            paths += record.path.str() + "\n";
        }
        forged_reads += paths.find(forged_name) != std::string::npos ? 1 : 0;
        own_reads += paths.find("C:\\REAL") != std::string::npos ? 1 : 0;
    }
    for (int round = 0; round < rounds; ++round) {
        TreeFile file;
        if (file.create('C') == io::ok) {
            file.append(TreeRecord{});
            file.close();
        }
    }
    other.stop();
    EXPECT_EQ(forged_reads, 0) << "of " << rounds;
    EXPECT_GT(own_reads, 0);
    EXPECT_GT(refused, 0) << "the swapper never stood the other BRIM there";
    // The other user's directory, under whichever name it ended, holds the forged file alone.
    for (const char* name : {"BRIM", "EVIL"}) {
        struct stat st {};
        ASSERT_EQ(stat((drive / name).c_str(), &st), 0) << name;
        if (st.st_uid == other.uid()) {
            const std::map<std::string, std::string> alone{{"BRV32.TRE", forged_tree}};
            EXPECT_EQ(contents_of(drive / name), alone);
        }
    }
}

// The scan's rows in the scan database, checked against du, stat and find on a real tree.
#include "db/scan_reader.h"
#include "db/scan_writer.h"
#include "scan_child.h"
#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <ftw.h>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct Row {
    int depth;
    std::string native_name;
    int64_t own_apparent;
    int64_t own_disk;
    int64_t files;
    int64_t cum_apparent;
    int64_t cum_disk;
    int64_t flags;
    bool operator==(const Row&) const = default;
};

// What a command prints on its standard output.
std::string command_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            out.append(buffer, n);
        }
        pclose(pipe);
    }
    return out;
}

// A file of real bytes, so that it takes blocks on disk.
void write_file(const std::string& path, size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    const std::string bytes(size, 'x');
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(size));
    close(fd);
}

// The scan database of one test, beside its drive.
class RecordedDrive : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* given = std::getenv("BRIMVIEW_DB")) {
            given_db = given;
        }
        db_path = drive.root() + ".scans.sqlite";
        setenv("BRIMVIEW_DB", db_path.c_str(), 1);
    }
    // The database the run was given, so that later scans of this program never reach the
    // user's own.
    void TearDown() override {
        given_db ? setenv("BRIMVIEW_DB", given_db->c_str(), 1) : unsetenv("BRIMVIEW_DB");
    }

    // The rows of the drive's newest complete scan, and its id (0 when there is none).
    std::pair<int64_t, std::vector<Row>> newest_rows() {
        std::string error;
        auto database = ScanDatabase::open_for_reading(db_path, error);
        if (database == nullptr) {
            ADD_FAILURE() << error;
            return {};
        }
        const auto scan = newest_complete_scan(*database, 'C', error);
        if (!scan) {
            return {};
        }
        std::vector<Row> rows;
        ScanDirectorySource source(*database, scan->id);
        source.read(0, source.count(), [&](int64_t, const ScannedDirectory& d) {
            rows.push_back(Row{d.depth, std::string(d.native_name), d.own_apparent, d.own_disk,
                               d.files, d.cum_apparent, d.cum_disk, d.flags});
            return true;
        });
        return {scan->id, rows};
    }

    ScanDrive drive;
    std::string db_path;
    std::optional<std::string> given_db;
};

// The tree of these tests: a file with three names in three directories, a sparse file, a
// chain of directories whose DOS path passes 66 characters, a name that is not UTF-8, and a
// directory its owner may not read.
void make_tree(const ScanDrive& drive) {
    for (const char* dir : {"A", "B", "C", "S", "U"}) {
        drive.dir(dir);
    }
    write_file(drive / "A/linked", 20000);
    ASSERT_EQ(link((drive / "A/linked").c_str(), (drive / "B/second").c_str()), 0);
    ASSERT_EQ(link((drive / "A/linked").c_str(), (drive / "C/third").c_str()), 0);
    write_file(drive / "A/plain", 5000);
    drive.file("S/sparse", 3'000'000'000);
    std::string deep = "DEEP";
    for (int i = 0; i < 9; ++i) {
        deep += "/LEVEL" + std::to_string(i) + "XX";
    }
    std::filesystem::create_directories(drive / deep);
    write_file(drive / (deep + "/bottom"), 7000);
    drive.dir("bad\xff\xfe");
    write_file(drive / "bad\xff\xfe/inside", 3000);
    write_file(drive / "U/hidden", 4000);
    chmod((drive / "U").c_str(), 0);
}

// du's own count of the drive, in bytes on disk, without its BRIM directory, which the scan
// itself changes.
int64_t du_disk(const ScanDrive& drive) {
    return std::atoll(
        command_output("du -sxB1 --exclude=BRIM '" + drive.root() + "' | cut -f1").c_str());
}

// The apparent bytes of the distinct non-directory inodes below the drive, BRIM left out.
int64_t distinct_apparent(const std::string& root) {
    static std::set<std::pair<dev_t, ino_t>>* seen;
    static int64_t total;
    static std::string brim;
    std::set<std::pair<dev_t, ino_t>> inodes;
    seen = &inodes;
    total = 0;
    brim = root + "/BRIM";
    nftw(
        root.c_str(),
        [](const char* path, const struct stat* st, int, FTW*) {
            if (std::string(path).starts_with(brim)) {
                return 0;
            }
            if (!S_ISDIR(st->st_mode) && seen->insert({st->st_dev, st->st_ino}).second) {
                total += st->st_size;
            }
            return 0;
        },
        16, FTW_PHYS | FTW_MOUNT);
    return total;
}

const Row* row_named(const std::vector<Row>& rows, const std::string& name) {
    for (const Row& row : rows) {
        if (row.native_name == name) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

TEST_F(RecordedDrive, RootTotalsAgreeWithDuAndStatAndEveryDirectoryHasItsRow) {
    make_tree(drive);
    ScanOptions options = test_scan_options();
    scan_drive('C', options);
    const auto [id, rows] = newest_rows();
    // du, stat and find look as the scan did: with U unreadable to a user who is not root.
    const int64_t du_total = du_disk(drive);
    const int64_t apparent_total = distinct_apparent(drive.root());
    const int64_t directories =
        std::atoll(command_output("find '" + drive.root() + "' -xdev -type d | wc -l").c_str());
    chmod((drive / "U").c_str(), 0755);
    ASSERT_NE(id, 0);
    ASSERT_FALSE(rows.empty());
    const Row* brim = row_named(rows, "BRIM");
    ASSERT_NE(brim, nullptr);

    EXPECT_EQ(rows[0].cum_disk - brim->cum_disk, du_total);
    EXPECT_EQ(rows[0].cum_apparent - brim->cum_apparent, apparent_total);
    EXPECT_EQ(static_cast<int64_t>(rows.size()), directories);

    // The three names of one file count once, where the pre-order meets the first.
    EXPECT_EQ(row_named(rows, "A")->own_apparent, 25000);
    EXPECT_EQ(row_named(rows, "B")->own_apparent, 0);
    EXPECT_EQ(row_named(rows, "B")->files, 1);
    EXPECT_EQ(row_named(rows, "C")->own_apparent, 0);
    // The sparse file: its whole size, few blocks.
    EXPECT_EQ(row_named(rows, "S")->own_apparent, 3'000'000'000);
    EXPECT_LT(row_named(rows, "S")->own_disk, 1'000'000);
    // Too deep for a tree file record, but a row all the same.
    const Row* bottom = row_named(rows, "LEVEL8XX");
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->depth, 10);
    EXPECT_EQ(bottom->own_apparent, 7000);
    EXPECT_EQ(row_named(rows, "DEEP")->cum_apparent, 7000);
    // The name's own bytes.
    ASSERT_NE(row_named(rows, "bad\xff\xfe"), nullptr);
    EXPECT_EQ(row_named(rows, "bad\xff\xfe")->own_apparent, 3000);
    if (geteuid() != 0) {
        EXPECT_EQ(row_named(rows, "U")->flags, directory_flags::unreadable);
        EXPECT_EQ(row_named(rows, "U")->files, 0);
    }
}

TEST_F(RecordedDrive, RowsAndTreeFileAreTheSameWithAnyThreadsAndWithoutRecording) {
    make_tree(drive);
    ScanOptions options = test_scan_options();
    options.record_in_database = false;
    scan_drive('C', options); // BRIM and its tree file exist from here on
    scan_drive('C', options);
    const std::string unrecorded = drive.tree_bytes();
    EXPECT_FALSE(std::filesystem::exists(db_path));

    options.record_in_database = true;
    scan_drive('C', options);
    EXPECT_EQ(drive.tree_bytes(), unrecorded);
    const std::vector<Row> one_thread = newest_rows().second;
    for (int threads : {1, 4, 16}) {
        options.walk_threads = threads;
        scan_drive('C', options);
        EXPECT_EQ(drive.tree_bytes(), unrecorded) << threads << " threads";
        EXPECT_EQ(newest_rows().second, one_thread) << threads << " threads";
    }
    chmod((drive / "U").c_str(), 0755);
}

TEST_F(RecordedDrive, ScanEndedMidWalkLeavesThePreviousScanTheNewest) {
    make_tree(drive);
    chmod((drive / "U").c_str(), 0755);
    scan_drive('C', test_scan_options());
    const int64_t complete = newest_rows().first;
    ASSERT_NE(complete, 0);

    struct EndsTheProgram : ScanListener {
        void scan_progress(const ScanProgress& progress) override {
            if (progress.stage == ScanStage::walking && progress.directories == 5) {
                _exit(9);
            }
        }
    };
    const ChildEnd end = run_in_child([] {
        EndsTheProgram listener;
        ScanOptions options = test_scan_options();
        options.listener = &listener;
        scan_drive('C', options);
    });
    EXPECT_EQ(end.exit_code, 9);
    EXPECT_EQ(newest_rows().first, complete);
}

TEST_F(RecordedDrive, DatabaseThatCannotBeOpenedCostsTheScanNothing) {
    drive.dir("A");
    write_file(db_path, 4096); // not a database
    std::string told;
    ScanOptions options = test_scan_options();
    options.database_problem = [&](const std::string& line) { told += line + "\n"; };
    scan_drive('C', options);
    EXPECT_EQ(drive.records().size(), 3u); // the root, A and BRIM
    EXPECT_NE(told.find(db_path), std::string::npos) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
}

TEST_F(RecordedDrive, DirectoryThatCannotBeReadIsFlaggedWithItsOwnBlocks) {
    // Root reads anything: the scan then runs as nobody, who owns all but U.
    drive.dir("U");
    drive.dir("V");
    write_file(drive / "U/hidden", 4000);
    write_file(drive / "V/shown", 4000);
    const std::string db_dir = drive.root() + "-db";
    std::filesystem::create_directories(db_dir);
    db_path = db_dir + "/scans.sqlite";
    setenv("BRIMVIEW_DB", db_path.c_str(), 1);
    const bool as_nobody = geteuid() == 0;
    if (as_nobody) {
        drive.open_to_everyone();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(drive.root())) {
            lchown(entry.path().c_str(), 65534, 65534);
        }
        lchown(drive.root().c_str(), 65534, 65534);
        lchown(db_dir.c_str(), 65534, 65534);
        lchown((drive / "U").c_str(), 0, 0);
        chmod((drive / "U").c_str(), 0700);
    } else {
        chmod((drive / "U").c_str(), 0);
    }
    const ChildEnd end = run_in_child([] { scan_drive('C', test_scan_options()); }, as_nobody);
    EXPECT_EQ(end.exit_code, 99) << end.error_output;
    chmod((drive / "U").c_str(), 0755);
    const std::vector<Row> rows = newest_rows().second;
    ASSERT_NE(row_named(rows, "U"), nullptr);
    EXPECT_EQ(row_named(rows, "U")->flags, directory_flags::unreadable);
    EXPECT_EQ(row_named(rows, "U")->files, 0);
    struct stat st {};
    ASSERT_EQ(stat((drive / "U").c_str(), &st), 0);
    EXPECT_EQ(row_named(rows, "U")->own_disk, static_cast<int64_t>(st.st_blocks) * 512);
    EXPECT_EQ(row_named(rows, "V")->flags, 0);
    EXPECT_EQ(row_named(rows, "V")->own_apparent, 4000);
}

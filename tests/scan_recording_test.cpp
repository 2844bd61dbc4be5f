// The scan's rows in the scan database, checked against du, stat and find on a real tree.
#include "db/scan_reader.h"
#include "db/scan_writer.h"
#include "platform/file_replacement.h"
#include "platform/process_start.h"
#include "scan_child.h"
#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <ftw.h>
#include <optional>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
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
        return {scan->id, rows_of(*database, scan->id)};
    }

    static std::vector<Row> rows_of(ScanDatabase& database, int64_t id) {
        std::vector<Row> rows;
        ScanRows source(database, id);
        source.read(0, source.count(), [&](int64_t, const ScannedDirectory& d) {
            rows.push_back(Row{d.depth, std::string(d.native_name), d.own_apparent, d.own_disk,
                               d.files, d.cum_apparent, d.cum_disk, d.flags});
            return true;
        });
        return rows;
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

// du's own count of the drive in bytes on disk, BRIM and all: the scan's end brings BRIM's row
// up to date with the tree file it wrote. du counts a directory reached a second time through
// a bind mount once more (it remembers only files of several links); the scan does not, so
// such a directory is left out here by its name.
int64_t du_disk(const ScanDrive& drive, const std::vector<std::string>& left_out = {}) {
    std::string exclude;
    for (const std::string& name : left_out) {
        exclude += " --exclude='" + name + "'";
    }
    return std::atoll(
        command_output("du -sxB1" + exclude + " '" + drive.root() + "' | cut -f1").c_str());
}

// The apparent bytes of the distinct non-directory inodes of the drive's file system below its
// root.
int64_t distinct_apparent(const std::string& root) {
    static std::set<std::pair<dev_t, ino_t>>* seen;
    static int64_t total;
    std::set<std::pair<dev_t, ino_t>> inodes;
    seen = &inodes;
    total = 0;
    nftw(
        root.c_str(),
        [](const char*, const struct stat* st, int, FTW*) {
            if (!S_ISDIR(st->st_mode) && seen->insert({st->st_dev, st->st_ino}).second) {
                total += st->st_size;
            }
            return 0;
        },
        16, FTW_PHYS | FTW_MOUNT);
    return total;
}

int64_t blocks_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return static_cast<int64_t>(st.st_blocks) * 512;
}

// File systems mounted inside a drive for one test, unmounted when it ends (root only).
class Mounts {
  public:
    bool add(const std::string& source, const std::string& target, const char* type,
             unsigned long flags, const char* options = nullptr) {
        if (mount(source.c_str(), target.c_str(), type, flags, options) != 0) {
            return false;
        }
        targets_.push_back(target);
        return true;
    }
    ~Mounts() {
        for (auto it = targets_.rbegin(); it != targets_.rend(); ++it) {
            umount2(it->c_str(), MNT_DETACH);
        }
    }

  private:
    std::vector<std::string> targets_;
};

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
    // As root: a tmpfs mounted on M, whose file counts nowhere; A a second time as Z and S a
    // second time as AA, through bind mounts of the same file system: those are mount points
    // too, with nothing below them, and A and S count where they are, wherever the walk meets
    // them (AA comes before S).
    Mounts mounts;
    bool mounted = false;
    if (geteuid() == 0) {
        for (const char* dir : {"M", "Z", "AA"}) {
            drive.dir(dir);
        }
        mounted = mounts.add("none", drive / "M", "tmpfs", 0) &&
                  mounts.add(drive / "A", drive / "Z", nullptr, MS_BIND) &&
                  mounts.add(drive / "S", drive / "AA", nullptr, MS_BIND);
    }
    if (mounted) {
        write_file(drive / "M/elsewhere", 9000);
    }
    ScanOptions options = test_scan_options();
    scan_drive('C', options);
    const auto [id, rows] = newest_rows();
    // du, stat and find look as the scan did: with U unreadable to a user who is not root.
    const int64_t du_total =
        du_disk(drive, mounted ? std::vector<std::string>{"Z", "AA"} : std::vector<std::string>{});
    const int64_t apparent_total = distinct_apparent(drive.root());
    const int64_t directories =
        std::atoll(command_output("find '" + drive.root() + "' -xdev -type d | wc -l").c_str());
    chmod((drive / "U").c_str(), 0755);
    ASSERT_NE(id, 0);
    ASSERT_FALSE(rows.empty());

    EXPECT_EQ(rows[0].cum_disk, du_total);
    EXPECT_EQ(rows[0].cum_apparent, apparent_total);
    EXPECT_EQ(static_cast<int64_t>(rows.size()), directories);

    // The three names of one file count once, bytes and file alike, where the pre-order meets
    // the first.
    EXPECT_EQ(row_named(rows, "A")->own_apparent, 25000);
    EXPECT_EQ(row_named(rows, "A")->files, 2);
    EXPECT_EQ(row_named(rows, "B")->own_apparent, 0);
    EXPECT_EQ(row_named(rows, "B")->own_disk, blocks_of(drive / "B"));
    EXPECT_EQ(row_named(rows, "B")->files, 0);
    EXPECT_EQ(row_named(rows, "C")->own_apparent, 0);
    EXPECT_EQ(row_named(rows, "C")->files, 0);
    // The sparse file: its whole size, few blocks.
    const Row* sparse = row_named(rows, "S");
    EXPECT_EQ(sparse->own_apparent, 3'000'000'000);
    EXPECT_LT(sparse->own_disk, 1'000'000);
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
    if (mounted) {
        for (const char* name : {"M", "Z", "AA"}) {
            const Row* mount_point = row_named(rows, name);
            ASSERT_NE(mount_point, nullptr) << name;
            EXPECT_EQ(mount_point->flags, directory_flags::mount_point) << name;
            EXPECT_EQ(mount_point->cum_apparent, 0) << name;
            EXPECT_EQ(mount_point->cum_disk, 0) << name;
            EXPECT_EQ(mount_point->files, 0) << name;
        }
        EXPECT_EQ(row_named(rows, "S")->flags, 0);
        EXPECT_EQ(row_named(rows, "A")->flags, 0);
    } else {
        GTEST_LOG_(INFO) << "not root: no mount point or bind mount in the tree";
    }
}

// The cumulative size a record shows: its own when the text is blank.
int64_t cum_size_of(const TreeRecord& record) {
    std::string digits;
    for (const char c : record.cum_size_text.view()) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    return digits.empty() ? record.own_size.get() : std::atoll(digits.c_str());
}

// Each row has the figures of the record of the same place, one record for each row.
void expect_rows_have_their_records_figures(const std::vector<Row>& rows,
                                            const std::vector<TreeRecord>& records) {
    ASSERT_EQ(rows.size(), records.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const TreeRecord& record = records[i];
        const std::string_view path = record.path.view();
        SCOPED_TRACE(std::string(path));
        EXPECT_EQ(rows[i].native_name, i == 0 ? "" : path.substr(path.rfind('\\') + 1));
        EXPECT_EQ(rows[i].own_apparent, record.own_size.get());
        EXPECT_EQ(rows[i].cum_apparent, cum_size_of(record));
        EXPECT_EQ(rows[i].files, record.file_count.get());
    }
}

// Where the tree file can hold a drive (no hard links, short paths, small directories), each
// directory's row has its record's figures, the tree file's own directory included: the scan
// refreshes both at its end, with the new tree file in place of the old one.
TEST_F(RecordedDrive, EveryRowHasTheFiguresOfItsTreeFileRecordBrimToo) {
    drive.dir("A");
    drive.dir("A/B");
    drive.dir("C");
    drive.dir("C/D");
    write_file(drive / "A/ONE", 1000);
    write_file(drive / "A/B/TWO", 2000);
    write_file(drive / "A/B/THREE", 3000);
    write_file(drive / "C/D/FOUR", 10);
    write_file(drive / "ROOTFILE", 77);
    // The second scan's walk sees the first one's tree file and its own half-written one.
    for (int scan = 0; scan < 2; ++scan) {
        scan_drive('C', test_scan_options());
    }
    const std::vector<TreeRecord> records = drive.records();
    const std::vector<Row> rows = newest_rows().second;
    expect_rows_have_their_records_figures(rows, records);
    const Row* brim = row_named(rows, "BRIM");
    ASSERT_NE(brim, nullptr);
    EXPECT_EQ(brim->own_apparent, static_cast<int64_t>(records.size() * sizeof(TreeRecord)));
    EXPECT_EQ(brim->files, 1);
    EXPECT_EQ(brim->own_disk, blocks_of(drive / "BRIM") + blocks_of(drive / "BRIM/BRV32.TRE"));
    EXPECT_EQ(rows[0].cum_disk, du_disk(drive));
}

// The temporary file of another scan still running (this process, as it began) beside the
// tree file tree_file; removed when it goes.
class RunningScanFile {
  public:
    explicit RunningScanFile(const std::string& tree_file) {
        uint64_t start = 0;
        EXPECT_EQ(process_start_time(getpid(), start), 0);
        path_ = tree_file + replacement_name("", getpid(), start, 0x0badcafe);
        write_file(path_, 5000);
    }
    ~RunningScanFile() { std::filesystem::remove(path_); }

  private:
    std::string path_;
};

// The largest files of the newest scan: `count` of them, the largest `first`, and the tree file
// once, as lstat has it now; no temporary file of a scan.
void expect_largest_files_as_on_disk(const std::string& db_path, const std::string& tree_file,
                                     const std::string& first, size_t count) {
    std::string error;
    auto database = ScanDatabase::open_for_reading(db_path, error);
    ASSERT_NE(database, nullptr) << error;
    const auto scan = newest_complete_scan(*database, 'C', error);
    ASSERT_TRUE(scan) << error;
    const std::vector<LargeFile> files = largest_files(*database, scan->id, error);
    ASSERT_EQ(files.size(), count);
    struct stat st {};
    ASSERT_EQ(lstat(tree_file.c_str(), &st), 0);
    int tree_files = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const LargeFile& file = files[i];
        EXPECT_EQ(file.path.find("BRV32.TRE."), std::string::npos) << file.path;
        if (file.path == tree_file) {
            ++tree_files;
            EXPECT_EQ(file.apparent, st.st_size);
            EXPECT_EQ(file.disk, static_cast<int64_t>(st.st_blocks) * 512);
            EXPECT_EQ(file.mtime, st.st_mtime);
        }
        if (i > 0) {
            EXPECT_GE(files[i - 1].apparent, file.apparent) << file.path;
        }
    }
    EXPECT_EQ(tree_files, 1);
    EXPECT_EQ(files[0].path, first);
}

// The largest files of a scan have the tree file as it is on disk once the scan has replaced
// it, never the old file the walk saw nor a temporary file of this or of another running scan:
// on a small drive (every file listed) and on one with more files than are kept; and BRIM's
// row counts the new tree file alone.
TEST_F(RecordedDrive, LargestFilesHaveTheNewTreeFileAndNoTemporaryFile) {
    write_file(drive / "big", 100000);
    int small_files = 0;
    for (const int more : {3, 1200}) {
        SCOPED_TRACE(more);
        for (const int end = small_files + more; small_files < end; ++small_files) {
            write_file(drive / ("F" + std::to_string(small_files)), 1);
        }
        scan_drive('C', test_scan_options());
        for (int i = 0; i < 40; ++i) {
            drive.dir("NEW" + std::to_string(small_files) + "_" + std::to_string(i));
        }
        {
            const RunningScanFile running(drive / "BRIM/BRV32.TRE");
            scan_drive('C', test_scan_options()); // its walk sees the old, smaller tree file
        }
        expect_largest_files_as_on_disk(
            db_path, drive / "BRIM/BRV32.TRE", drive / "big",
            std::min<size_t>(small_files + 2, ScanWriter::largest_files_kept));

        const std::vector<Row> rows = newest_rows().second;
        const Row* brim = row_named(rows, "BRIM");
        ASSERT_NE(brim, nullptr);
        EXPECT_EQ(brim->own_apparent, std::filesystem::file_size(drive / "BRIM/BRV32.TRE"));
        EXPECT_EQ(brim->files, 1);
    }
}

// A file with several names is among the largest files once, by the first of its names in the
// scan's order, also when two of them lie in one directory: the first directory counts it and
// lists that name; the other names, in it or after it, are neither counted nor listed.
TEST_F(RecordedDrive, AFileWithSeveralNamesIsListedOnceByItsFirstName) {
    for (const char* dir : {"A", "B", "C"}) {
        drive.dir(dir);
    }
    write_file(drive / "A/m2", 30000);
    ASSERT_EQ(link((drive / "A/m2").c_str(), (drive / "A/m1").c_str()), 0);
    ASSERT_EQ(link((drive / "A/m2").c_str(), (drive / "B/m0").c_str()), 0);
    write_file(drive / "C/n1", 20000);
    ASSERT_EQ(link((drive / "C/n1").c_str(), (drive / "C/n3").c_str()), 0);
    ASSERT_EQ(link((drive / "C/n1").c_str(), (drive / "C/n2").c_str()), 0);
    write_file(drive / "B/plain", 10000);
    scan_drive('C', test_scan_options());

    std::string error;
    auto database = ScanDatabase::open_for_reading(db_path, error);
    ASSERT_NE(database, nullptr) << error;
    const auto scan = newest_complete_scan(*database, 'C', error);
    ASSERT_TRUE(scan) << error;
    std::vector<std::pair<std::string, int64_t>> listed;
    for (const LargeFile& file : largest_files(*database, scan->id, error)) {
        if (file.path.find("/BRIM/") == std::string::npos) {
            listed.emplace_back(file.path.substr(drive.root().size()), file.apparent);
        }
    }
    const std::vector<std::pair<std::string, int64_t>> expected = {
        {"/A/m1", 30000}, {"/C/n1", 20000}, {"/B/plain", 10000}};
    EXPECT_EQ(listed, expected);

    const std::vector<Row> rows = newest_rows().second;
    for (const auto& [name, apparent, files] :
         {std::tuple{"A", 30000, 1}, std::tuple{"B", 10000, 1}, std::tuple{"C", 20000, 1}}) {
        const Row* row = row_named(rows, name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->own_apparent, apparent) << name;
        EXPECT_EQ(row->files, files) << name;
    }
}

// While it lives, the user's own cache (XDG_CACHE_HOME) is the directory `relative` inside the
// drive, and the drive's root is not the user's own (as root) or not writable (as anyone
// else), as a drive of the whole system is not: the tree file goes to the cache.
class CacheInside {
  public:
    CacheInside(const ScanDrive& drive, const std::string& relative) : drive_(drive) {
        drive.dir(relative);
        setenv("XDG_CACHE_HOME", (drive / relative).c_str(), 1);
        EXPECT_EQ(root_ ? chown(drive.root().c_str(), 65534, 65534)
                        : chmod(drive.root().c_str(), 0555),
                  0);
    }
    ~CacheInside() {
        EXPECT_EQ(root_ ? chown(drive_.root().c_str(), 0, 0) : chmod(drive_.root().c_str(), 0755),
                  0);
        setenv("XDG_CACHE_HOME", drive_.cache().c_str(), 1);
    }
    CacheInside(const CacheInside&) = delete;
    CacheInside& operator=(const CacheInside&) = delete;

  private:
    const ScanDrive& drive_;
    const bool root_ = geteuid() == 0;
};

// The same when the tree file lies in the user's own cache, deep inside the drive.
TEST_F(RecordedDrive, LargestFilesHaveTheNewTreeFileInTheUsersCacheInsideTheDrive) {
    write_file(drive / "big", 100000);
    const CacheInside inside(drive, "home/cache");
    const std::string tree_file = drive.per_user_tree_file();
    ASSERT_EQ(tree_file.rfind(drive.root() + "/home/cache/", 0), 0u) << tree_file;
    scan_drive('C', test_scan_options());
    ASSERT_TRUE(std::filesystem::exists(tree_file));
    ASSERT_FALSE(std::filesystem::exists(drive / "BRIM"));
    for (int i = 0; i < 40; ++i) {
        drive.dir("home/NEW" + std::to_string(i));
    }
    {
        const RunningScanFile running(tree_file);
        scan_drive('C', test_scan_options());
    }
    expect_largest_files_as_on_disk(db_path, tree_file, drive / "big", 2);
}

// The user's own cache inside the drive has, in its row, the figures of the directory as the
// scan leaves it: the new tree file at its final size, never the half-written file the walk
// saw, the old tree file or a temporary file of another scan; its ancestors and the drive's
// totals with it. The first scan's walk sees its own temporary file only; the second's sees
// the old tree file, its own temporary file and one of another running scan. A cache near the
// root and one whose directory is too deep for a tree file record alike.
TEST_F(RecordedDrive, UsersCacheInsideTheDriveHasItsFiguresAsTheScanLeavesIt) {
    write_file(drive / "big", 100000);
    for (const std::string cache : {"c", "home/someone/.cache/a/longer/way/down"}) {
        SCOPED_TRACE(cache);
        const CacheInside inside(drive, cache);
        const std::string tree_file = drive.per_user_tree_file();
        const std::string brim = tree_file.substr(0, tree_file.rfind('/'));
        std::vector<Row> first;
        for (int scan = 0; scan < 2; ++scan) {
            SCOPED_TRACE(scan);
            {
                std::optional<RunningScanFile> running;
                if (scan == 1) {
                    running.emplace(tree_file);
                }
                scan_drive('C', test_scan_options());
            }
            const std::vector<Row> rows = newest_rows().second;
            ASSERT_FALSE(rows.empty());
            const auto depth = std::count(brim.begin() + drive.root().size(), brim.end(), '/');
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) {
                return r.native_name == "BRIM" && r.depth == depth;
            });
            ASSERT_NE(row, rows.end());
            int64_t apparent = 0;
            int64_t disk = blocks_of(brim);
            int64_t files = 0;
            for (const auto& entry : std::filesystem::directory_iterator(brim)) {
                struct stat st {};
                ASSERT_EQ(lstat(entry.path().c_str(), &st), 0);
                apparent += st.st_size;
                disk += static_cast<int64_t>(st.st_blocks) * 512;
                ++files;
            }
            EXPECT_EQ(files, 1);
            EXPECT_EQ(row->own_apparent, apparent);
            EXPECT_EQ(row->own_disk, disk);
            EXPECT_EQ(row->files, files);
            EXPECT_EQ(rows[0].cum_apparent, distinct_apparent(drive.root()));
            EXPECT_EQ(rows[0].cum_disk, du_disk(drive));

            // The tree file, when the cache's BRIM has a record of its own: that record, and
            // the cumulative sizes of those above it.
            const std::vector<TreeRecord> records = drive.records(tree_file);
            ASSERT_FALSE(records.empty());
            std::string dos = "C:\\" + brim.substr(drive.root().size() + 1);
            std::replace(dos.begin(), dos.end(), '/', '\\');
            if (dos.size() <= 66) {
                EXPECT_EQ(cum_size_of(records[0]), rows[0].cum_apparent);
                const auto record =
                    std::find_if(records.begin(), records.end(),
                                 [&](const TreeRecord& r) { return r.path.view() == dos; });
                ASSERT_NE(record, records.end()) << dos;
                EXPECT_EQ(record->own_size.get(), apparent);
                EXPECT_EQ(record->file_count.get(), files);
                EXPECT_EQ(cum_size_of(*record), apparent);
                if (cache == "c") { // the drive holds nothing a record cannot show
                    expect_rows_have_their_records_figures(rows, records);
                }
            } else {
                GTEST_LOG_(INFO) << dos << " is too long for a record: its tree file not checked";
            }
            if (scan == 0) {
                first = rows;
            } else {
                EXPECT_EQ(rows, first);
            }
        }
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
    // Where a file of several names counts follows the walk's pre-order, however many threads
    // list the directories.
    // Held to one directory ahead, the listing threads set their work aside and take the next
    // directories from each other all the time.
    const int64_t ahead = options.walk_ahead;
    for (auto [threads, listed_ahead] :
         {std::pair{1, ahead}, {4, ahead}, {16, ahead}, {16, int64_t{1}}}) {
        options.walk_threads = threads;
        options.walk_ahead = listed_ahead;
        scan_drive('C', options);
        EXPECT_EQ(drive.tree_bytes(), unrecorded) << threads << " threads, " << listed_ahead;
        EXPECT_EQ(newest_rows().second, one_thread) << threads << " threads, " << listed_ahead;
    }
    chmod((drive / "U").c_str(), 0755);
}

TEST_F(RecordedDrive, ScanKilledMidWalkLeavesThePreviousScanTheNewest) {
    make_tree(drive);
    chmod((drive / "U").c_str(), 0755);
    scan_drive('C', test_scan_options());
    const auto [complete, complete_rows] = newest_rows();
    ASSERT_NE(complete, 0);
    const std::string tree_file = drive.tree_bytes();

    // Killed outright (no handler, no cleanup) with its own scan row already in the database
    // and the walk half done.
    struct KillsTheProgram : ScanListener {
        void scan_progress(const ScanProgress& progress) override {
            if (progress.stage == ScanStage::walking && progress.directories == 5) {
                raise(SIGKILL);
            }
        }
    };
    const ChildEnd end = run_in_child([] {
        KillsTheProgram listener;
        ScanOptions options = test_scan_options();
        options.listener = &listener;
        options.walk_threads = 4;
        scan_drive('C', options);
    });
    EXPECT_EQ(end.exit_code, -1) << end.error_output;
    EXPECT_EQ(newest_rows(), std::make_pair(complete, complete_rows));
    EXPECT_EQ(drive.tree_bytes(), tree_file);
    std::string error;
    {
        auto database = ScanDatabase::open_for_reading(db_path, error);
        ASSERT_TRUE(database) << error;
        sql::Statement unfinished(database->connection(),
                                  "SELECT count(*) FROM scan WHERE complete = 0");
        ASSERT_TRUE(unfinished.step());
        EXPECT_EQ(unfinished.column_int64(0), 1) << "the killed scan had begun its row";
    }

    // The next scan is shown, and its end removes what the killed one left.
    scan_drive('C', test_scan_options());
    EXPECT_GT(newest_rows().first, complete);
    auto database = ScanDatabase::open_for_reading(db_path, error);
    ASSERT_TRUE(database) << error;
    sql::Statement unfinished(database->connection(),
                              "SELECT count(*) FROM scan WHERE complete = 0");
    ASSERT_TRUE(unfinished.step());
    EXPECT_EQ(unfinished.column_int64(0), 0);
}

TEST_F(RecordedDrive, TwoScansOfOneDriveAtOnceBothEndCompleteAndWhole) {
    make_tree(drive);
    chmod((drive / "U").c_str(), 0755);
    // Enough directories for the two walks to overlap.
    for (int i = 0; i < 300; ++i) {
        drive.dir("W" + std::to_string(i % 10) + "/D" + std::to_string(i));
        write_file(drive / ("W" + std::to_string(i % 10) + "/D" + std::to_string(i) + "/f"), 100);
    }
    scan_drive('C', test_scan_options());
    const auto [first, alone] = newest_rows();
    ASSERT_NE(first, 0);
    const std::string tree_file = drive.tree_bytes();

    const auto scan = [] {
        ScanOptions options = test_scan_options();
        options.walk_threads = 4;
        options.database_problem = [](const std::string& line) { fputs(line.c_str(), stderr); };
        scan_drive('C', options);
    };
    // Both started from this thread alone (see start_child), then collected side by side.
    const StartedChild started[2] = {start_child(scan), start_child(scan)};
    ChildEnd ends[2];
    {
        std::thread one([&] { ends[0] = finish_child(started[0]); });
        std::thread two([&] { ends[1] = finish_child(started[1]); });
        one.join();
        two.join();
    }
    for (const ChildEnd& end : ends) {
        EXPECT_EQ(end.exit_code, 99) << end.error_output;
        EXPECT_EQ(end.error_output, "");
    }
    std::string error;
    auto database = ScanDatabase::open_for_reading(db_path, error);
    ASSERT_TRUE(database) << error;
    const std::vector<ScanSummary> scans = complete_scans(*database, 'C', error);
    ASSERT_EQ(scans.size(), 3u) << error;
    // Each is the drive as one scan saw it, whichever ended first.
    for (const ScanSummary& scan : scans) {
        EXPECT_EQ(rows_of(*database, scan.id), alone) << "scan " << scan.id;
        EXPECT_EQ(scan.directories, static_cast<int64_t>(alone.size()));
    }
    EXPECT_EQ(drive.tree_bytes(), tree_file);
    const bool overlapped =
        scans[0].started_ns < scans[1].finished_ns && scans[1].started_ns < scans[0].finished_ns;
    GTEST_LOG_(INFO) << (overlapped ? "the two scans overlapped" : "the two scans did not overlap");
}

TEST_F(RecordedDrive, DirectoryGoneBetweenItsListingAndItsTurnIsFlaggedVanished) {
    drive.dir("P/A");
    drive.dir("P/B");
    write_file(drive / "P/B/file", 5000);
    // The records come root, BRIM, P, P\A: P's listing has named B by then.
    struct RemovesB : ScanListener {
        std::string b;
        void scan_progress(const ScanProgress& progress) override {
            if (progress.stage == ScanStage::walking && progress.directories == 4) {
                std::filesystem::remove_all(b);
            }
        }
    } listener;
    listener.b = drive / "P/B";
    ScanOptions options = test_scan_options();
    options.listener = &listener;
    scan_drive('C', options);
    const std::vector<Row> rows = newest_rows().second;
    const Row* gone = row_named(rows, "B");
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->flags, directory_flags::vanished);
    EXPECT_EQ(gone->files, 0);
    EXPECT_EQ(gone->cum_apparent, 0);
    EXPECT_EQ(row_named(rows, "A")->flags, 0);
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

TEST_F(RecordedDrive, DatabaseOnAFullDiskCostsTheScanNothingAndKeepsItsScans) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "a small file system of its own needs root";
    }
    make_tree(drive);
    chmod((drive / "U").c_str(), 0755);
    const std::string db_dir = drive.root() + "-full";
    std::filesystem::create_directories(db_dir);
    Mounts mounts;
    if (!mounts.add("none", db_dir, "tmpfs", 0, "size=512k")) {
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    }
    db_path = db_dir + "/scans.sqlite";
    setenv("BRIMVIEW_DB", db_path.c_str(), 1);
    scan_drive('C', test_scan_options());
    const auto [complete, rows] = newest_rows();
    ASSERT_NE(complete, 0);
    // Everything left of the file system taken.
    {
        const int fd = open((db_dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string block(4096, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
    }
    std::string told;
    ScanOptions options = test_scan_options();
    options.database_problem = [&](const std::string& line) { told += line + "\n"; };
    const std::string tree_before = drive.tree_bytes();
    for (int i = 0; i < 1000; ++i) {
        drive.dir("MANY" + std::to_string(i)); // more rows than the space left holds
    }
    scan_drive('C', options);
    EXPECT_NE(drive.tree_bytes(), tree_before) << "the tree file is written all the same";
    EXPECT_EQ(told.rfind(db_path + ": ", 0), 0u) << told;
    EXPECT_NE(told.find("full"), std::string::npos) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    std::filesystem::remove(db_dir + "/filler");
    EXPECT_EQ(newest_rows(), std::make_pair(complete, rows));
}

// U may be neither listed nor entered; W may be listed but not entered, so that nothing it
// holds can be examined: both are flagged unreadable with their own blocks and nothing below.
TEST_F(RecordedDrive, DirectoryThatCannotBeReadIsFlaggedWithItsOwnBlocks) {
    // Root reads anything: the scan then runs as nobody, who owns all but U.
    drive.dir("U");
    drive.dir("V");
    drive.dir("W/sub");
    write_file(drive / "U/hidden", 4000);
    write_file(drive / "V/shown", 4000);
    write_file(drive / "W/listed", 4000);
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
    chmod((drive / "W").c_str(), 0444);
    const ChildEnd end = run_in_child([] { scan_drive('C', test_scan_options()); }, as_nobody);
    EXPECT_EQ(end.exit_code, 99) << end.error_output;
    chmod((drive / "U").c_str(), 0755);
    chmod((drive / "W").c_str(), 0755);
    if (as_nobody) {
        // Root reads no database of another user's: it is given back to be read.
        for (const auto& entry : std::filesystem::directory_iterator(db_dir)) {
            lchown(entry.path().c_str(), 0, 0);
        }
        lchown(db_dir.c_str(), 0, 0);
    }
    const std::vector<Row> rows = newest_rows().second;
    for (const char* name : {"U", "W"}) {
        const Row* row = row_named(rows, name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->flags, directory_flags::unreadable) << name;
        EXPECT_EQ(row->files, 0) << name;
        struct stat st {};
        ASSERT_EQ(stat((drive / name).c_str(), &st), 0);
        EXPECT_EQ(row->own_disk, static_cast<int64_t>(st.st_blocks) * 512) << name;
    }
    EXPECT_EQ(row_named(rows, "sub"), nullptr);
    EXPECT_EQ(row_named(rows, "V")->flags, 0);
    EXPECT_EQ(row_named(rows, "V")->own_apparent, 4000);
}

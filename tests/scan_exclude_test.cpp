// A scan that leaves out what its patterns match: the root's totals against du --exclude, the
// excluded directory's row and tree file record, and the same tree file as a scan of the drive
// with the excluded contents gone.
#include "db/scan_options_text.h"
#include "db/scan_reader.h"
#include "pg_server.h"
#include "platform/directory_vocabulary.h"
#include "platform/path_exclusion.h"
#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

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

// The --exclude options of du for the patterns, quoted for the shell.
std::string du_excludes(const std::vector<std::string>& patterns) {
    std::string options;
    for (const std::string& pattern : patterns) {
        options += " --exclude='" + pattern + "'";
    }
    return options;
}

// du's bytes on disk of the directory with the patterns left out.
int64_t du_disk(const std::string& dir, const std::vector<std::string>& patterns) {
    return std::atoll(
        command_output("du -sxB1" + du_excludes(patterns) + " '" + dir + "' | cut -f1").c_str());
}

// du's apparent bytes of what is not a directory below dir, with the patterns left out: du -b
// counts a directory's own st_size too, which the scan gives no directory, so the figure is
// the sum of the lines du -ab gives for everything else (a file of several names once).
int64_t du_apparent_of_files(const std::string& dir, const std::vector<std::string>& patterns) {
    std::istringstream lines(command_output("du -axb" + du_excludes(patterns) + " '" + dir + "'"));
    int64_t total = 0;
    std::string line;
    while (std::getline(lines, line)) {
        const size_t tab = line.find('\t');
        struct stat st {};
        if (tab != std::string::npos && lstat(line.substr(tab + 1).c_str(), &st) == 0 &&
            !S_ISDIR(st.st_mode)) {
            total += std::atoll(line.substr(0, tab).c_str());
        }
    }
    return total;
}

void write_file(const std::string& path, size_t size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    const std::string bytes(size, 'x');
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(size));
    close(fd);
}

struct Row {
    std::string path; // below the root, "/" between names
    int64_t own_apparent, own_disk, files, subdirs, cum_apparent, cum_disk, cum_dirs, flags;
};

class ExcludingScan : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* given = std::getenv("BRIMVIEW_DB")) {
            given_db = given;
        }
        db_path = testing_on_server() ? shared_pg_server().make_database()
                                      : drive.root() + ".scans.sqlite";
        setenv("BRIMVIEW_DB", db_path.c_str(), 1);
        // node_modules at two depths, one of them below a path too long for a record; object
        // files beside sources; src/tmp, and a tmp that is not below a src.
        const std::string deep = "DEEP/" + std::string(40, 'd') + "/" + std::string(30, 'e');
        for (const std::string& dir :
             std::vector<std::string>{"A/node_modules/pkg/lib", deep + "/node_modules/x",
                                      "src/tmp/t1", "B/src/tmp", "tmp", "build"}) {
            std::filesystem::create_directories(drive / dir);
        }
        write_file(drive / "A/node_modules/pkg/lib/index.js", 9000);
        write_file(drive / "A/node_modules/top.json", 700);
        write_file(drive / (deep + "/node_modules/x/deep.js"), 5000);
        write_file(drive / (deep + "/kept.c"), 1200);
        write_file(drive / "A/main.c", 3000);
        write_file(drive / "A/main.o", 6000);
        write_file(drive / "src/a.o", 2500);
        write_file(drive / "src/a.c", 1500);
        write_file(drive / "src/tmp/t1/scratch", 8000);
        write_file(drive / "B/src/tmp/scratch", 4000);
        write_file(drive / "tmp/kept", 1100);
        write_file(drive / "build/out.bin", 7000);
        write_file(drive / "top.o", 300);
    }
    void TearDown() override {
        given_db ? setenv("BRIMVIEW_DB", given_db->c_str(), 1) : unsetenv("BRIMVIEW_DB");
    }

    // The rows of the newest complete scan and its options.
    std::vector<Row> newest_rows(std::string* options = nullptr) {
        std::string error;
        auto database = ScanDatabase::open_for_reading(db_path, error);
        EXPECT_NE(database, nullptr) << error;
        if (database == nullptr) {
            return {};
        }
        const auto scan = newest_complete_scan(*database, 'C', error);
        EXPECT_TRUE(scan.has_value()) << error;
        if (!scan) {
            return {};
        }
        if (options != nullptr) {
            *options = scan->options;
        }
        std::vector<Row> rows;
        std::vector<std::string> paths;
        ScanRows source(*database, scan->id);
        source.read(0, source.count(), [&](int64_t, const ScannedDirectory& d) {
            paths.resize(static_cast<size_t>(d.depth) + 1);
            paths[static_cast<size_t>(d.depth)] =
                d.depth <= 1
                    ? std::string(d.native_name)
                    : paths[static_cast<size_t>(d.depth) - 1] + "/" + std::string(d.native_name);
            rows.push_back(Row{paths[static_cast<size_t>(d.depth)], d.own_apparent, d.own_disk,
                               d.files, d.subdirs, d.cum_apparent, d.cum_disk, d.cum_dirs,
                               d.flags});
            return true;
        });
        return rows;
    }

    static const Row* row_at(const std::vector<Row>& rows, const std::string& path) {
        for (const Row& row : rows) {
            if (row.path == path) {
                return &row;
            }
        }
        return nullptr;
    }

    ScanDrive drive;
    std::string db_path;
    std::optional<std::string> given_db;
};

TEST_F(ExcludingScan, RootTotalsAreDuExcludesAndExcludedDirectoriesHaveEmptyFlaggedRows) {
    struct Case {
        std::vector<std::string> patterns;
        std::vector<std::string> excluded_dirs; // rows flagged excluded
        std::vector<std::string> gone_rows;     // rows that are not there
    };
    const std::string deep = "DEEP/" + std::string(40, 'd') + "/" + std::string(30, 'e');
    const std::vector<Case> cases = {
        // A name at any depth, deep below a record's reach too; its subtree has no rows.
        {{"node_modules"},
         {"A/node_modules", deep + "/node_modules"},
         {"A/node_modules/pkg", deep + "/node_modules/x"}},
        // A file pattern leaves files out anywhere, directories of other names untouched.
        {{"*.o"}, {}, {}},
        // A pattern with a slash: src/tmp wherever a src holds a tmp, never the tmp at the top.
        {{"src/tmp"}, {"src/tmp", "B/src/tmp"}, {"src/tmp/t1"}},
        // A set and several patterns at once.
        {{"[bB]uild", "*.o", "node_modules"},
         {"build", "A/node_modules", deep + "/node_modules"},
         {}},
    };
    for (const int threads : {0, 8}) {
        for (const Case& c : cases) {
            const std::string label =
                std::to_string(threads) + " threads, " + exclusion_json(c.patterns);
            ScanOptions options = test_scan_options();
            options.walk_threads = threads;
            options.exclude = c.patterns;
            scan_drive('C', options);
            std::string recorded;
            const std::vector<Row> rows = newest_rows(&recorded);
            ASSERT_FALSE(rows.empty()) << label;
            EXPECT_EQ(rows[0].cum_disk, du_disk(drive.root(), c.patterns)) << label;
            EXPECT_EQ(rows[0].cum_apparent, du_apparent_of_files(drive.root(), c.patterns))
                << label;
            EXPECT_NE(recorded.find(R"("exclude":)" + exclusion_json(c.patterns)),
                      std::string::npos)
                << recorded;
            for (const std::string& path : c.excluded_dirs) {
                const Row* row = row_at(rows, path);
                ASSERT_NE(row, nullptr) << label << ": " << path;
                EXPECT_EQ(row->flags, directory_flags::excluded) << label << ": " << path;
                EXPECT_EQ(row->own_disk, 0) << path;
                EXPECT_EQ(row->cum_disk, 0) << path;
                EXPECT_EQ(row->cum_apparent, 0) << path;
                EXPECT_EQ(row->files, 0) << path;
                EXPECT_EQ(row->subdirs, 0) << path;
                EXPECT_EQ(row->cum_dirs, 1) << path;
                // du gives no line for it at all.
                EXPECT_EQ(command_output("du -ab" + du_excludes(c.patterns) + " '" + drive.root() +
                                         "' | grep -c '" + drive / path + "$'"),
                          "0\n")
                    << path;
            }
            for (const std::string& path : c.gone_rows) {
                EXPECT_EQ(row_at(rows, path), nullptr) << label << ": " << path;
            }
            int flagged = 0;
            for (const Row& row : rows) {
                flagged += row.flags == directory_flags::excluded ? 1 : 0;
            }
            EXPECT_EQ(flagged, static_cast<int>(c.excluded_dirs.size())) << label;
        }
    }
    // Without patterns nothing is left out, and the options are as before.
    scan_drive('C', test_scan_options());
    std::string recorded;
    const std::vector<Row> rows = newest_rows(&recorded);
    EXPECT_EQ(rows[0].cum_disk, du_disk(drive.root(), {}));
    EXPECT_EQ(recorded, R"({"threads":0})");
}

TEST_F(ExcludingScan, TreeFileIsTheScanOfTheDriveWithTheExcludedContentsGone) {
    ScanOptions options = test_scan_options();
    options.exclude = {"node_modules", "*.o"};
    scan_drive('C', options); // BRIM exists from here on
    scan_drive('C', options);
    const std::string excluded = drive.tree_bytes();
    const std::vector<TreeRecord> records = drive.records();

    // The excluded directory's record: a directory without contents, as a mount point's is.
    const auto record = std::find_if(records.begin(), records.end(), [](const TreeRecord& r) {
        return r.path.view() == "C:\\A\\node_modules";
    });
    ASSERT_NE(record, records.end());
    const auto k = static_cast<size_t>(record - records.begin());
    EXPECT_EQ(excluded.substr(k * 157, 157),
              record_bytes(line("| `-") + "node_modules", "C:\\A\\node_modules", 0,
                           std::string(12, ' '), 0x10, 0, 1));
    ASSERT_LT(k + 1, records.size());
    EXPECT_FALSE(records[k + 1].path.view().starts_with("C:\\A\\node_modules\\"));

    // What the patterns left out, taken away: a scan without them writes the same bytes.
    for (const std::string& dir :
         std::vector<std::string>{"A/node_modules", "DEEP/" + std::string(40, 'd') + "/" +
                                                        std::string(30, 'e') + "/node_modules"}) {
        for (const auto& entry : std::filesystem::directory_iterator(drive / dir)) {
            std::filesystem::remove_all(entry.path());
        }
    }
    for (const char* file : {"A/main.o", "src/a.o", "top.o"}) {
        std::filesystem::remove(drive / file);
    }
    scan_drive('C', test_scan_options());
    const std::string emptied = drive.tree_bytes();
    ASSERT_EQ(emptied.size(), excluded.size());
    for (size_t r = 0; r < emptied.size() / 157; ++r) {
        EXPECT_EQ(excluded.substr(r * 157, 157), emptied.substr(r * 157, 157)) << "record " << r;
    }
}

TEST_F(ExcludingScan, TheTreeFilesDirectoryIsNeverLeftOut) {
    scan_drive('C', test_scan_options()); // BRIM exists from here on
    scan_drive('C', test_scan_options());
    const std::string plain = drive.tree_bytes();
    const std::vector<Row> plain_rows = newest_rows();
    ScanOptions options = test_scan_options();
    options.exclude = {"BRIM", "*.TRE*"};
    scan_drive('C', options);
    EXPECT_EQ(drive.tree_bytes(), plain);
    const std::vector<Row> rows = newest_rows();
    const Row* brim = row_at(rows, "BRIM");
    ASSERT_NE(brim, nullptr);
    const Row* plain_brim = row_at(plain_rows, "BRIM");
    ASSERT_NE(plain_brim, nullptr);
    EXPECT_EQ(brim->flags, 0);
    EXPECT_EQ(brim->own_apparent, plain_brim->own_apparent);
    EXPECT_EQ(brim->files, 1);
    EXPECT_EQ(rows[0].cum_disk, plain_rows[0].cum_disk);
}

TEST(PathExclusion, MatchesAsDuDoesBelowTheRoot) {
    struct Case {
        const char* pattern;
        const char* dir;
        const char* name;
        bool excluded;
    };
    const Case cases[] = {
        {"node_modules", "", "node_modules", true},
        {"node_modules", "a/b", "node_modules", true},
        {"node_modules", "a", "node_modules2", false},
        {"*.o", "a/b", "x.o", true},
        {"*.o", "", "x.c", false},
        {"src/tmp", "src", "tmp", true},
        {"src/tmp", "x/src", "tmp", true},
        {"src/tmp", "", "tmp", false},
        {"src/tmp", "xsrc", "tmp", false},
        {"a*b", "ax", "yb", true}, // "*" matches a slash, as fnmatch without flags does
        {"[ab]uild", "", "build", true},
        {"\\*", "", "*", true},
        {"\\*", "", "x", false},
        {"/abs", "", "abs", false}, // paths below the root never start with a slash
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathExclusion({c.pattern}).excludes(c.dir, c.name), c.excluded)
            << c.pattern << " " << c.dir << " " << c.name;
    }
    // Below a subtree's start, as a rescan walks it, the path still counts from the root.
    EXPECT_TRUE(PathExclusion({"src/tmp"}, "src").excludes("", "tmp"));
    EXPECT_FALSE(PathExclusion({"src/tmp"}, "lib").excludes("", "tmp"));
    // The kept directory and what it holds, never what only starts with its name.
    const PathExclusion keeping({"*"}, "", "home/u/.cache");
    EXPECT_FALSE(keeping.excludes("home/u", ".cache"));
    EXPECT_FALSE(keeping.excludes("home/u/.cache", "BRV32.TRE"));
    EXPECT_TRUE(keeping.excludes("home/u", ".cache2"));
    EXPECT_TRUE(keeping.excludes("home", "v"));
    // Options JSON round trip, with bytes that must be escaped.
    const std::vector<std::string> odd = {"a\"b", "c\\d", "caf\xe9", "x,y]"};
    EXPECT_EQ(exclusion_of_options(R"({"threads":2,"exclude":)" + exclusion_json(odd) + "}"), odd);
    EXPECT_TRUE(exclusion_of_options(R"({"threads":2})").empty());
}

} // namespace

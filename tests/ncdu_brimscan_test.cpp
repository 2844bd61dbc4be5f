// brimscan import and export --format ncdu against the real ncdu and gdu: their exports of a
// tree record the figures brimscan's own scan of it records, brimscan's export opens in them
// with the scan's totals, and damaged exports record nothing.
#include "brimscan_run.h"
#include "db/scan_database.h"
#include "db/scan_reader.h"
#include "db/scan_writer.h"
#include "other_user.h"
#include "pg_server.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

bool have(const char* tool) {
    const std::string probe = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

// Runs a shell command line; its standard output.
std::string shell(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    const int code = pclose(pipe);
    if (status != nullptr) {
        *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    }
    return out;
}

std::string quoted(const std::string& text) {
    std::string q = "'";
    for (const char c : text) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The figures of every directory row of a complete scan, one line each. with_disk off leaves
// out the bytes on disk; the read-only bit of attr and newest_mtime are left out always, since
// ncdu's plain export gives neither modes nor times.
std::string rows(ScanDatabase& database, int64_t scan, bool with_disk = true) {
    std::ostringstream out;
    ScanRows source(database, scan);
    source.read(0, source.count(), [&](int64_t, const ScannedDirectory& d) {
        out << d.index << ' ' << d.parent << ' ' << d.depth << " [" << d.native_name << "] "
            << (d.attr & ~1) << ' ' << d.own_apparent << ' ' << d.files << ' ' << d.subdirs << ' '
            << d.cum_apparent << ' ' << d.cum_dirs << ' ' << d.flags;
        if (with_disk) {
            out << " disk " << d.own_disk << ' ' << d.cum_disk;
        }
        out << '\n';
        return true;
    });
    return out.str();
}

std::string linked(ScanDatabase& database, int64_t scan) {
    std::string error;
    std::ostringstream out;
    for (const LinkedName& n :
         linked_names(database, scan, error).value_or(std::vector<LinkedName>{})) {
        out << n.directory << " [" << n.name << "] " << n.inode << ' ' << n.links << ' '
            << n.apparent << ' ' << n.disk << '\n';
    }
    return out.str();
}

std::string largest(ScanDatabase& database, int64_t scan) {
    std::string error;
    std::ostringstream out;
    for (const LargeFile& f : largest_files(database, scan, error)) {
        out << f.path << ' ' << f.apparent << ' ' << f.disk << '\n';
    }
    return out.str();
}

// The rows without those that a file of several links counts in and above (the root, a, m,
// m/d7, z).
std::string without_linked(const std::string& text) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.find(" [] ") == std::string::npos && line.find(" [a] ") == std::string::npos &&
            line.find(" [m] ") == std::string::npos && line.find(" [d7] ") == std::string::npos &&
            line.find(" [z] ") == std::string::npos) {
            out += line + '\n';
        }
    }
    return out;
}

class NcduExchange : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("BRIMVIEW_DB", db_path.c_str(), 1);
        // Many siblings, so that the order a directory lists them in is not their names'.
        tree.make_dirs("tree/m");
        for (int i = 0; i < 40; ++i) {
            tree.make_file("tree/m/d" + std::to_string((i * 17) % 40) + "/f", 100 + i);
        }
        tree.make_file("tree/a/one", 5000);
        tree.make_file("tree/z/two", 300);
        tree.make_dirs("tree/.hidden/deeper");
        tree.make_dirs("tree/closed/inside");
        tree.make_file("tree/closed/inside/x", 10);
        // Hard links across directories (the first in name order counts) and inside one.
        ASSERT_EQ(link((tree / "tree/z/two").c_str(), (tree / "tree/a/two-again").c_str()), 0);
        ASSERT_EQ(link((tree / "tree/a/one").c_str(), (tree / "tree/a/one-again").c_str()), 0);
        ASSERT_EQ(link((tree / "tree/a/one").c_str(), (tree / "tree/m/d7/one").c_str()), 0);
        // A sparse file and names that are not UTF-8.
        const int fd = open((tree / "tree/sparse").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, int64_t{3} << 30), 0);
        close(fd);
        tree.make_file("tree/caf\xE9", 7);
        tree.make_file("tree/bad\xFF\xFE/inner", 9);
        // Unreadable to a normal user; root reads it anyway, and both tools see the same.
        ASSERT_EQ(chmod((tree / "tree/closed").c_str(), 0), 0);
    }
    void TearDown() override {
        chmod((tree / "tree/closed").c_str(), 0755);
        unsetenv("BRIMVIEW_DB");
    }

    // Scans the tree with brimscan (drive C); its scan id.
    int64_t scan_tree() {
        const ProgramRun run = brimscan({"scan", root}, "");
        // Done, or done with the closed directory counted as empty (1) where it is closed to us.
        EXPECT_EQ(run.exit_code, run.err.find("could not be read") != std::string::npos ? 1 : 0)
            << run.err;
        return newest('C');
    }
    int64_t newest(char drive) {
        std::string error;
        auto database = ScanDatabase::open_for_reading(db_path, error);
        const std::optional<ScanSummary> scan = newest_complete_scan(*database, drive, error);
        return scan ? scan->id : 0;
    }
    std::unique_ptr<ScanDatabase> database() {
        std::string error;
        auto opened = ScanDatabase::open_for_reading(db_path, error);
        EXPECT_TRUE(opened) << error;
        return opened;
    }
    int64_t scan_rows() {
        return std::stoll(shell("sqlite3 " + quoted(db_path) + " 'SELECT count(*) FROM scan'"));
    }

    TempDir tree;
    TempDir place;
    const std::string root = tree / "tree";
    const std::string db_path = test_scan_database(place);
};

TEST_F(NcduExchange, NcduAndGduExportsImportToTheScansFigures) {
    if (!have("ncdu") || !have("gdu")) {
        GTEST_SKIP() << "ncdu or gdu is not installed (tools/install_deps.sh installs them)";
    }
    const int64_t scanned = scan_tree();
    ASSERT_GT(scanned, 0);
    // The exports are made after the scan, so that they see its tree file as the scan's row of
    // its directory has it.
    const std::string ncdu_file = place / "ncdu.json";
    const std::string gdu_file = place / "gdu.json";
    int status = -1;
    shell("ncdu -0 -x -o " + quoted(ncdu_file) + " " + quoted(root) + " >/dev/null", &status);
    ASSERT_EQ(status, 0);
    shell("gdu -n -p -o " + quoted(gdu_file) + " " + quoted(root) + " >/dev/null", &status);
    ASSERT_EQ(status, 0);

    ProgramRun run = brimscan({"import", "--drive", "D", ncdu_file});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const int64_t from_ncdu = newest('D');
    // gzip-compressed, from standard input.
    shell("gzip -c " + quoted(gdu_file) + " | " BRIMSCAN_PATH " import --drive E --host web01 -",
          &status);
    ASSERT_EQ(status, 0);
    // On a server a drive's scans are this machine's: web01's are found by its name.
    int64_t from_gdu = newest('E');
    if (testing_on_server()) {
        std::string error;
        const std::vector<ScanSummary> of_web01 =
            complete_scans_of_host(*database(), "web01", root, error);
        ASSERT_EQ(of_web01.size(), 1u) << error;
        from_gdu = of_web01[0].id;
    }

    auto db = database();
    EXPECT_EQ(rows(*db, from_ncdu), rows(*db, scanned));
    EXPECT_EQ(linked(*db, from_ncdu), linked(*db, scanned));
    EXPECT_EQ(largest(*db, from_ncdu), largest(*db, scanned));
    // gdu gives no bytes on disk of directories and writes a name that is not UTF-8 with
    // U+FFFD. It marks with hlnkc (and gives ino to) only the names of a linked file after the
    // one its parallel walk met first, which counts: a linked file counts in a directory of
    // gdu's choice. The rest of the apparent figures and the counts are the scan's.
    std::string expected = rows(*db, scanned, false);
    const std::string native = "[bad\xFF\xFE]";
    expected.replace(expected.find(native), native.size(), "[bad\uFFFD\uFFFD]");
    // Nor does gdu mark a directory it may not read (for a normal user, closed): it lists it
    // empty, without a read_error.
    const std::string unread = "[closed] 16 0 0 0 0 1 1";
    if (const size_t at = expected.find(unread); at != std::string::npos) {
        expected.replace(at, unread.size(), "[closed] 16 0 0 0 0 1 0");
    }
    EXPECT_EQ(without_linked(rows(*db, from_gdu, false)), without_linked(expected));
    std::string error;
    const auto gdu_scan = complete_scan(*db, from_gdu, error);
    ASSERT_TRUE(gdu_scan);
    EXPECT_EQ(gdu_scan->options, R"({"imported":"-"})");
    EXPECT_EQ(gdu_scan->host, "web01");
    const auto ncdu_scan = complete_scan(*db, from_ncdu, error);
    ASSERT_TRUE(ncdu_scan);
    EXPECT_EQ(ncdu_scan->host, local_host_name()) << "imported here, of nothing else said";
    EXPECT_EQ(gdu_scan->root, root);
    const auto scan = complete_scan(*db, scanned, error);
    ASSERT_TRUE(scan);
    EXPECT_EQ(gdu_scan->apparent_bytes, scan->apparent_bytes);
    EXPECT_EQ(gdu_scan->files, scan->files);
    EXPECT_EQ(gdu_scan->directories, scan->directories);
}

TEST_F(NcduExchange, TheExportOpensInNcduAndGduWithTheScansTotals) {
    if (!have("ncdu") || !have("gdu")) {
        GTEST_SKIP() << "ncdu or gdu is not installed (tools/install_deps.sh installs them)";
    }
    const int64_t scanned = scan_tree();
    ASSERT_GT(scanned, 0);
    const std::string ours = place / "ours.json";
    write_file(ours, "");
    const ProgramRun run = brimscan({"export", "--format", "ncdu", root}, "", false, ours.c_str());
    ASSERT_EQ(run.exit_code, 0) << run.err;

    // ncdu reads it and writes it again; that reads back to the scan's every figure.
    const std::string again = place / "again.json";
    int status = -1;
    shell("ncdu -f " + quoted(ours) + " -o " + quoted(again) + " >/dev/null", &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(brimscan({"import", "--drive", "F", again}).exit_code, 0);
    ASSERT_EQ(brimscan({"import", "--drive", "G", ours}).exit_code, 0);
    auto db = database();
    EXPECT_EQ(rows(*db, newest('F')), rows(*db, scanned));
    EXPECT_EQ(rows(*db, newest('G')), rows(*db, scanned));
    EXPECT_EQ(linked(*db, newest('G')), linked(*db, scanned));
    EXPECT_EQ(largest(*db, newest('G')), largest(*db, scanned));

    // gdu's totals: the bytes on disk are the scan's; its apparent size adds 4,096 bytes for
    // every directory, as gdu counts one.
    std::string error;
    const ScanSummary scan = *complete_scan(*db, scanned, error);
    const std::string disk = shell("gdu -n -s -p --no-prefix -f " + quoted(ours));
    const std::string apparent = shell("gdu -n -s -p -a --no-prefix -f " + quoted(ours));
    EXPECT_EQ(std::stoll(disk), scan.disk_bytes) << disk;
    EXPECT_EQ(std::stoll(apparent), scan.apparent_bytes + 4096 * scan.directories) << apparent;
}

// A directory a pattern of the scan left out is written as ncdu writes one, excluded by a
// pattern, and ncdu reads the export with it.
TEST_F(NcduExchange, ADirectoryTheScanExcludedIsExportedAsExcluded) {
    const ProgramRun scan = brimscan({"scan", "--exclude", "d7", root}, "");
    ASSERT_EQ(scan.exit_code, scan.err.find("could not be read") != std::string::npos ? 1 : 0)
        << scan.err;
    const std::string ours = place / "excluded.json";
    write_file(ours, "");
    const ProgramRun run = brimscan({"export", "--format", "ncdu", root}, "", false, ours.c_str());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string text = shell("cat " + quoted(ours));
    EXPECT_NE(text.find(R"({"name":"d7","excluded":"pattern"})"), std::string::npos) << text;
    if (have("ncdu")) {
        int status = -1;
        shell("ncdu -f " + quoted(ours) + " -o /dev/null >/dev/null", &status);
        EXPECT_EQ(status, 0);
    }
}

TEST(NcduUnreadable, AnUnreadableDirectoryImportsAsTheScanHasIt) {
    if (testing_on_server()) {
        GTEST_SKIP() << "brimscan runs as another user here, into a database file of its own";
    }
    if (!have("ncdu")) {
        GTEST_SKIP() << "ncdu is not installed (tools/install_deps.sh installs it)";
    }
    // As root every directory can be read: the tree, the scan and the export are then another
    // user's, for whom the closed directory is closed.
    std::optional<OtherUser> other;
    if (geteuid() == 0) {
        other.emplace();
        if (!other->exists()) {
            GTEST_SKIP() << other->skip_reason();
        }
    }
    TempDir temp;
    ASSERT_EQ(chmod(temp.path().c_str(), 0755), 0);
    temp.make_file("work/tree/open/f", 100);
    temp.make_file("work/tree/closed/hidden", 5000);
    const std::string work = temp / "work";
    if (other) {
        ASSERT_EQ(std::system(("chown -R " + std::to_string(other->uid()) + ":" +
                               std::to_string(other->gid()) + " " + quoted(work))
                                  .c_str()),
                  0);
    }
    const std::string root = work + "/tree";
    const std::string db = work + "/scans.sqlite";
    const std::string export_file = work + "/export.json";
    const std::string commands =
        "chmod 0 " + quoted(root + "/closed") + " && export BRIMVIEW_DB=" + quoted(db) +
        " XDG_CACHE_HOME=" + quoted(work + "/cache") + " && " BRIMSCAN_PATH " scan " +
        quoted(root) + " >/dev/null 2>&1; [ $? -eq 1 ] && HOME=" + quoted(work) +
        " ncdu -0 -x -o " + quoted(export_file) + " " + quoted(root) +
        " >/dev/null && " BRIMSCAN_PATH " import --drive D " + quoted(export_file) + " >/dev/null";
    const int status = other ? other->run_as([&] { return std::system(commands.c_str()); })
                             : std::system(commands.c_str());
    EXPECT_EQ(status, 0);
    chmod((root + "/closed").c_str(), 0755);
    // The database is read as its owner would, by root once it is root's again.
    if (other) {
        ASSERT_EQ(std::system(("chown -R 0:0 " + quoted(work)).c_str()), 0);
    }
    std::string error;
    auto database = ScanDatabase::open_for_reading(db, error);
    ASSERT_TRUE(database) << error;
    const auto scanned = newest_complete_scan(*database, 'C', error);
    const auto imported = newest_complete_scan(*database, 'D', error);
    ASSERT_TRUE(scanned && imported) << error;
    const std::string figures = rows(*database, scanned->id);
    EXPECT_NE(figures.find(" [closed] 16 0 0 0 0 1 1 disk 4096 4096\n"), std::string::npos)
        << figures;
    EXPECT_EQ(rows(*database, imported->id), figures);
}

std::string gzip(const std::string& bytes) {
    std::string out(compressBound(bytes.size()) + 64, '\0');
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

TEST_F(NcduExchange, DamagedExportsTellWhereAndWhyAndRecordNothing) {
    const std::string head = R"([1,2,{"progname":"x"},)"
                             "\n";
    std::string deep = head + R"([{"name":"/r"})";
    for (int i = 0; i < 4097; ++i) {
        deep += R"(,[{"name":"d"})";
    }
    deep += std::string(4098, ']') + "]";
    const std::string good = head + R"([{"name":"/r"},{"name":"f","asize":1}]])";
    struct Case {
        std::string bytes;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"", "byte 0: the export is empty"},
        {"{\"a\":1}", "byte 0: not an ncdu export: it does not begin with '[' (found '{')"},
        {"[2,0,{},[{\"name\":\"/r\"}]]", "byte 1: format major version 2 (this reads version 1)"},
        {good.substr(0, good.size() - 8), "byte 54: the export ends early (truncated)"},
        {head + R"([{"name":"/r"},{"name":"a/b"}]])", "byte 38: a name holding '/'"},
        {head + R"([{"name":"/r"},[{"name":".."}]]])", "byte 39: the name \"..\""},
        {head + R"([{"name":"/r"},{"asize":1}]])", "byte 38: an entry without a name"},
        {head + R"([{"name":"/r"},{"name":"f","asize":18446744073709551616}]])",
         "byte 58: \"asize\" is beyond 64 bits"},
        {head + R"([{"name":"/r"},{"name":"f","dsize":-4}]])",
         "byte 58: \"dsize\" is not a whole number from 0 up"},
        {head + R"([{"name":"/r"},{"name":"f\u0000"}]])", "byte 38: a name holding a NUL byte"},
        {head + R"([{"name":"/r"} {"name":"f"}]])",
         "byte 38: not valid JSON here: expected ',' or ']', found '{'"},
        {deep, "nesting deeper than 4096 directories"},
        {good + " x", "more after the end of the export"},
        {gzip(good).substr(0, 20), "damaged gzip data"},
    };
    const std::string file = place / "bad.json";
    for (const Case& c : cases) {
        write_file(file, c.bytes);
        const ProgramRun run = brimscan({"import", file});
        EXPECT_EQ(run.exit_code, 5) << c.said;
        EXPECT_NE(run.err.find("brimscan import: " + file + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing is recorded"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    if (!testing_on_server()) {
        EXPECT_FALSE(std::ifstream(db_path).good()) << "a bad export made the database";
    }

    // A name across the reader's 1 MiB buffers reads whole.
    const std::string name(3000, 'n');
    write_file(file, head + std::string((1 << 20) - head.size() - 1000, ' ') +
                         R"([{"name":"/r"},[{"name":")" + name + R"("}]]])");
    ProgramRun across = brimscan({"import", "--drive", "Z", file});
    ASSERT_EQ(across.exit_code, 0) << across.err;
    auto db = database();
    EXPECT_EQ(rows(*db, 1), "0 -1 0 [] 0 0 0 1 0 2 0 disk 0 0\n"
                            "1 0 1 [" +
                                name + "] 16 0 0 0 0 1 0 disk 0 0\n");

    // The same export whole, gzip-compressed, is recorded.
    write_file(file, gzip(good));
    const ProgramRun run = brimscan({"import", file});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "scan 2 of drive C: /r: 1 directories, 1 files, 1 bytes, 0 bytes on disk\n");
}

TEST_F(NcduExchange, FlagsAndCountedFilesReadAsTheScanWouldHaveThem) {
    // A directory that could not be read, a mount point (excluded as another file system), an
    // entry excluded by a pattern (counts nothing), the files brimscan's export stands one
    // entry for, a directory's own blocks, and a gdu-style further name of a linked file.
    const std::string file = place / "flags.json";
    write_file(file, R"([1,2,{"progname":"ncdu","timestamp":1700000000},
[{"name":"/srv/","asize":4096,"dsize":4096,"dev":7},
[{"name":"locked","asize":4096,"dsize":4096,"read_error":true}],
{"name":"mnt","excluded":"otherfs"},
{"name":"skipped","asize":99,"excluded":"pattern"},
{"name":"[12 files]","asize":1200,"dsize":8192,"brimscan_files":12},
[{"name":".cache","dsize":4096,"mtime":1600000000,"extra":{"nested":[1,2,{"a":null}]}},
{"name":"x","asize":5,"dsize":4096,"ino":3,"nlink":2,"mtime":1650000000}],
[{"name":"B"},{"name":"x2","asize":5,"dsize":4096,"ino":3,"nlink":2}]]])");
    // The drive whose root is the export's, "/srv/" as "/srv".
    const ProgramRun run = brimscan({"import", file}, "C=/tmp;E=/srv");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    auto db = database();
    // Subdirectories in name order: .cache, B, locked, mnt; x counts in .cache, the first.
    EXPECT_EQ(rows(*db, 1), "0 -1 0 [] 0 1200 12 4 1205 5 0 disk 12288 24576\n"
                            "1 0 1 [.cache] 18 5 1 0 5 1 0 disk 8192 8192\n"
                            "2 0 1 [B] 16 0 0 0 0 1 0 disk 0 0\n"
                            "3 0 1 [locked] 16 0 0 0 0 1 1 disk 4096 4096\n"
                            "4 0 1 [mnt] 16 0 0 0 0 1 4 disk 0 0\n");
    std::string error;
    const auto scan = complete_scan(*db, 1, error);
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->root, "/srv");
    EXPECT_EQ(scan->drive, 'E');
    EXPECT_EQ(scan->started_ns, 1'700'000'000'000'000'000);
    EXPECT_EQ(linked(*db, 1), "1 [x] 3 2 5 4096\n2 [x2] 3 2 5 4096\n");
}

} // namespace

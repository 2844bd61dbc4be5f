// brimscan diff, run as a program over real scans of a real directory tree changed between them.
#include "brimscan_run.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> csv_fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) {
        fields.push_back(field);
    }
    return fields;
}

void write_file(const std::string& path, size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    const std::string bytes(size, 'x');
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(size));
    close(fd);
}

class Growth : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("BRIMVIEW_DB", database.c_str(), 1);
        // The drive before: a file to grow, a directory to remove, one to rename, a sparse
        // file to extend, and one to link to.
        drive.make_dirs("docs");
        write_file(drive / "docs/report.txt", 1000);
        drive.make_dirs("gone/sub");
        write_file(drive / "gone/sub/x", 300);
        write_file(drive / "gone/y", 200);
        drive.make_dirs("before");
        write_file(drive / "before/kept", 123);
        drive.make_dirs("sparse");
        write_file(drive / "sparse/image", 4096);
        drive.make_dirs("links");
        drive.make_dirs("quiet");
        write_file(drive / "quiet/same", 50);
    }
    void TearDown() override { unsetenv("BRIMVIEW_DB"); }

    ProgramRun scan() { return brimscan({"scan", drive.path()}, drives); }
    ProgramRun diff(std::vector<std::string> args) {
        args.push_back(drive.path());
        return brimscan({args.begin(), args.end()}, drives);
    }

    // The changes: +4,000 in docs, gone removed (-500 in all), before renamed to after, the
    // sparse file extended to 1,000,000 bytes with no more blocks, added/ new with 2,000 and
    // 3,000 below it, and a second name in links/ for docs/report.txt.
    void change_the_drive() {
        write_file(drive / "docs/report.txt", 5000);
        ASSERT_EQ(unlink((drive / "gone/sub/x").c_str()), 0);
        ASSERT_EQ(rmdir((drive / "gone/sub").c_str()), 0);
        ASSERT_EQ(unlink((drive / "gone/y").c_str()), 0);
        ASSERT_EQ(rmdir((drive / "gone").c_str()), 0);
        ASSERT_EQ(rename((drive / "before").c_str(), (drive / "after").c_str()), 0);
        ASSERT_EQ(truncate((drive / "sparse/image").c_str(), 1'000'000), 0);
        drive.make_dirs("added/deep");
        write_file(drive / "added/one", 2000);
        write_file(drive / "added/deep/two", 3000);
        ASSERT_EQ(link((drive / "docs/report.txt").c_str(), (drive / "links/again").c_str()), 0);
    }

    TempDir temp;
    TempDir drive;
    const std::string database = temp / "scans.sqlite";
    const std::string drives = "D=" + temp.path();
};

TEST_F(Growth, DiffListsEveryChangeLargestFirstWithExactSignedFigures) {
    // Three scans in all, so that the heading gives a growth rate.
    ASSERT_EQ(scan().exit_code, 0);
    ASSERT_EQ(scan().exit_code, 0);
    change_the_drive();
    ASSERT_EQ(scan().exit_code, 0);

    const ProgramRun run = diff({"diff"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 14u) << run.out;
    EXPECT_TRUE(lines[0].starts_with("Drive C: " + drive.path() + ", growth since ")) << lines[0];
    EXPECT_NE(lines[0].find(" (scan 2) to "), std::string::npos) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" (scan 3), apparent sizes")) << lines[0];
    // Three scans give a growth rate.
    EXPECT_TRUE(lines[2].starts_with("Growth rate: ")) << lines[2];
    // The tree file in BRIM keeps its size: two directories came and two went. Two files
    // came and two went; the second name of docs/report.txt counts nothing, as its file was
    // counted in docs already.
    EXPECT_EQ(lines[1], "Whole drive: +1,004,404 bytes, 0 files, 0 directories");
    const std::string p = drive.path();
    const std::vector<std::string> expected = {
        "",
        "    Change       Own           Directory",
        "+1,004,404         0           " + p,
        "  +995,904  +995,904           " + p + "/sparse",
        "    +5,000    +2,000  new      " + p + "/added",
        "    +4,000    +4,000           " + p + "/docs",
        "    +3,000    +3,000  new      " + p + "/added/deep",
        "      -500      -200  removed  " + p + "/gone",
        "      -300      -300  removed  " + p + "/gone/sub",
        "      +123      +123  new      " + p + "/after",
        "      -123      -123  removed  " + p + "/before",
        // links/ holds only a second name of a file met before: no change at all.
    };
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()), expected) << run.out;
}

TEST_F(Growth, DiffWithHumanWritesTheChangesInUnits) {
    ASSERT_EQ(scan().exit_code, 0);
    change_the_drive();
    ASSERT_EQ(scan().exit_code, 0);

    const ProgramRun run = diff({"diff", "--human"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 13u) << run.out;
    EXPECT_EQ(lines[1], "Whole drive: +980.9 KB, 0 files, 0 directories");
    const std::string p = drive.path();
    const std::vector<std::string> expected = {
        "",
        "   Change        Own           Directory",
        "+980.9 KB          0           " + p,
        "+972.6 KB  +972.6 KB           " + p + "/sparse",
        "  +4.9 KB    +2.0 KB  new      " + p + "/added",
        "  +3.9 KB    +3.9 KB           " + p + "/docs",
        "  +2.9 KB    +2.9 KB  new      " + p + "/added/deep",
        "   -500 B     -200 B  removed  " + p + "/gone",
        "   -300 B     -300 B  removed  " + p + "/gone/sub",
        "   +123 B     +123 B  new      " + p + "/after",
        "   -123 B     -123 B  removed  " + p + "/before",
    };
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), expected) << run.out;
}

TEST_F(Growth, CsvAndJsonGiveEveryFigureAndTopCutsTheList) {
    ASSERT_EQ(scan().exit_code, 0);
    ASSERT_EQ(scan().exit_code, 0);
    change_the_drive();
    ASSERT_EQ(scan().exit_code, 0);

    const ProgramRun csv = diff({"diff", "--format", "csv", "--top", "3"});
    EXPECT_EQ(csv.exit_code, 0) << csv.err;
    const std::vector<std::string> rows = lines_of(csv.out);
    ASSERT_EQ(rows.size(), 4u) << csv.out;
    EXPECT_EQ(rows[0], "path,status,cum_apparent,cum_disk,cum_files,cum_dirs,own_apparent,"
                       "own_disk,files,subdirs");
    EXPECT_TRUE(rows[1].starts_with(drive.path() + ",changed,1004404,")) << rows[1];
    // A sparse file extended takes no more blocks.
    EXPECT_EQ(rows[2], drive.path() + "/sparse,changed,995904,0,0,0,995904,0,0,0");
    // Bytes on disk depend on the file system's blocks: left out here.
    const std::vector<std::string> added = csv_fields(rows[3]);
    ASSERT_EQ(added.size(), 10u) << rows[3];
    EXPECT_EQ((std::vector<std::string>{added[0], added[1], added[2], added[4], added[5], added[6],
                                        added[8], added[9]}),
              (std::vector<std::string>{drive.path() + "/added", "new", "5000", "2", "2", "2000",
                                        "1", "1"}));

    const ProgramRun text = diff({"diff", "--top=2"});
    EXPECT_EQ(lines_of(text.out).back(), "... and 7 more directories (--top 0 lists them all)");

    const ProgramRun json = diff({"diff", "--format", "json", "--top", "2"});
    EXPECT_EQ(json.exit_code, 0) << json.err;
    EXPECT_NE(json.out.find(R"("measure":"apparent")"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find(R"("growth":{"scans":3,)"), std::string::npos) << json.out;
    EXPECT_NE(
        json.out.find("{\"path\":\"" + drive.path() +
                      "/sparse\",\"status\":\"changed\",\"cum_apparent\":995904,"
                      "\"cum_disk\":0,\"cum_files\":0,\"cum_dirs\":0,"
                      "\"own_apparent\":995904,\"own_disk\":0,\"files\":0,\"subdirs\":0}]}\n"),
        std::string::npos)
        << json.out;
}

TEST_F(Growth, ScansWithNoChangeGiveAnEmptyListAndSaySo) {
    // The first scan finds no tree file in BRIM and the second the first's: the row of BRIM
    // is what it holds once each scan's tree file is in place, so nothing changed.
    ASSERT_EQ(scan().exit_code, 0);
    ASSERT_EQ(scan().exit_code, 0);
    const ProgramRun run = diff({"diff"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[1], "Whole drive: 0 bytes, 0 files, 0 directories");
    EXPECT_EQ(lines[2], "No directory changed between the two scans.");
}

TEST_F(Growth, BrimsRowHoldsTheTreeFileTheScanLeftThere) {
    ASSERT_EQ(scan().exit_code, 0);
    struct stat tree {};
    ASSERT_EQ(stat((drive / "BRIM/BRV32.TRE").c_str(), &tree), 0);
    const ProgramRun run = brimscan({"export", drive.path(), "--format", "csv"}, drives);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::string> root;
    std::vector<std::string> brim;
    for (const std::string& line : lines_of(run.out)) {
        const std::vector<std::string> fields = csv_fields(line);
        if (fields.size() > 9 && fields[3] == drive.path()) {
            root = fields;
        } else if (fields.size() > 9 && fields[3] == drive.path() + "/BRIM") {
            brim = fields;
        }
    }
    ASSERT_FALSE(brim.empty()) << run.out;
    ASSERT_FALSE(root.empty()) << run.out;
    // Its own apparent bytes and files: the tree file alone, as the tree file's record says.
    EXPECT_EQ(brim[5], std::to_string(tree.st_size));
    EXPECT_EQ(brim[7], "1");
    EXPECT_EQ(brim[9], std::to_string(tree.st_size));
    // The drive's files: report.txt, x, y, kept, image, same and the tree file; its bytes the
    // same plus the tree file.
    EXPECT_EQ(root[9], std::to_string(1000 + 300 + 200 + 123 + 4096 + 50 + tree.st_size));
}

TEST_F(Growth, WithoutAnEarlierScanTheDiffSaysSoAndFails) {
    ProgramRun run = diff({"diff"});
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("has no complete scan"), std::string::npos) << run.err;

    ASSERT_EQ(scan().exit_code, 0);
    run = diff({"diff"});
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("no earlier one to compare it with"), std::string::npos) << run.err;

    run = diff({"diff", "--since", "1"});
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_NE(run.err.find("scan 1 is the newest scan"), std::string::npos) << run.err;

    ASSERT_EQ(scan().exit_code, 0);
    run = diff({"diff", "--since", "2000-01-01"});
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_NE(
        run.err.find("no earlier scan of drive C: (" + drive.path() + ") ended by 2000-01-01 UTC"),
        std::string::npos)
        << run.err;
    // A date after both scans picks the one before the newest.
    run = diff({"diff", "--since", "2999-12-31T23:59:59Z"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("(scan 1) to "), std::string::npos) << run.out;

    for (const char* wrong : {"yesterday", "2026-13-01", "2026-12-01T25:00", "0"}) {
        EXPECT_EQ(diff({"diff", "--since", wrong}).exit_code, 2) << wrong;
    }
    EXPECT_EQ(diff({"diff", "--top", "-1"}).exit_code, 2);
    EXPECT_EQ(diff({"diff", "--format", "xml"}).exit_code, 2);
}

TEST_F(Growth, ScansOfDifferentDrivesAreNeverCompared) {
    // Scan 1: another directory scanned as C:; scan 2: drive D:; scan 3: this drive as C:.
    TempDir other;
    other.make_file("file", 10);
    ASSERT_EQ(brimscan({"scan", other.path()}, drives).exit_code, 0);
    ASSERT_EQ(brimscan({"scan", "D"}, drives).exit_code, 0);
    ASSERT_EQ(scan().exit_code, 0);

    ProgramRun run = diff({"diff"});
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_NE(run.err.find("no earlier one to compare it with"), std::string::npos) << run.err;
    for (const char* id : {"1", "2"}) {
        run = diff({"diff", "--since", id});
        EXPECT_EQ(run.exit_code, 3) << id;
        EXPECT_EQ(run.out, "") << id;
        EXPECT_NE(run.err.find("scans of different drives are never compared"), std::string::npos)
            << run.err;
    }
}

} // namespace

namespace {

// brimscan scan --exclude and --exclude-from on the same drive: the recorded options, the
// excluded column of the exports, the note of brimscan diff, and a pattern file that is not
// there.
TEST_F(Growth, ExcludedDirectoriesAreFlaggedInExportsAndDiffNamesThePatterns) {
    ASSERT_EQ(scan().exit_code, 0);
    const std::string patterns = temp / "patterns";
    {
        const int fd = open(patterns.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string text = "gone\r\n\n*.txt\n";
        ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
    }
    const ProgramRun excluding = brimscan(
        {"scan", "--exclude", "quiet", "--exclude-from=" + patterns, drive.path()}, drives);
    ASSERT_EQ(excluding.exit_code, 0) << excluding.err;

    const ProgramRun csv = brimscan({"export", "--format", "csv", drive.path()}, drives);
    ASSERT_EQ(csv.exit_code, 0) << csv.err;
    const std::vector<std::string> rows = lines_of(csv.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(rows[0].ends_with(",mount_point,excluded")) << rows[0];
    std::vector<std::string> excluded;
    for (size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> fields = csv_fields(rows[i]);
        if (fields.back() == "1") {
            excluded.push_back(fields[3]);
            EXPECT_EQ(fields[9], "0") << rows[i];  // cum_apparent
            EXPECT_EQ(fields[10], "0") << rows[i]; // cum_disk
        }
        EXPECT_NE(fields[3], drive / "gone/sub") << "nothing below an excluded directory";
        if (fields[3] == drive / "docs") {
            EXPECT_EQ(fields[7], "0") << "report.txt is left out: " << rows[i];
        }
    }
    EXPECT_EQ(excluded, (std::vector<std::string>{drive / "gone", drive / "quiet"}));
    const ProgramRun json = brimscan({"export", "--format", "json", drive.path()}, drives);
    EXPECT_NE(json.out.find(R"("options":{"threads":)"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find(R"(,"exclude":["quiet","gone","*.txt"]})"), std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"path\":\"" + drive / "quiet" + "\","), std::string::npos);
    EXPECT_NE(json.out.find(R"("mount_point":false,"excluded":true})"), std::string::npos);

    const ProgramRun run = diff({"diff"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_GE(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[2], "The two scans excluded different directories: none, then \"quiet\", "
                        "\"gone\" and \"*.txt\"; what only one left out shows as a change.");

    // A pattern file that cannot be read: its path and the reason, not found, no scan.
    const ProgramRun missing =
        brimscan({"scan", "--exclude-from", temp / "no-such-file", drive.path()}, drives);
    EXPECT_EQ(missing.exit_code, 3);
    EXPECT_EQ(missing.err, "brimscan scan: --exclude-from " + temp / "no-such-file" +
                               ": No such file or directory\n");
    EXPECT_EQ(brimscan({"scan", drive.path(), "--exclude"}, drives).exit_code, 2);
    EXPECT_EQ(lines_of(brimscan({"scans", drive.path()}, drives).out).size(), 2u);
}

} // namespace

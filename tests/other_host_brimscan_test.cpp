// Another machine's drive on brimscan's command line: "web01:/srv" reads the scans that host's
// export left in the database, whatever this machine holds at /srv; the commands that scan
// refuse it; a local path with a colon stays local.
#include "brimscan_run.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// web01's /srv as ncdu exported it: big.log in the root, www/index.html below.
constexpr const char* web01_export =
    R"([1,2,{"progname":"ncdu","progver":"1.19","timestamp":1700000000},
[{"name":"/srv","asize":4096,"dsize":4096},
 [{"name":"www","asize":4096,"dsize":4096},{"name":"index.html","asize":1200,"dsize":4096}],
 {"name":"big.log","asize":50000,"dsize":53248}
]]
)";

class OtherHostDrive : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ofstream(dir / "web01.json") << web01_export;
        const ProgramRun import = brimscan({"import", "--host", "web01", dir / "web01.json"});
        ASSERT_EQ(import.exit_code, 0) << import.err;
        // A scan of this machine: never one of web01's.
        dir.make_file("here/a/f", 700);
        ASSERT_EQ(brimscan({"scan", dir / "here"}).exit_code, 0);
    }

    OwnScanDatabase database;
    TempDir dir;
};

TEST_F(OtherHostDrive, TheReadingCommandsShowItsNewestScan) {
    const ProgramRun tree = brimscan({"tree", "web01:/srv"});
    EXPECT_EQ(tree.exit_code, 0) << tree.err;
    EXPECT_EQ(tree.out, "Directory              Size           Cum. Size     Files  Subdirs\n"
                        "\\ (ROOT)                50,000            51,200         1       2\n"
                        "└─www                    1,200                           1\n");
    EXPECT_EQ(tree.err, "");
    const std::string pie = brimscan({"pie", "web01:/srv"}).out;
    EXPECT_EQ(pie.substr(0, pie.find("0.00")), "97.66\t(ROOT)\t50000\n2.34\twww\t1200\n");
    EXPECT_EQ(brimscan({"files", "web01:/srv/"}).out,
              "50000\t53248\t/srv/big.log\n1200\t4096\t/srv/www/index.html\n");
    const ProgramRun scans = brimscan({"scans", "web01:/srv"});
    EXPECT_EQ(scans.exit_code, 0);
    EXPECT_TRUE(scans.out.ends_with("\t2\t2\t51200\t65536\t/srv\tweb01\n")) << scans.out;
    EXPECT_EQ(std::count(scans.out.begin(), scans.out.end(), '\n'), 1) << scans.out;
    const ProgramRun json = brimscan({"export", "--format", "json", "web01:/srv"});
    EXPECT_EQ(json.exit_code, 0);
    EXPECT_NE(json.out.find(R"("root":"/srv")"), std::string::npos) << json.out;

    // A host is its own: this machine's scan of here is nobody else's, and web01 has no scan
    // of it; another host has none of /srv.
    for (const std::string& drive : {"web01:" + dir / "here", std::string("web02:/srv")}) {
        EXPECT_EQ(brimscan({"scans", drive}).out, "") << drive;
        const ProgramRun none = brimscan({"tree", drive});
        EXPECT_EQ(none.exit_code, 3);
        EXPECT_EQ(none.err, "brimscan tree: " + drive + " has no complete scan in " +
                                std::string(getenv("BRIMVIEW_DB")) + "\n");
    }
    const ProgramRun diff = brimscan({"diff", "web01:/srv"});
    EXPECT_EQ(diff.exit_code, 3);
    EXPECT_EQ(diff.err.rfind("brimscan diff: web01:/srv has one complete scan (", 0), 0u)
        << diff.err;
    const ProgramRun tree_file = brimscan({"tree", "--tree-file", "web01:/srv"});
    EXPECT_EQ(tree_file.exit_code, 3);
    EXPECT_EQ(tree_file.err,
              "brimscan tree: web01:/srv has no tree file here: it is a scan of another machine\n");
}

TEST_F(OtherHostDrive, TheCommandsThatScanRefuseIt) {
    const std::string refusal =
        ": web01:/srv is a scan of another machine: only its recorded scans can be read here\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"scan", "web01:/srv"},
          std::vector<std::string>{"rescan", "web01:/srv", "/srv/www"},
          std::vector<std::string>{"watch", "web01:/srv"}}) {
        const ProgramRun run = brimscan(args);
        EXPECT_EQ(run.exit_code, 2) << args[0];
        EXPECT_EQ(run.err, "brimscan " + args[0] + refusal);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(brimscan({"scans", "web01:/srv"}).out.find('\n') + 1,
              brimscan({"scans", "web01:/srv"}).out.size())
        << "nothing was recorded";
}

TEST_F(OtherHostDrive, ALocalPathWithAColonStaysLocal) {
    // "web01:/srv" relative to the working directory, and the same through a slash first.
    dir.make_file("web01:/srv/x", 300);
    char* before = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    const ProgramRun relative = brimscan({"scan", "web01:/srv"});
    const ProgramRun listed = brimscan({"scans", "./web01:/srv"});
    ASSERT_EQ(chdir(before), 0);
    free(before);
    EXPECT_EQ(relative.exit_code, 0) << relative.err;
    EXPECT_NE(listed.out.find("\t" + dir / "web01:/srv\t"), std::string::npos) << listed.out;

    // Not a host's drive: a single letter (a drive letter's form), a relative path after the
    // colon, a name that cannot be a host's.
    for (const char* text : {"x:/srv", "web01:srv", "_web01:/srv", "we b:/srv"}) {
        const ProgramRun run = brimscan({"scans", text});
        EXPECT_EQ(run.exit_code, 3) << text;
        EXPECT_EQ(run.err, std::string("brimscan scans: ") + text + ": no such directory\n");
    }
}

} // namespace

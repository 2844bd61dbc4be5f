// brimscan scan --method tables against --method walk on ext4 images that the tests make with
// mkfs.ext4 and loop-mount: the same tree file, byte for byte, and the same database rows.
// Root only (mounting needs it); skipped with the reason otherwise.
#include "brimscan_run.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

int shell(const std::string& command) {
    return std::system(("bash -c '" + command + "' >/dev/null 2>&1").c_str());
}

// An ext4 image made with mkfs.ext4 and mounted through a loop device for the length of the
// test; whatever the test mounted inside it, the image and the loop device go with it, however
// the test ends.
class MountedImage {
  public:
    // Empty reason: mounted at root().
    MountedImage(const std::string& mkfs_options, const std::string& size = "256M") {
        if (geteuid() != 0) {
            reason_ = "making and mounting ext4 images needs root";
            return;
        }
        image_ = dir_ / "image.ext4";
        mount_ = dir_ / "mnt";
        dir_.make_dirs("mnt");
        chmod(dir_.path().c_str(), 0755); // another user may reach the mounted root
        if (shell("truncate -s " + size + " " + image_ + " && mkfs.ext4 -q -F " + mkfs_options +
                  " " + image_) != 0) {
            reason_ = "mkfs.ext4 " + mkfs_options + " fails here";
            return;
        }
        if (shell("mount -o loop " + image_ + " " + mount_) != 0) {
            reason_ = "the image cannot be loop-mounted here";
            return;
        }
        mounted_ = true;
    }
    ~MountedImage() {
        for (auto inner = inner_.rbegin(); inner != inner_.rend(); ++inner) {
            umount2(inner->c_str(), MNT_DETACH);
        }
        // The loop device goes with the last unmount (mount -o loop sets autoclear).
        if (mounted_ && umount(mount_.c_str()) != 0) {
            umount2(mount_.c_str(), MNT_DETACH);
        }
    }
    MountedImage(const MountedImage&) = delete;
    MountedImage& operator=(const MountedImage&) = delete;

    const std::string& reason() const { return reason_; }
    const std::string& root() const { return mount_; }
    std::string operator/(const std::string& relative) const { return mount_ + "/" + relative; }
    // Mounts a tmpfs holding one file on the directory at relative (made when missing).
    bool mount_tmpfs(const std::string& relative) {
        const std::string at = *this / relative;
        std::filesystem::create_directories(at);
        if (mount("tmpfs", at.c_str(), "tmpfs", 0, "size=1m") != 0) {
            return false;
        }
        inner_.push_back(at);
        std::ofstream(at + "/inside") << "not on the image";
        return true;
    }
    // Bind-mounts the directory at from onto the one at to, both below the root.
    bool bind(const std::string& from, const std::string& to) {
        std::filesystem::create_directories(*this / to);
        if (mount((*this / from).c_str(), (*this / to).c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return false;
        }
        inner_.push_back(*this / to);
        return true;
    }

  private:
    TempDir dir_;
    std::string image_;
    std::string mount_;
    std::string reason_;
    bool mounted_ = false;
    std::vector<std::string> inner_;
};

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every row of the one scan of the database that the user could read: directories, largest
// files, linked names, the scan's totals; the options apart.
struct Rows {
    std::string text;
    std::string options;
};

Rows database_rows(const std::string& path) {
    Rows rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    const auto query = [&](const char* sql, std::string& into) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const auto* text = sqlite3_column_blob(statement, c);
                into.append(static_cast<const char*>(text != nullptr ? text : ""),
                            static_cast<size_t>(sqlite3_column_bytes(statement, c)));
                into += '|';
            }
            into += '\n';
        }
        sqlite3_finalize(statement);
    };
    query("SELECT idx, parent, depth, hex(name), attr, own_apparent, own_disk, files, subdirs, "
          "cum_apparent, cum_disk, cum_dirs, newest_mtime, flags FROM directory ORDER BY idx",
          rows.text);
    query("SELECT rank, hex(path), apparent, disk, mtime FROM large_file ORDER BY rank", rows.text);
    query("SELECT dir, hex(name), inode, links, apparent, disk, mtime FROM linked_name "
          "ORDER BY dir, name",
          rows.text);
    query("SELECT directories, files, apparent_bytes, disk_bytes, complete FROM scan", rows.text);
    query("SELECT options FROM scan", rows.options);
    sqlite3_close(db);
    return rows;
}

// One scan of the drive by brimscan with the method, into a database and a cache of its own.
struct Scan {
    ProgramRun run;
    std::string tree_file;
    Rows rows;
};

Scan scan_with(const std::string& root, const std::string& method, const TempDir& place,
               const std::vector<std::string>& more = {}, bool as_nobody = false) {
    const std::string home = place / method;
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    if (as_nobody) {
        chmod(place.path().c_str(), 0755);
        chmod(home.c_str(), 01777);
    }
    setenv("BRIMVIEW_DB", (home + "/scans.sqlite").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    setenv("BRIMVIEW_TREE_ON_DRIVE", "0", 1);
    std::vector<std::string> args{"scan", "--method", method};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(root);
    Scan scan;
    scan.run = brimscan(args, "", false, nullptr, as_nobody);
    std::error_code error;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(home + "/cache", error)) {
        if (entry.path().filename() == "BRV32.TRE") {
            scan.tree_file = file_bytes(entry.path());
        }
    }
    scan.rows = database_rows(home + "/scans.sqlite");
    return scan;
}

// Fills the image with what the tables must read as the walk does: files of every kind, hard
// links within a directory and across directories, a sparse file, names that are not UTF-8
// and names whose DOS forms collide, paths too deep for a record, a directory only its owner
// may read, more files than the largest files keep, and something mounted inside.
void fill(MountedImage& image) {
    const std::string r = image.root();
    ASSERT_EQ(shell("cd " + r +
                    " && mkdir -p a/b/c d .hidden e/f && echo hello > a/small"
                    " && head -c 300000 /dev/urandom > a/big && ln a/big d/big-link"
                    " && ln a/big a/big-again && ln a/small e/f/small-link"
                    " && truncate -s 3G sparse && ln -s a/big link && mkfifo fifo"
                    " && chmod 700 a/b/c && echo secret > a/b/c/inside && chmod 444 d/big-link"
                    " && mkdir \"$(printf \"caf\\xe9\")\" \"$(printf \"caf\\xc3\\xa9\")\""
                    " && mkdir -p x/ABC abc Abc"
                    " && for i in $(seq 1 1100); do head -c $((i * 37 % 5000)) /dev/zero"
                    "    > e/n$i; done"
                    " && d=$(printf \"%060d\" 0)/$(printf \"%030d\" 1)/deeper/yet"
                    " && mkdir -p $d && echo deep > $d/file && ln a/big $d/deep-link"),
              0);
    ASSERT_TRUE(image.mount_tmpfs("a/mnt"));
    ASSERT_TRUE(image.bind("e/f", "x/bound"));
    // A file whose bytes sit in its inode (with inline_data) and one made the usual way.
    std::ofstream(r + "/a/tiny") << "tiny";
    // The walk sees the blocks of files written a moment ago as the kernel has them in
    // reserve; the tables sync the file system first, which allocates them.
    sync();
}

void expect_same(const Scan& walk, const Scan& tables) {
    EXPECT_EQ(walk.run.exit_code, 0) << walk.run.err;
    EXPECT_EQ(tables.run.exit_code, 0) << tables.run.err;
    EXPECT_EQ(tables.run.err, "");
    ASSERT_FALSE(walk.tree_file.empty());
    EXPECT_TRUE(walk.tree_file == tables.tree_file) << "the tree files differ";
    EXPECT_EQ(walk.rows.text, tables.rows.text);
    EXPECT_NE(tables.rows.options.find(R"(,"method":"tables"})"), std::string::npos)
        << tables.rows.options;
}

// The mkfs options of each kind of image: block maps instead of extents, small blocks with
// inline data, huge files, and mkfs's defaults.
class TablesLikeTheWalk : public ::testing::TestWithParam<const char*> {};

TEST_P(TablesLikeTheWalk, GiveTheSameTreeFileAndRows) {
    MountedImage image(GetParam());
    if (!image.reason().empty()) {
        GTEST_SKIP() << image.reason();
    }
    fill(image);
    TempDir place;
    const Scan walk = scan_with(image.root(), "walk", place);
    const Scan tables = scan_with(image.root(), "tables", place);
    expect_same(walk, tables);
    // Patterns leave out the same directories and files both ways.
    const Scan walk_excluding = scan_with(image.root(), "walk", place, {"--exclude", "b"});
    const Scan tables_excluding = scan_with(image.root(), "tables", place, {"--exclude", "b"});
    expect_same(walk_excluding, tables_excluding);
    EXPECT_NE(walk.rows.text, walk_excluding.rows.text);
}

INSTANTIATE_TEST_SUITE_P(Images, TablesLikeTheWalk,
                         ::testing::Values("", "-O inline_data -b 1024", "-O ^extent,^64bit",
                                           "-O huge_file,^metadata_csum -I 128"));

TEST(TablesOfAWideDirectory, HtreeOfAHundredThousandEntriesReadsAsTheWalk) {
    MountedImage image("-N 120000", "512M");
    if (!image.reason().empty()) {
        GTEST_SKIP() << image.reason();
    }
    const std::string wide = image / "wide";
    ASSERT_EQ(mkdir(wide.c_str(), 0755), 0);
    for (int i = 0; i < 100'000; ++i) {
        const std::string name = wide + "/entry-" + std::to_string(i * 7919 % 100'003);
        const int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        if (i % 1000 == 0) {
            ASSERT_EQ(write(fd, name.data(), name.size()), static_cast<ssize_t>(name.size()));
        }
        close(fd);
    }
    ASSERT_EQ(mkdir((wide + "/sub").c_str(), 0755), 0);
    TempDir place;
    expect_same(scan_with(image.root(), "walk", place), scan_with(image.root(), "tables", place));
}

// Each reason to walk instead: one line on standard error, recorded with the scan, and the
// walk's tree file and rows.
TEST(TablesFallBack, ToTheWalkWithOneLineAndTheReasonRecorded) {
    MountedImage image("");
    MountedImage plain("-O ^has_journal");
    if (!image.reason().empty() || !plain.reason().empty()) {
        GTEST_SKIP() << image.reason() << plain.reason();
    }
    fill(image);
    ASSERT_EQ(shell("mkdir -p " + plain.root() + "/p && echo x > " + plain.root() + "/p/f"), 0);
    TempDir tmp;
    struct Case {
        std::string root;
        std::string reason;
        bool as_nobody = false;
    };
    const std::vector<Case> cases{
        {image / "a",
         image / "a is not the root of its file system (it lies below " + image.root() + ")"},
        {image / "a/mnt", image / "a/mnt is on a file system of type tmpfs, not ext4"},
        {image / "x/bound",
         image / "x/bound shows the directory /e/f of its file system, not its root"},
        {plain.root(), "the file system keeps no journal, which would show its changes"},
        {image.root(), "no read access to the device /dev/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        const Scan walk = scan_with(c.root, "walk", tmp, {}, c.as_nobody);
        const Scan tables = scan_with(c.root, "tables", tmp, {}, c.as_nobody);
        // The walk's own status: 1 as nobody, who cannot read lost+found.
        EXPECT_EQ(tables.run.exit_code, walk.run.exit_code) << tables.run.err;
        EXPECT_EQ(walk.run.exit_code, c.as_nobody ? 1 : 0) << walk.run.err;
        const std::string line = "brimscan scan: the scan walks the directories: " + c.reason;
        EXPECT_EQ(tables.run.err.substr(0, line.size()), line) << tables.run.err;
        // One line more than the walk says, and nothing else.
        EXPECT_EQ(tables.run.err.substr(tables.run.err.find('\n') + 1), walk.run.err);
        EXPECT_NE(tables.rows.options.find(R"("method":"walk","fallback":")"), std::string::npos)
            << tables.rows.options;
        EXPECT_TRUE(walk.tree_file == tables.tree_file);
        EXPECT_EQ(walk.rows.text, tables.rows.text);
        EXPECT_EQ(walk.rows.options.find("method"), std::string::npos);
    }
}

// Files written while the tables are read: the scan either reads them consistently or walks,
// and once the writers stop, its rows differ from a walk's only where files changed.
TEST(TablesOfAChangingFileSystem, DifferOnlyWhereFilesChanged) {
    MountedImage image("");
    if (!image.reason().empty()) {
        GTEST_SKIP() << image.reason();
    }
    fill(image);
    ASSERT_EQ(mkdir((image / "busy").c_str(), 0755), 0);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i) {
            std::ofstream(image / "busy/f" + std::to_string(i % 50)) << std::string(i % 9000, 'x');
        }
    });
    TempDir place;
    const Scan during = scan_with(image.root(), "tables", place);
    stop = true;
    writer.join();
    const Scan after = scan_with(image.root(), "walk", place);
    EXPECT_EQ(during.run.exit_code, 0) << during.run.err;
    EXPECT_TRUE(during.run.err.empty() ||
                during.run.err.find("changed while its tables were read") != std::string::npos)
        << during.run.err;
    // Rows by directory name: the root and busy changed, every other row is the same.
    const auto rows_but_changed = [](const std::string& text) {
        std::istringstream in(text.substr(0, text.find("\n0|", 1)));
        std::string kept;
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("0|-1|") || line.find("|62757379|") != std::string::npos) {
                continue; // the root, and busy ("busy" in hexadecimal)
            }
            kept += line + "\n";
        }
        return kept;
    };
    EXPECT_EQ(rows_but_changed(during.rows.text), rows_but_changed(after.rows.text));
}

} // namespace

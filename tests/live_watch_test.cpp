// A watched drive changed at random, round after round: after each round and a short quiet the
// newest scan holds the rows and largest files of a fresh full scan of the disk, whether the
// changes were heard through fanotify or inotify, with too few watches for every directory, or
// with a queue that overflowed; and brimscan watch ends with the tree file of a full scan.
#include "scan/live_watch.h"

#include "db/scan_copy.h"
#include "db/scan_reader.h"
#include "db/scan_writer.h"
#include "pg_server.h"
#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <poll.h>
#include <random>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// When the tests run on a server, BRIMVIEW_DB names a fresh database of it while this lives;
// made before the drive, whose own scan database then stays unused.
class ServerScanDatabase {
  public:
    ServerScanDatabase() {
        if (testing_on_server()) {
            setenv("BRIMVIEW_DB", shared_pg_server().make_database().c_str(), 1);
        }
    }
    ~ServerScanDatabase() {
        if (testing_on_server()) {
            unsetenv("BRIMVIEW_DB");
        }
    }
    ServerScanDatabase(const ServerScanDatabase&) = delete;
    ServerScanDatabase& operator=(const ServerScanDatabase&) = delete;
};

// One directory row with its path below the root, every column but the scan's own.
struct Row {
    std::string path;
    int depth;
    int attr;
    int64_t own_apparent, own_disk, files, subdirs, cum_apparent, cum_disk, cum_dirs;
    int64_t newest_mtime, flags;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << '"' << r.path << "\" depth " << r.depth << " attr " << r.attr << " own "
               << r.own_apparent << '/' << r.own_disk << " files " << r.files << " subdirs "
               << r.subdirs << " cum " << r.cum_apparent << '/' << r.cum_disk << '/' << r.cum_dirs
               << " newest " << r.newest_mtime << " flags " << r.flags;
}

struct Recorded {
    std::vector<Row> rows;
    std::vector<std::string> files; // "size disk path" of the largest files
};

Recorded newest_scan(const std::string& db_path) {
    Recorded recorded;
    std::string error;
    auto database = ScanDatabase::open_for_reading(db_path, error);
    EXPECT_NE(database, nullptr) << error;
    if (!database) {
        return recorded;
    }
    const auto scan = newest_complete_scan(*database, 'C', error);
    EXPECT_TRUE(scan.has_value()) << error;
    if (!scan) {
        return recorded;
    }
    ScanRows rows(*database, scan->id);
    ScanRowCopier copier(rows);
    copier.copy(0, rows.count(), [&](const ScannedDirectory& d, const std::string& relative) {
        recorded.rows.push_back(Row{relative, d.depth, d.attr, d.own_apparent, d.own_disk, d.files,
                                    d.subdirs, d.cum_apparent, d.cum_disk, d.cum_dirs,
                                    d.newest_mtime, d.flags});
        return true;
    });
    for (const LargeFile& file : largest_files(*database, scan->id, error)) {
        recorded.files.push_back(std::to_string(file.apparent) + " " + std::to_string(file.disk) +
                                 " " + file.path);
    }
    return recorded;
}

// brimscan started as a program with some variables of the environment set for it alone.
class Program {
  public:
    Program(const std::vector<std::string>& args,
            const std::map<std::string, std::string>& variables) {
        std::vector<std::string> argv_text{BRIMSCAN_PATH};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<std::string> env_text;
        for (char** at = environ; *at != nullptr; ++at) {
            const std::string entry = *at;
            if (!variables.contains(entry.substr(0, entry.find('=')))) {
                env_text.push_back(entry);
            }
        }
        for (const auto& [name, value] : variables) {
            env_text.push_back(name + "=" + value);
        }
        std::vector<char*> argv;
        std::vector<char*> envp;
        for (std::string& arg : argv_text) {
            argv.push_back(arg.data());
        }
        for (std::string& entry : env_text) {
            envp.push_back(entry.data());
        }
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        int out[2];
        int err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            const int nothing = open("/dev/null", O_RDONLY);
            dup2(nothing, STDIN_FILENO);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~Program() {
        if (pid_ > 0 && exit_code_ == -2) {
            kill(pid_, SIGKILL);
            wait_exit();
        }
        close(out_);
        close(err_);
    }
    pid_t pid() const { return pid_; }
    void signal(int sig) const { kill(pid_, sig); }
    // Reads standard error until it holds text; false after timeout.
    bool wait_for_error(const std::string& text, std::chrono::milliseconds timeout) {
        return wait_for(err_, err_text_, text, timeout);
    }
    bool wait_for_output(const std::string& text, std::chrono::milliseconds timeout) {
        return wait_for(out_, out_text_, text, timeout);
    }
    // Reads standard output until nothing has come for quiet; false when the program ended.
    bool settle_output(std::chrono::milliseconds quiet) {
        for (;;) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(quiet.count())) == 0) {
                return true;
            }
            char buffer[4096];
            const ssize_t n = read(out_, buffer, sizeof buffer);
            if (n <= 0) {
                return false;
            }
            out_text_.append(buffer, static_cast<size_t>(n));
        }
    }
    // Waits for the end and reads the rest; the exit status, −1 when killed.
    int wait_exit() {
        if (exit_code_ != -2) {
            return exit_code_;
        }
        drain(out_, out_text_);
        drain(err_, err_text_);
        int status = 0;
        waitpid(pid_, &status, 0);
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exit_code_;
    }
    const std::string& out() const { return out_text_; }
    const std::string& err() const { return err_text_; }

  private:
    static bool wait_for(int fd, std::string& text, const std::string& wanted,
                         std::chrono::milliseconds timeout) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (text.find(wanted) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                return text.find(wanted) != std::string::npos;
            }
            text.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }
    static void drain(int fd, std::string& text) {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<size_t>(n));
        }
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    int exit_code_ = -2;
    std::string out_text_;
    std::string err_text_;
};

// Changes a tree at random, never making a hard link: files made, written over, grown in
// bursts, cut short, removed and renamed within and across directories; deep directories made
// and removed, renamed within and across; a directory's mode taken away and given back; a
// symbolic link swapped for another and a directory swapped for a link; a directory moved and
// then changed in a later batch; a file given another name in its own directory, and
// a file's time set back. No change follows a link, and none fails the test: what
// cannot be done (a directory that may not be entered) is left undone.
class RandomChanges {
  public:
    RandomChanges(std::string root, unsigned seed) : root_(std::move(root)), random_(seed) {}

    // Changes in bursts of six, a burst gathered in one batch or two; then a directory moved
    // and changed after, which only its watch under the new name tells, and a file grown in
    // place, which only the file's own events tell.
    void round(int changes) {
        for (int i = 0; i < changes; ++i) {
            change(pick(16));
            std::this_thread::sleep_for(std::chrono::milliseconds(i % 6 == 5 ? 250 : pick(20)));
        }
        change(13);
        change(2);
    }

  private:
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

    // The directories (the root as "") and the files below the root, links left alone.
    void list(std::vector<std::string>& dirs, std::vector<std::string>& files) {
        dirs = {""};
        std::error_code error;
        fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied,
                                            error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            const std::string relative = it->path().string().substr(root_.size() + 1);
            if (relative == "BRIM") { // the tree file's, should the drive hold it
                it.disable_recursion_pending();
                continue;
            }
            std::error_code unseen;
            const fs::file_status status = it->symlink_status(unseen);
            if (fs::is_directory(status)) {
                dirs.push_back(relative);
            } else if (fs::is_regular_file(status) && relative.find('/') != std::string::npos) {
                files.push_back(relative);
            }
        }
    }

    std::string at(const std::string& relative) const {
        return relative.empty() ? root_ : root_ + "/" + relative;
    }
    std::string fresh_name(const char* stem) { return stem + std::to_string(next_++); }

    void write_bytes(const std::string& path, int flags, size_t size) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | flags, 0644);
        if (fd < 0) {
            return;
        }
        const std::string block(4096, 'x');
        for (size_t done = 0; done < size;) {
            const size_t part = std::min(block.size(), size - done);
            if (write(fd, block.data(), part) <= 0) {
                break;
            }
            done += part;
        }
        close(fd);
    }

    void change(size_t kind) {
        std::vector<std::string> dirs;
        std::vector<std::string> files;
        list(dirs, files);
        // The root's own entries stay (a change there has the whole drive scanned, which
        // would hide the subtrees' updates): what changes lies below its directories, and
        // what is removed, renamed or swapped lies two levels down.
        if (dirs.size() < 2) {
            return;
        }
        const std::string dir = dirs[1 + pick(dirs.size() - 1)];
        const bool deep = dir.find('/') != std::string::npos;
        const std::string other = dirs.size() < 2 ? dir : dirs[1 + pick(dirs.size() - 1)];
        const std::string file = files.empty() ? std::string() : files[pick(files.size())];
        std::error_code error;
        switch (kind) {
        case 0: // made
            write_bytes(at(dir) + "/" + fresh_name("f"), O_TRUNC, pick(300'000));
            break;
        case 1: // written over
            if (!file.empty()) {
                write_bytes(at(file), O_TRUNC, pick(200'000));
            }
            break;
        case 2: // grown in a burst of small writes
            if (!file.empty()) {
                for (int i = 0; i < 50; ++i) {
                    write_bytes(at(file), O_APPEND, 1000);
                }
            }
            break;
        case 3: // cut short
            if (!file.empty()) {
                [[maybe_unused]] const int cut = truncate(at(file).c_str(), pick(5000));
            }
            break;
        case 4:
            if (!file.empty()) {
                unlink(at(file).c_str());
            }
            break;
        case 5: // renamed within its directory, or into another
            if (!file.empty()) {
                const std::string parent = fs::path(file).parent_path().string();
                rename(at(file).c_str(),
                       (at(pick(2) == 0 ? parent : other) + "/" + fresh_name("r")).c_str());
            }
            break;
        case 6: { // a deep directory made, with files on the way
            std::string path = at(dir);
            for (size_t depth = 0, levels = 2 + pick(5); depth < levels; ++depth) {
                path += "/" + fresh_name("d");
                mkdir(path.c_str(), 0755);
                if (pick(2) == 0) {
                    write_bytes(path + "/" + fresh_name("f"), O_TRUNC, pick(50'000));
                }
            }
            break;
        }
        case 7: // a directory removed with everything below it
            if (deep) {
                fs::remove_all(at(dir), error);
            }
            break;
        case 8: // a directory renamed, within its parent or into another directory
            if (deep && !(other + "/").starts_with(dir + "/")) {
                const std::string parent = fs::path(dir).parent_path().string();
                rename(at(dir).c_str(),
                       (at(pick(2) == 0 ? parent : other) + "/" + fresh_name("m")).c_str());
            }
            break;
        case 9: // its mode taken away
            if (deep) {
                chmod(at(dir).c_str(), 0);
                closed_.push_back(dir);
            }
            break;
        case 10: // its mode given back
            if (!closed_.empty()) {
                const size_t which = pick(closed_.size());
                chmod(at(closed_[which]).c_str(), 0755);
                closed_.erase(closed_.begin() + static_cast<long>(which));
            }
            break;
        case 11: { // a link swapped for one to another directory
            const std::string link = at(dir) + "/link";
            const std::string made = at(dir) + "/" + fresh_name("l");
            if (symlink(at(other).c_str(), made.c_str()) == 0 &&
                rename(made.c_str(), link.c_str()) != 0) {
                unlink(made.c_str());
            }
            break;
        }
        case 13: // a directory moved into another, and once that is applied, a file made in it
            for (int tries = 0; tries < 20; ++tries) {
                const std::string from = dirs[1 + pick(dirs.size() - 1)];
                const std::string to = dirs[1 + pick(dirs.size() - 1)];
                if (from.find('/') == std::string::npos ||
                    fs::path(from).parent_path().string() == to ||
                    (to + "/").starts_with(from + "/")) {
                    continue;
                }
                const std::string moved = at(to) + "/" + fresh_name("n");
                if (rename(at(from).c_str(), moved.c_str()) == 0) {
                    std::this_thread::sleep_for(300ms); // past the quiet time
                    write_bytes(moved + "/" + fresh_name("f"), O_TRUNC, 7000);
                    break;
                }
            }
            break;
        case 14: // another name for a file in its own directory (a name made elsewhere has
                 // the whole drive scanned: only that tells where the file counts now)
            if (!file.empty()) {
                const std::string parent = fs::path(file).parent_path().string();
                [[maybe_unused]] const int linked =
                    link(at(file).c_str(), (at(parent) + "/" + fresh_name("h")).c_str());
            }
            break;
        case 15: { // a file's modification time set back by a week
            if (!file.empty()) {
                const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 7 * 86400, 0}};
                utimensat(AT_FDCWD, at(file).c_str(), times, AT_SYMLINK_NOFOLLOW);
            }
            break;
        }
        case 12: // a directory swapped for a link to another one
            if (deep && dir != other) {
                const std::string gone = at(dir) + "." + fresh_name("old");
                if (rename(at(dir).c_str(), gone.c_str()) == 0) {
                    [[maybe_unused]] const int made = symlink(at(other).c_str(), at(dir).c_str());
                }
            }
            break;
        }
    }

    std::string root_;
    std::mt19937 random_;
    int next_ = 0;
    std::vector<std::string> closed_;
};

// Every directory and some files, a day old. The tree file goes to the per-user cache: the
// drive's root is given to another user (as root) or made read-only, so that a full scan for
// comparison, with a cache of its own, leaves the watched drive's tree file alone.
void make_start_tree(const ScanDrive& drive) {
    for (const char* dir : {"a/b/c", "a/d", "e/f/g/h", "i", "j/k"}) {
        drive.dir(dir);
    }
    for (const char* file : {"a/f1", "a/b/f2", "a/b/c/f3", "e/f/g/h/f4", "i/f5", "top"}) {
        drive.file(file, 10'000);
    }
    const auto old = fs::file_time_type::clock::now() - 24h;
    for (const auto& entry : fs::recursive_directory_iterator(drive.root())) {
        fs::last_write_time(entry.path(), old);
    }
    fs::last_write_time(drive.root(), old);
    if (geteuid() == 0) {
        EXPECT_EQ(chown(drive.root().c_str(), 65534, 65534), 0);
    } else {
        EXPECT_EQ(chmod(drive.root().c_str(), 0555), 0);
    }
    // Past the clock's tick, so that the catch-up after the scan sees nothing changed since.
    std::this_thread::sleep_for(100ms);
}

enum class Mode { fanotify, inotify, few_watches, overflow };

std::string mode_name(const ::testing::TestParamInfo<Mode>& info) {
    switch (info.param) {
    case Mode::fanotify:
        return "Fanotify";
    case Mode::inotify:
        return "Inotify";
    case Mode::few_watches:
        return "InotifyWithTooFewWatches";
    case Mode::overflow:
        return "OverflowedQueue";
    }
    return "";
}

class WatchedDrive : public ::testing::TestWithParam<Mode> {
  protected:
    // A drive on a file system of its own when the test may mount one, so that fanotify hears
    // this drive's file system alone.
    WatchedDrive() : drive(geteuid() == 0) {}

    // A fresh full scan of the disk as brimscan makes it, into a database and a cache of its
    // own: the watched drive's tree file and scan stay as the watcher left them.
    Recorded full_scan() {
        const std::string db = reference / ("full" + std::to_string(++full_scans) + ".sqlite");
        Program scan({"scan", "C"}, {{"BRIMVIEW_DRIVES", "C=" + drive.root()},
                                     {"BRIMVIEW_DB", db},
                                     {"XDG_CACHE_HOME", reference / "cache"}});
        // Done, or done with a directory the changes closed to us counted as empty (1).
        const int status = scan.wait_exit();
        EXPECT_EQ(status, scan.err().find("could not be read") != std::string::npos ? 1 : 0)
            << scan.err();
        return newest_scan(db);
    }

    void expect_as_full_scan(const std::string& when) {
        const Recorded live = newest_scan(std::getenv("BRIMVIEW_DB"));
        const Recorded full = full_scan();
        const size_t common = std::min(live.rows.size(), full.rows.size());
        for (size_t k = 0; k < common; ++k) {
            if (!(live.rows[k] == full.rows[k])) {
                ADD_FAILURE() << when << ": row " << k << "\n live " << live.rows[k] << "\n full "
                              << full.rows[k];
                return;
            }
        }
        EXPECT_EQ(live.rows.size(), full.rows.size()) << when;
        EXPECT_EQ(live.files, full.files) << when;
    }

    ServerScanDatabase server_database;
    ScanDrive drive;
    TempDir reference;
    int full_scans = 0;
};

TEST_P(WatchedDrive, RandomChangesLeaveTheRowsOfAFullScan) {
    const Mode mode = GetParam();
    if (mode == Mode::fanotify && geteuid() != 0) {
        GTEST_SKIP() << "fanotify on a whole file system needs CAP_SYS_ADMIN (run as root)";
    }
    make_start_tree(drive);
    scan_drive('C', test_scan_options());

    std::mutex batches_mutex;
    std::vector<AppliedBatch> batches;
    LiveWatchOptions options;
    options.force_inotify = mode != Mode::fanotify;
    options.most_watches = mode == Mode::few_watches ? 4 : -1;
    options.slow_round = 300ms;
    options.on_batch = [&](const AppliedBatch& batch) {
        const std::lock_guard lock(batches_mutex);
        batches.push_back(batch);
    };
    LiveWatch watch('C', options);
    const LiveStatus ready = watch.wait_ready(10s);
    if (mode == Mode::fanotify && ready.mode != WatchMode::fanotify) {
        GTEST_SKIP() << "fanotify cannot mark this file system: " << ready.reason;
    }
    ASSERT_NE(ready.state, LiveState::not_watched) << ready.reason;
    EXPECT_EQ(ready.mode, mode == Mode::fanotify ? WatchMode::fanotify : WatchMode::inotify);
    if (mode == Mode::few_watches) {
        EXPECT_EQ(ready.state, LiveState::partly_live);
        EXPECT_GT(ready.unwatched, 0);
    } else {
        EXPECT_EQ(ready.state, LiveState::live);
    }
    ASSERT_TRUE(watch.settle(20s));
    expect_as_full_scan("before any change");

    RandomChanges changes(drive.root(), 2027);
    for (int round = 1; round <= 3; ++round) {
        if (mode == Mode::overflow) {
            watch.overflow_next_batch();
        }
        changes.round(18);
        ASSERT_TRUE(watch.settle(20s)) << watch.status().reason;
        expect_as_full_scan("after round " + std::to_string(round));
    }
    // A copy: the applier may still hand over a batch (a slow round), and stop() below waits
    // for it, so the lock is not held past here.
    std::vector<AppliedBatch> seen;
    {
        const std::lock_guard lock(batches_mutex);
        seen = batches;
    }
    EXPECT_FALSE(seen.empty());
    if (mode == Mode::overflow) {
        const auto overflowed = std::count_if(seen.begin(), seen.end(), [](const auto& b) {
            return b.whole_drive && b.why.find("overflowed") != std::string::npos;
        });
        EXPECT_EQ(overflowed, 3);
    }
    if (mode == Mode::few_watches) {
        EXPECT_EQ(watch.status().state, LiveState::partly_live);
    }
    if (mode != Mode::overflow) {
        // Most changes are a file's: its directory's row changes in place.
        EXPECT_GT(std::count_if(seen.begin(), seen.end(), [](const auto& b) { return b.in_place; }),
                  0);
        // The changes were applied to their subtrees, not by scanning the whole drive.
        for (const AppliedBatch& batch : seen) {
            EXPECT_FALSE(batch.whole_drive)
                << batch.why << " " << batch.directories.size() << " directories, the first "
                << (batch.directories.empty() ? "" : batch.directories[0].path);
        }
    }
    watch.stop();
    EXPECT_EQ(watch.status().state, LiveState::not_watched);
}

INSTANTIATE_TEST_SUITE_P(Modes, WatchedDrive,
                         ::testing::Values(Mode::fanotify, Mode::inotify, Mode::few_watches,
                                           Mode::overflow),
                         mode_name);

// One file grown in a directory three levels down: one batch walks that directory alone and
// tells its change.
TEST(LiveWatch, AFileGrownIsOneBatchOfItsDirectory) {
    ScanDrive drive(geteuid() == 0);
    make_start_tree(drive);
    scan_drive('C', test_scan_options());
    std::mutex batches_mutex;
    std::vector<AppliedBatch> batches;
    LiveWatchOptions options;
    options.force_inotify = true;
    options.on_batch = [&](const AppliedBatch& batch) {
        const std::lock_guard lock(batches_mutex);
        batches.push_back(batch);
    };
    LiveWatch watch('C', options);
    ASSERT_EQ(watch.wait_ready(10s).state, LiveState::live);
    ASSERT_TRUE(watch.settle(10s));
    const size_t before = [&] {
        const std::lock_guard lock(batches_mutex);
        return batches.size();
    }();
    const int fd = open((drive / "a/b/c/f3").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const std::string bytes(5000, 'y');
    for (int i = 0; i < 20; ++i) { // a burst of writes to one file
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), 5000);
    }
    close(fd);
    ASSERT_TRUE(watch.settle(10s));
    const std::lock_guard lock(batches_mutex);
    ASSERT_EQ(batches.size(), before + 1);
    const AppliedBatch& batch = batches.back();
    ASSERT_EQ(batch.directories.size(), 1u);
    EXPECT_EQ(batch.directories[0].path, drive / "a/b/c");
    EXPECT_EQ(batch.directories[0].apparent, 100'000);
    EXPECT_EQ(batch.apparent, 100'000);
    EXPECT_FALSE(batch.whole_drive);
}

// The drive's complete scans, newest first.
std::vector<ScanSummary> kept_scans() {
    std::string error;
    auto database = ScanDatabase::open_for_reading(std::getenv("BRIMVIEW_DB"), error);
    EXPECT_NE(database, nullptr) << error;
    return database ? complete_scans(*database, 'C', error) : std::vector<ScanSummary>{};
}

int64_t modified_ns(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec * 1'000'000'000 + st.st_mtim.tv_nsec
                                        : -1;
}

// The changes of files are applied to one live scan in place, which a scan as it was made
// never is; a change of the directories makes a new scan in the live scan's place; watching
// that ends leaves a snapshot, and one is kept a day; the tree file is written again while the
// changes go on, as a full scan writes it, and stays no newer than the live scan.
TEST(LiveWatch, TheLiveScanChangesInPlaceAndLeavesSnapshots) {
    const ServerScanDatabase server_database;
    ScanDrive drive(geteuid() == 0);
    make_start_tree(drive);
    scan_drive('C', test_scan_options());
    const std::vector<ScanSummary> made = kept_scans();
    ASSERT_EQ(made.size(), 1u);
    const Recorded made_rows = newest_scan(std::getenv("BRIMVIEW_DB"));
    const std::string tree_file = drive.per_user_tree_file();
    std::mutex batches_mutex;
    std::vector<AppliedBatch> batches;
    LiveWatchOptions options;
    options.force_inotify = true;
    options.tree_every = 300ms;
    options.on_batch = [&](const AppliedBatch& batch) {
        const std::lock_guard lock(batches_mutex);
        batches.push_back(batch);
    };
    const auto last_batch = [&] {
        const std::lock_guard lock(batches_mutex);
        return batches.empty() ? AppliedBatch{} : batches.back();
    };
    int64_t live_id = 0;
    std::string tree_while_watched;
    {
        LiveWatch watch('C', options);
        ASSERT_EQ(watch.wait_ready(10s).state, LiveState::live);
        ASSERT_TRUE(watch.settle(10s));
        const int64_t tree_before = modified_ns(tree_file);
        int64_t written_ns = 0;
        for (const char* file : {"a/b/c/f3", "e/f/g/h/f4", "a/f1"}) {
            const int fd = open((drive / file).c_str(), O_WRONLY | O_APPEND);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(write(fd, "grown", 5), 5);
            close(fd);
            written_ns = modified_ns(drive / file);
            ASSERT_TRUE(watch.settle(10s));
            EXPECT_TRUE(last_batch().in_place) << file;
            const std::vector<ScanSummary> scans = kept_scans();
            ASSERT_EQ(scans.size(), 2u) << file;
            EXPECT_EQ(scans[0].live, ScanLife::live);
            EXPECT_GT(scans[0].id, made[0].id);
            EXPECT_EQ(live_id == 0 ? scans[0].id : live_id, scans[0].id) << "one live scan";
            live_id = scans[0].id;
            EXPECT_EQ(scans[1].id, made[0].id);
            EXPECT_EQ(scans[1].live, ScanLife::made);
            EXPECT_EQ(scans[1].apparent_bytes, made[0].apparent_bytes) << "the scan made stays";
        }
        EXPECT_EQ(kept_scans()[0].apparent_bytes, made[0].apparent_bytes + 15);
        EXPECT_EQ(newest_scan(std::getenv("BRIMVIEW_DB")).rows.size(), made_rows.rows.size());

        // Within a few tree intervals the tree file is written again, and the views go on
        // reading the live scan, which is no older.
        // (The batch comes a quiet time after the last write, and the tree file after it.)
        const int64_t changed_ns = std::max(tree_before, written_ns + 100'000'000);
        for (int i = 0; i < 100 && modified_ns(tree_file) <= changed_ns; ++i) {
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_GT(modified_ns(tree_file), changed_ns);
        ASSERT_TRUE(watch.settle(10s));
        EXPECT_GE(kept_scans()[0].finished_ns, modified_ns(tree_file));
        tree_while_watched = drive.tree_bytes(tree_file);

        // A directory made: an update of its parent's subtree takes the live scan's place.
        drive.dir("a/made");
        ASSERT_TRUE(watch.settle(10s));
        EXPECT_FALSE(last_batch().in_place);
        const std::vector<ScanSummary> scans = kept_scans();
        ASSERT_EQ(scans.size(), 2u);
        EXPECT_GT(scans[0].id, live_id);
        EXPECT_EQ(scans[0].live, ScanLife::live);
        EXPECT_EQ(scans[0].directories, made[0].directories + 1);
        EXPECT_EQ(scans[1].id, made[0].id);
        live_id = scans[0].id;
        fs::remove(drive / "a/made");
        ASSERT_TRUE(watch.settle(10s));
        live_id = kept_scans()[0].id;
    }
    // Watching ended: the live scan is a snapshot, and the tree file is what a full scan writes.
    std::vector<ScanSummary> scans = kept_scans();
    ASSERT_EQ(scans.size(), 2u);
    EXPECT_EQ(scans[0].id, live_id);
    EXPECT_EQ(scans[0].live, ScanLife::snapshot);
    const std::string watched = drive.tree_bytes(tree_file);
    EXPECT_TRUE(watched == tree_while_watched) << "nothing changed since it was written";
    {
        // A full scan's tree file, in a cache of its own.
        TempDir cache;
        const std::string cache_before =
            std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
        setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        ScanOptions tree_only = test_scan_options();
        tree_only.record_in_database = false;
        EXPECT_TRUE(scan_drive('C', tree_only));
        const std::string full = drive.tree_bytes(drive.per_user_tree_file());
        cache_before.empty() ? unsetenv("XDG_CACHE_HOME")
                             : setenv("XDG_CACHE_HOME", cache_before.c_str(), 1);
        ASSERT_EQ(watched.size(), full.size());
        for (size_t k = 0; k < full.size() / 157; ++k) {
            EXPECT_EQ(watched.substr(k * 157, 157), full.substr(k * 157, 157)) << "record " << k;
        }
    }

    // Watched again, a snapshot a "day": each day's live scan stays as it was, within the
    // scans kept.
    setenv("BRIMVIEW_KEEP_SCANS", "3", 1);
    options.snapshot_every = 1ms;
    {
        LiveWatch watch('C', options);
        ASSERT_EQ(watch.wait_ready(10s).state, LiveState::live);
        for (const char* file : {"a/b/c/f3", "i/f5"}) {
            drive.file(file, 12'345);
            ASSERT_TRUE(watch.settle(10s));
            EXPECT_TRUE(last_batch().in_place) << file;
        }
    }
    unsetenv("BRIMVIEW_KEEP_SCANS");
    scans = kept_scans();
    ASSERT_EQ(scans.size(), 3u);
    EXPECT_EQ(scans[0].live, ScanLife::snapshot);
    EXPECT_EQ(scans[1].live, ScanLife::snapshot);
    EXPECT_EQ(scans[2].id, live_id) << "the snapshot of the first watching";
    EXPECT_EQ(scans[1].apparent_bytes + 12'345 - 10'000, scans[0].apparent_bytes);
}

// fanotify hears the whole file system: directories outside the drive are known as outside,
// and a move between two of them changes nothing of the drive; one moved into the drive is
// followed there, with what was made in it before.
TEST(LiveWatch, ADirectoryMovedInFromOutsideTheDriveIsFollowed) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "fanotify on a whole file system needs CAP_SYS_ADMIN (run as root)";
    }
    ScanDrive drive(false); // the temporary directory's file system, with its outside
    make_start_tree(drive);
    TempDir outside;
    fs::create_directories(outside / "x/y");
    fs::create_directories(outside / "z");
    scan_drive('C', test_scan_options());
    LiveWatch watch('C', LiveWatchOptions{});
    const LiveStatus ready = watch.wait_ready(10s);
    if (ready.mode != WatchMode::fanotify) {
        GTEST_SKIP() << "fanotify cannot mark this file system: " << ready.reason;
    }
    // The watch hears the whole of the temporary directory's file system, which the machine's
    // other programs (other tests among them) keep writing: it may take a while to hear through
    // them. What is tested is that it follows, not how fast.
    constexpr auto patient = 120s;
    ASSERT_TRUE(watch.settle(patient));
    const auto write_file = [](const std::string& path, size_t size) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << path;
        const std::string bytes(size, 'o');
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(size));
        close(fd);
    };
    write_file(outside / "x/y/f1", 100);
    ASSERT_TRUE(watch.settle(patient));
    ASSERT_EQ(rename((outside / "x/y").c_str(), (outside / "z/y").c_str()), 0);
    write_file(outside / "z/y/f2", 200);
    ASSERT_TRUE(watch.settle(patient));
    ASSERT_EQ(rename((outside / "z").c_str(), (drive / "a/z").c_str()), 0);
    ASSERT_TRUE(watch.settle(patient));
    write_file(drive / "a/z/y/f3", 30'000);
    ASSERT_TRUE(watch.settle(patient));

    TempDir reference;
    Program scan({"scan", "C"}, {{"BRIMVIEW_DRIVES", "C=" + drive.root()},
                                 {"BRIMVIEW_DB", reference / "full.sqlite"},
                                 {"XDG_CACHE_HOME", reference / "cache"}});
    ASSERT_EQ(scan.wait_exit(), 0) << scan.err();
    const Recorded full = newest_scan(reference / "full.sqlite");
    const Recorded live = newest_scan(std::getenv("BRIMVIEW_DB"));
    ASSERT_EQ(live.rows.size(), full.rows.size());
    for (size_t k = 0; k < full.rows.size(); ++k) {
        EXPECT_EQ(live.rows[k], full.rows[k]) << "row " << k;
    }
}

// brimscan watch and its faults, as a program.
class WatchCommand : public ::testing::Test {
  protected:
    WatchCommand() : drive(geteuid() == 0) {
        make_start_tree(drive);
        variables = {{"BRIMVIEW_DRIVES", "C=" + drive.root()}, {"XDG_RUNTIME_DIR", runtime.path()}};
        Program scan({"scan", "C"}, variables);
        EXPECT_EQ(scan.wait_exit(), 0) << scan.err();
    }

    ScanDrive drive;
    TempDir runtime;
    std::map<std::string, std::string> variables;
};

TEST_F(WatchCommand, EndsWithTheTreeFileOfAFullScanAndRefusesASecondWatcher) {
    Program watch({"watch", "C"}, variables);
    ASSERT_TRUE(watch.wait_for_error("is live", 10s)) << watch.err();

    // brimscan scans marks the newest scan, the one kept up to date, while the lock is held.
    Program scans({"scans", "C"}, variables);
    ASSERT_EQ(scans.wait_exit(), 0) << scans.err();
    const std::string listed = scans.out();
    const std::string newest = listed.substr(0, listed.find('\n') + 1);
    EXPECT_TRUE(newest.ends_with("\t" + drive.root() + "\t" + local_host_name() + "\tlive\n"))
        << listed;
    EXPECT_EQ(listed.find("\tlive"), listed.rfind("\tlive")) << "the newest alone: " << listed;

    Program second({"watch", "C"}, variables);
    EXPECT_EQ(second.wait_exit(), 5);
    EXPECT_NE(second.err().find("is watched already by process " + std::to_string(watch.pid())),
              std::string::npos)
        << second.err();

    drive.file("e/f/g/h/grown", 123'456);
    ASSERT_TRUE(watch.wait_for_output("+123456 bytes", 10s)) << watch.out() << watch.err();
    EXPECT_NE(watch.out().find(drive / "e/f/g/h" + "\t+123456 bytes\t+"), std::string::npos)
        << watch.out();
    drive.dir("i/new/deep/er");
    drive.file("i/new/deep/er/f", 10);
    fs::remove_all(drive / "a/b");
    std::this_thread::sleep_for(100ms); // inside the quiet time: applied after the signal
    watch.signal(SIGINT);
    EXPECT_EQ(watch.wait_exit(), 0) << watch.err();
    const std::string watched = drive.tree_bytes(drive.per_user_tree_file());
    Program after({"scans", "C"}, variables);
    ASSERT_EQ(after.wait_exit(), 0) << after.err();
    EXPECT_EQ(after.out().find("\tlive"), std::string::npos) << after.out();

    Program scan({"scan", "C"}, variables);
    ASSERT_EQ(scan.wait_exit(), 0) << scan.err();
    const std::string full = drive.tree_bytes(drive.per_user_tree_file());
    ASSERT_EQ(watched.size(), full.size());
    for (size_t k = 0; k < full.size() / 157; ++k) {
        EXPECT_EQ(watched.substr(k * 157, 157), full.substr(k * 157, 157)) << "record " << k;
    }
}

TEST_F(WatchCommand, AWatcherKilledHasTheWholeDriveScannedOnRestart) {
    {
        Program watch({"watch", "--format", "json", "C"}, variables);
        ASSERT_TRUE(watch.wait_for_error("is live", 10s)) << watch.err();
        drive.file("a/before-the-kill", 100); // applied to a live scan that stays live
        ASSERT_TRUE(watch.wait_for_output(R"("apparent":100,)", 10s)) << watch.out();
        watch.signal(SIGKILL);
        EXPECT_EQ(watch.wait_exit(), -1);
    }
    drive.file("i/while-away", 4096); // made while nobody watched
    Program again({"watch", "--format", "json", "C"}, variables);
    ASSERT_TRUE(again.wait_for_output("\"whole_drive\":true", 20s)) << again.out() << again.err();
    EXPECT_TRUE(
        again.wait_for_error("was stopped before it ended; the whole drive is scanned again", 5s))
        << again.err();
    EXPECT_NE(again.out().find(R"("apparent":4096,)"), std::string::npos) << again.out();
    again.signal(SIGTERM);
    EXPECT_EQ(again.wait_exit(), 0) << again.err();
    // The killed watcher's last state and the second watcher's are snapshots; the scan made
    // first stays as it was.
    Program scans({"scans", "C"}, variables);
    ASSERT_EQ(scans.wait_exit(), 0) << scans.err();
    const std::string listed = scans.out();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 3) << listed;
    size_t snapshots = 0;
    for (size_t at = listed.find("\tsnapshot\n"); at != std::string::npos;
         at = listed.find("\tsnapshot\n", at + 1)) {
        ++snapshots;
    }
    EXPECT_EQ(snapshots, 2u) << listed;
    EXPECT_EQ(listed.find("\tlive"), std::string::npos) << listed;
    for (const ScanSummary& scan : kept_scans()) {
        EXPECT_NE(scan.live, ScanLife::live) << "scan " << scan.id << " left live";
    }
}

TEST_F(WatchCommand, HumanSizesInTheTextAndQuietLeavesOutTheStateLines) {
    Program watch({"watch", "--human", "-q", "C"}, variables);
    // Nothing says when it is live; a file made before then is caught up with as it starts.
    drive.file("e/grown", 1'572'864);
    ASSERT_TRUE(watch.wait_for_output(" on disk\n", 10s)) << watch.out() << watch.err();
    EXPECT_NE(watch.out().find(drive / "e" + "\t+1.5 MB\t"), std::string::npos) << watch.out();
    watch.signal(SIGTERM);
    EXPECT_EQ(watch.wait_exit(), 0) << watch.err();
    EXPECT_EQ(watch.err(), "");
}

TEST_F(WatchCommand, ARemovedRootStopsTheWatchingWithItsReason) {
    Program watch({"watch", "C"}, variables);
    ASSERT_TRUE(watch.wait_for_error("is live", 10s)) << watch.err();
    const std::string moved = drive.root() + ".moved";
    if (drive.in_memory()) {
        // A mount point cannot be renamed: the file system goes instead.
        ASSERT_EQ(umount2(drive.root().c_str(), MNT_DETACH), 0) << std::strerror(errno);
    } else {
        ASSERT_EQ(rename(drive.root().c_str(), moved.c_str()), 0) << std::strerror(errno);
    }
    EXPECT_EQ(watch.wait_exit(), 5) << watch.err();
    const size_t stopped = watch.err().find("C: is not watched: ");
    ASSERT_NE(stopped, std::string::npos) << watch.err();
    EXPECT_NE(watch.err().find("drive's root " + drive.root() + " was", stopped), std::string::npos)
        << watch.err();
    if (!drive.in_memory()) {
        rename(moved.c_str(), drive.root().c_str());
    }
}

} // namespace

namespace {

// The database made unwritable while the drive is watched: the next batch stops the watching
// with the database's reason, and the newest complete scan stays the one before it.
TEST_F(WatchCommand, ADatabaseThatCannotBeWrittenStopsTheWatching) {
    const std::string db = std::getenv("BRIMVIEW_DB");
    Program watch({"watch", "C"}, variables);
    ASSERT_TRUE(watch.wait_for_error("is live", 10s)) << watch.err();
    ASSERT_TRUE(watch.settle_output(1s));
    const Recorded before = newest_scan(db);
    // Root writes whatever the mode says: the file is made immutable instead.
    const std::string files = db + " " + db + "-wal";
    const bool immutable = geteuid() == 0;
    if (immutable && std::system(("chattr +i " + files + " 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "the database's file system cannot make files immutable (chattr +i)";
    }
    if (!immutable) {
        chmod(db.c_str(), 0444);
    }
    drive.file("a/b/c/new", 1000);
    const int code = watch.wait_exit();
    if (immutable) {
        EXPECT_EQ(std::system(("chattr -i " + files).c_str()), 0);
    } else {
        chmod(db.c_str(), 0600);
    }
    EXPECT_EQ(code, 5) << watch.err();
    EXPECT_NE(watch.err().find("C: is not watched: the scan database cannot be written: " + db),
              std::string::npos)
        << watch.err();
    EXPECT_EQ(newest_scan(db).rows, before.rows);
}

} // namespace

namespace {

// A drive without a scan to follow is not watched, and says why: none recorded, or the tree
// file written since by a scan without the database.
TEST_F(WatchCommand, ADriveWithoutAScanToFollowIsNotWatched) {
    const TempDir other_database;
    struct Case {
        const char* why;
        std::map<std::string, std::string> variables;
        std::vector<std::string> before;
    } const cases[] = {
        {"no complete scan of ", {{"BRIMVIEW_DB", other_database / "scans.sqlite"}}, {}},
        {"is newer than the newest scan of ", {}, {"scan", "--no-database", "C"}},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> given = variables;
        given.insert(c.variables.begin(), c.variables.end());
        if (!c.before.empty()) {
            Program before(c.before, given);
            ASSERT_EQ(before.wait_exit(), 0) << before.err();
        }
        Program watch({"watch", "C"}, given);
        EXPECT_EQ(watch.wait_exit(), 5) << c.why;
        EXPECT_NE(watch.err().find(std::string("C: is not watched: ")), std::string::npos)
            << watch.err();
        EXPECT_NE(watch.err().find(c.why), std::string::npos) << watch.err();
    }
}

} // namespace

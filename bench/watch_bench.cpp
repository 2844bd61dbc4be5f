// Watching a scanned drive: how long the watches take to be ready after the scan, the memory
// they take, how long one file grown somewhere takes to reach the newest scan (and the CPU the
// process spends on it), how long a file written in each of 1,000 directories of one subtree
// takes (and its transactions in the database), and how soon the scan is current after another
// process made 100,000 files in 10 s under that subtree (and the cores the watcher used
// meanwhile), with fanotify (as root) and with inotify.
//
//   watch_bench ROOT [RUNS]
//
// ROOT must have a complete scan in the scan database (BRIMVIEW_DB) as drive C (bench/
// watch_bench.sh makes the tree and scans it). Prints one line per measurement with the median
// of RUNS runs (default 5) and every run.
#include "platform/drives.h"
#include "platform/run_time.h"
#include "scan/live_watch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void report(const char* what, const char* unit, const std::vector<double>& values) {
    std::printf("%-44s median %10.2f %s  (", what, median(values), unit);
    for (size_t i = 0; i < values.size(); ++i) {
        std::printf("%s%.2f", i == 0 ? "" : " ", values[i]);
    }
    std::printf(")\n");
    std::fflush(stdout);
}

double resident_mib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    return 0;
}

double cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// A directory three levels down, through the first subdirectory of each level (BRIM left
// out), for the file that grows.
std::string deep_directory(const std::string& root) {
    std::string dir = root;
    for (int level = 0; level < 3; ++level) {
        std::string next;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.is_directory() && !entry.is_symlink() && entry.path().filename() != "BRIM") {
                next = entry.path().string();
                break;
            }
        }
        if (next.empty()) {
            break;
        }
        dir = next;
    }
    return dir;
}

// The root's first subdirectory but BRIM.
std::string first_directory(const std::string& root) {
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        if (entry.is_directory() && !entry.is_symlink() && entry.path().filename() != "BRIM") {
            return entry.path().string();
        }
    }
    return root;
}

// Up to `most` directories of the subtree of dir, dir first, in the order they are met.
std::vector<std::string> subtree_directories(const std::string& dir, size_t most) {
    std::vector<std::string> dirs{dir};
    for (auto it = std::filesystem::recursive_directory_iterator(dir);
         it != std::filesystem::recursive_directory_iterator() && dirs.size() < most; ++it) {
        if (it->is_directory() && !it->is_symlink()) {
            dirs.push_back(it->path().string());
        }
    }
    return dirs;
}

void measure(const std::string& root, bool fanotify, int runs) {
    const char* mode = fanotify ? "fanotify" : "inotify";
    std::vector<double> ready_ms;
    std::vector<double> memory;
    for (int run = 0; run < runs; ++run) {
        const double before = resident_mib();
        LiveWatchOptions options;
        options.force_inotify = !fanotify;
        // As right after a scan: the directories changed since it began are looked for too.
        options.catch_up = CatchUp::directory_times;
        const Clock::time_point start = Clock::now();
        LiveWatch watch('C', options);
        const LiveStatus status = watch.wait_ready(600s);
        ready_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        memory.push_back(resident_mib() - before);
        watch.settle(600s);
        if (status.state == LiveState::not_watched ||
            (status.mode == WatchMode::fanotify) != fanotify) {
            std::printf("%s: not watched: %s\n", mode, status.reason.c_str());
            return;
        }
        if (status.state == LiveState::partly_live) {
            std::printf("%s: partly live, %lld directories without a watch\n", mode,
                        static_cast<long long>(status.unwatched));
        }
    }
    report((std::string(mode) + ": ready after the scan").c_str(), "ms", ready_ms);
    report((std::string(mode) + ": memory of the watches").c_str(), "MiB", memory);

    std::mutex mutex;
    std::condition_variable applied;
    int64_t batches = 0;
    LiveWatchOptions options;
    options.force_inotify = !fanotify;
    options.catch_up = CatchUp::nothing;
    options.on_batch = [&](const AppliedBatch&) {
        const std::lock_guard lock(mutex);
        ++batches;
        applied.notify_all();
    };
    std::vector<AppliedBatch> seen_batches;
    options.on_batch = [&](const AppliedBatch& batch) {
        const std::lock_guard lock(mutex);
        ++batches;
        seen_batches.push_back(batch);
        applied.notify_all();
    };
    LiveWatch watch('C', options);
    watch.wait_ready(600s);
    const std::string file = deep_directory(root) + "/watch_bench.grown";
    std::printf("%s: the file that grows: %s\n", mode, file.c_str());
    std::vector<double> latency_ms;
    std::vector<double> cpu;
    const std::string bytes(4096, 'g');
    {
        // The first change makes the live scan, a copy of the scan watched: once per watching.
        watch.settle(60s);
        const Clock::time_point start = Clock::now();
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = write(fd, bytes.data(), bytes.size());
            close(fd);
        }
        watch.settle(600s);
        report((std::string(mode) + ": first change (the live scan made)").c_str(), "ms",
               {std::chrono::duration<double, std::milli>(Clock::now() - start).count()});
    }
    for (int run = 0; run < runs; ++run) {
        watch.settle(60s);
        int64_t seen = 0;
        {
            const std::lock_guard lock(mutex);
            seen = batches;
        }
        const double cpu_before = cpu_ms();
        const Clock::time_point start = Clock::now();
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != 4096) {
            std::perror(file.c_str());
            return;
        }
        close(fd);
        std::unique_lock lock(mutex);
        applied.wait_for(lock, 120s, [&] { return batches > seen; });
        latency_ms.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        cpu.push_back(cpu_ms() - cpu_before);
    }
    report((std::string(mode) + ": one file grown, in the newest scan").c_str(), "ms", latency_ms);
    report((std::string(mode) + ": CPU of the process for it").c_str(), "ms", cpu);
    unlink(file.c_str());
    watch.settle(60s);

    // 1,000 directories of one subtree, a file written in each at once.
    const std::vector<std::string> dirs = subtree_directories(first_directory(root), 1000);
    std::printf("%s: the subtree: %zu directories below %s\n", mode, dirs.size(),
                first_directory(root).c_str());
    std::vector<double> database_ms;
    std::vector<double> subtree_ms;
    for (int run = 0; run < runs; ++run) {
        watch.settle(60s);
        size_t from = 0;
        {
            const std::lock_guard lock(mutex);
            from = seen_batches.size();
        }
        const Clock::time_point start = Clock::now();
        for (const std::string& dir : dirs) {
            const int fd =
                open((dir + "/watch_bench.sub").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0) {
                [[maybe_unused]] const ssize_t n = write(fd, bytes.data(), bytes.size());
                close(fd);
            }
        }
        watch.settle(600s);
        subtree_ms.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        const std::lock_guard lock(mutex);
        double ms = 0;
        bool in_place = true;
        for (size_t k = from; k < seen_batches.size(); ++k) {
            ms += static_cast<double>(seen_batches[k].database_ns) / 1e6;
            in_place = in_place && seen_batches[k].in_place;
        }
        database_ms.push_back(ms);
        if (!in_place) {
            std::printf("%s: the subtree update was not applied in place\n", mode);
        }
    }
    report((std::string(mode) + ": 1,000 directories changed, in the scan").c_str(), "ms",
           subtree_ms);
    report((std::string(mode) + ": their transactions in the database").c_str(), "ms", database_ms);

    // 100,000 files made in 10 s under the subtree, by another process.
    std::vector<double> current_ms;
    std::vector<double> cores;
    for (int run = 0; run < std::min(runs, 2); ++run) {
        watch.settle(600s);
        const double cpu_before = cpu_ms();
        const Clock::time_point start = Clock::now();
        const pid_t child = fork();
        if (child == 0) {
            for (int step = 0; step < 100; ++step) {
                const Clock::time_point due = start + step * 100ms;
                std::this_thread::sleep_until(due);
                for (int k = 0; k < 1000; ++k) {
                    const size_t n = static_cast<size_t>(step) * 1000 + static_cast<size_t>(k);
                    const std::string name = dirs[n % dirs.size()] + "/burst" +
                                             std::to_string(run) + "." + std::to_string(n);
                    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                    if (fd >= 0) {
                        [[maybe_unused]] const ssize_t w = write(fd, "b", 1);
                        close(fd);
                    }
                }
            }
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        const Clock::time_point ended = Clock::now();
        watch.settle(600s);
        current_ms.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - ended).count());
        cores.push_back((cpu_ms() - cpu_before) /
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    report((std::string(mode) + ": 100,000 files made: current after").c_str(), "ms", current_ms);
    report((std::string(mode) + ": the watcher's cores meanwhile").c_str(), "cores", cores);
    for (const std::string& dir : dirs) {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("burst") || name == "watch_bench.sub") {
                unlink(entry.path().c_str());
            }
        }
    }
    watch.settle(600s);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: watch_bench ROOT [RUNS]\n");
        return 2;
    }
    const std::string root = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    set_drive_map(DriveMap{{'C', root}});
    set_expected_failure_exit_code(1);
    if (geteuid() == 0) {
        measure(root, true, runs);
    } else {
        std::printf("fanotify: left out (it needs CAP_SYS_ADMIN: run as root)\n");
    }
    measure(root, false, runs);
    return 0;
}

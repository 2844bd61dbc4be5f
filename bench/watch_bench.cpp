// Watching a scanned drive: how long the watches take to be ready after the scan, the memory
// they take, and how long one file grown somewhere takes to reach the newest scan (and the CPU
// the process spends on it), with fanotify (as root) and with inotify.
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
    LiveWatch watch('C', options);
    watch.wait_ready(600s);
    const std::string file = deep_directory(root) + "/watch_bench.grown";
    std::printf("%s: the file that grows: %s\n", mode, file.c_str());
    std::vector<double> latency_ms;
    std::vector<double> cpu;
    const std::string bytes(4096, 'g');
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

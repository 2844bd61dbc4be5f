// Cost of comparing two scans of 1,000,000 directories: two scans of a 10-ary tree six levels
// deep are written (by a child process, so that the writing's memory is not counted), the
// second with 1 % of the directories' sizes changed, one subtree of 11,111 directories renamed
// and one of 1,111 removed; then the comparison runs five times and the median time and the
// peak memory of the comparing process are reported, with the number of changes found.
// Usage: growth_bench [DIRECTORY], the database made there (default: the temporary directory).
#include "db/scan_growth.h"
#include "db/scan_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long peak_kib() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
}

constexpr int64_t count = 1'000'000;

// Writes one scan of the tree; second: the changed one.
void write_scan(const std::string& path, bool second, int64_t started_ns) {
    std::string error;
    auto database = ScanDatabase::open_for_writing(path, error);
    if (!database) {
        fail(error);
    }
    ScanWriter writer(*database);
    writer.begin_scan({'C', "/bench", started_ns, R"({"threads":8})"});
    int64_t written = 0;
    uint32_t seed = 1;
    const std::function<void(int, const std::string&, const std::string&)> grow =
        [&](int depth, const std::string& name, const std::string& place) {
            if (written >= count) {
                return;
            }
            seed = seed * 1103515245 + 12345;
            int64_t apparent = seed % 50'000'000;
            if (second && seed % 100 == 7) {
                apparent += 12'345;
            }
            ++written;
            if (!writer.add_directory(
                    {depth, name, 0x10, apparent, apparent + 4096, seed % 40, 1'600'000'000, 0})) {
                fail(writer.error());
            }
            if (depth == 6) {
                return;
            }
            for (int i = 0; i < 10; ++i) {
                const std::string child_place = place + "/" + std::to_string(i);
                std::string child = "directory_" + std::to_string(i);
                if (second && child_place == "/3/5") {
                    child = "renamed_" + std::to_string(i);
                }
                if (second && child_place == "/7/2/4") {
                    continue;
                }
                grow(depth + 1, child, child_place);
            }
        };
    grow(0, "", "");
    if (!writer.finish_scan(started_ns + 1)) {
        fail(writer.error());
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path directory =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    const std::string path = (directory / "growth_bench.sqlite").string();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(path + suffix);
    }
    const pid_t child = fork();
    if (child == 0) {
        write_scan(path, false, 1'000'000'000'000'000'000);
        write_scan(path, true, 1'000'086'400'000'000'000);
        std::_Exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || status != 0) {
        fail("the scans could not be written");
    }

    std::string error;
    auto database = ScanDatabase::open_for_reading(path, error);
    if (!database) {
        fail(error);
    }
    const std::vector<ScanSummary> scans = complete_scans(*database, 'C', error);
    if (scans.size() != 2) {
        fail("expected two scans: " + error);
    }
    std::vector<double> times;
    size_t changes = 0;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        std::optional<ScanComparison> comparison =
            compare_scans(*database, scans[1].id, scans[0].id, Measure::apparent, error);
        if (!comparison) {
            fail(error);
        }
        changes = comparison->changes().size();
        times.push_back(ms_since(start));
    }
    std::sort(times.begin(), times.end());
    std::printf("compare two scans of %lld and %lld directories: median %.0f ms (fastest %.0f, "
                "slowest %.0f), %zu changes, peak memory %.1f MiB\n",
                static_cast<long long>(scans[1].directories),
                static_cast<long long>(scans[0].directories), times[2], times[0], times[4], changes,
                static_cast<double>(peak_kib()) / 1024.0);
    database.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(path + suffix);
    }
    return 0;
}

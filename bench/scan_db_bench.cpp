// Cost of the scan database: 1,000,000 directories written through the scan writer (the time,
// the file's bytes per directory beside the names, the peak memory), then windows of 60 rows
// read at the top, the middle and the end of the scan, as a paint reads them (the median and
// the slowest of 101 reads each); then one directory holding 500,000 subdirectories.
// Usage: scan_db_bench [DIRECTORY], the database made there (default: the temporary directory).
#include "db/scan_reader.h"
#include "db/scan_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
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

// Writes a scan whose directory k has depth depth_of(k); returns the names' bytes.
int64_t write(const std::string& path, int64_t count, const std::function<int(int64_t)>& depth_of) {
    std::string error;
    auto database = ScanDatabase::open_for_writing(path, error);
    if (!database) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    ScanWriter writer(*database);
    writer.begin_scan({'C', "/bench", 1, R"({"threads":8})"});
    int64_t name_bytes = 0;
    uint32_t seed = 1;
    for (int64_t k = 0; k < count; ++k) {
        seed = seed * 1103515245 + 12345;
        const std::string name = k == 0 ? "" : "dir" + std::to_string(seed % 100000);
        name_bytes += static_cast<int64_t>(name.size());
        const int64_t apparent = seed % 50'000'000;
        if (!writer.add_directory({depth_of(k), name, 0x10, apparent, apparent + 4096, seed % 40,
                                   1'600'000'000 + seed % 100'000'000, 0})) {
            std::fprintf(stderr, "%s\n", writer.error().c_str());
            std::exit(1);
        }
    }
    if (!writer.finish_scan(2)) {
        std::fprintf(stderr, "%s\n", writer.error().c_str());
        std::exit(1);
    }
    return name_bytes;
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path directory =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    const std::string path = (directory / "scan_db_bench.sqlite").string();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(path + suffix);
    }

    // A 10-ary tree six levels deep, in pre-order.
    constexpr int64_t count = 1'000'000;
    std::vector<int> depths = {0};
    const std::function<void(int)> grow = [&](int depth) {
        for (int i = 0; i < 10 && static_cast<int64_t>(depths.size()) < count; ++i) {
            depths.push_back(depth);
            if (depth < 6) {
                grow(depth + 1);
            }
        }
    };
    grow(1);
    const long kib_before = peak_kib();
    auto start = Clock::now();
    const int64_t name_bytes = write(path, count, [&](int64_t k) { return depths[k]; });
    const double write_ms = ms_since(start);
    const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
    std::printf("write 1,000,000 directories: %.0f ms, %lld bytes, %.1f bytes per directory "
                "beside its name, peak memory +%ld KiB\n",
                write_ms, static_cast<long long>(size),
                static_cast<double>(size - name_bytes) / count, peak_kib() - kib_before);

    std::string error;
    auto database = ScanDatabase::open_for_reading(path, error);
    const std::optional<ScanSummary> scan = newest_complete_scan(*database, 'C', error);
    ScanRows source(*database, scan->id);
    for (const int64_t first : {int64_t{0}, count / 2, count - 60}) {
        std::vector<double> times;
        for (int run = 0; run < 101; ++run) {
            start = Clock::now();
            int64_t bytes = 0;
            source.read(first, first + 60, [&](int64_t, const ScannedDirectory& d) {
                bytes += d.cum_apparent;
                return true;
            });
            times.push_back(ms_since(start));
        }
        std::sort(times.begin(), times.end());
        std::printf("read 60 rows from %lld: median %.3f ms, slowest %.3f ms\n",
                    static_cast<long long>(first), times[50], times.back());
    }
    database.reset();

    std::filesystem::remove(path);
    const long kib_wide = peak_kib();
    start = Clock::now();
    write(path, 500'001, [](int64_t k) { return k == 0 ? 0 : 1; });
    std::printf("write one directory of 500,000 subdirectories: %.0f ms, peak memory +%ld KiB\n",
                ms_since(start), peak_kib() - kib_wide);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(path + suffix);
    }
    return 0;
}

// Opening the pies and the bar graph on a database scan of 1,000,000 directories (in a file, or
// on the PostgreSQL server named by the argument): each view is
// constructed (its selection or bar table made from the scan), created and painted once, on
// the offscreen platform. Each must open within 1 s; prints the median and the slowest of
// several openings of each, the time the database took to write, and the cost of a repaint of
// the bar graph, which names its visible bars from the scan at each paint.
#include "bench/repaint_timing.h"
#include "db/scan_database.h"
#include "db/scan_writer.h"
#include "platform/drives.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/scroller.h"
#include "scan/scan_options.h"
#include "treefile/tree_file.h"
#include "views/bar/bar_window.h"
#include "views/pie/pie_window.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int top_level = 1000;
constexpr int below_each = 999; // 1 + 1000 × (1 + 999) = 1,000,001 directories
constexpr int runs = 7;
constexpr double limit_ms = 1000.0;

double ms_since(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from)
        .count();
}

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One complete scan of the drive rooted at root: top-level directories with long UTF-8 names,
// each holding 999 directories, own sizes from a few repeated values (many ties), some past
// 32 bits.
bool write_database(const std::string& path, const std::string& root) {
    std::string error;
    std::unique_ptr<ScanDatabase> database = ScanDatabase::open_for_writing(path, error);
    if (!database) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    ScanWriter writer(*database);
    const int64_t started = now_ns();
    bool ok = writer.begin_scan({'C', root, started, "{}"});
    ok = ok && writer.add_directory({0, "", 0x10, 100, 4096, 1, 1'700'000'000, 0});
    unsigned seed = 12345;
    char name[96];
    for (int t = 0; ok && t < top_level; ++t) {
        std::snprintf(name, sizeof name,
                      "projet num\xC3\xA9ro %04d des sources partag\xC3\xA9\x65s", t);
        ok = writer.add_directory({1, name, 0x10, 5000, 8192, 2, 1'700'000'000, 0});
        for (int k = 0; ok && k < below_each; ++k) {
            seed = seed * 1103515245u + 12345u;
            const int64_t own = static_cast<int64_t>((seed >> 8) % 5000) * 1'000'003;
            std::snprintf(name, sizeof name, "module %07d", k);
            ok = writer.add_directory({2, name, 0x10, own, own + 4096, 3, 1'700'000'000, 0});
        }
    }
    ok = ok && writer.finish_scan(now_ns());
    if (!ok) {
        std::fprintf(stderr, "%s\n", writer.error().c_str());
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);

    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("brim-view-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "drive" / "BRIM");
    const std::string drive = (root / "drive").string();
    // A PostgreSQL address as the argument puts the scan there instead (bench/pg_bench.sh).
    const std::string database = argc > 1 ? std::string(argv[1]) : (root / "scans.sqlite").string();
    setenv("BRIMVIEW_DB", database.c_str(), 1);
    set_drive_map(DriveMap{{'C', drive}});
    {
        // The tree file the views open first: the root alone, older than the scan.
        TreeFile file;
        TreeRecord record{};
        record.tree_line.set("\\ (ROOT)");
        record.path.set("C:\\");
        if (file.create('C') != 0 || file.records().write_many(&record, 1) != 0) {
            std::fprintf(stderr, "cannot write the tree file\n");
            return 2;
        }
        file.close();
    }
    const auto written_from = std::chrono::steady_clock::now();
    if (!write_database(database, drive)) {
        return 2;
    }
    std::printf("database of %d directories written in %.0f ms", 1 + top_level * (1 + below_each),
                ms_since(written_from));
    if (argc > 1) {
        std::printf(" (on %s)\n", sql::shown_database_name(database).c_str());
    } else {
        std::printf(" (%.1f MB)\n",
                    static_cast<double>(std::filesystem::file_size(database)) / 1e6);
    }

    auto* frame = new MdiFrame("Brimview", MenuDescription{});
    frame->resize(900, 700);
    frame->show_frame();

    struct View {
        const char* name;
        std::function<MdiChild*()> make;
    };
    const View views[] = {
        {"pie chart",
         [&] {
             return new PieWindow(frame, "Drive C Largest 16 Directories", nullptr, 'C',
                                  ScanOptions{}, Weighing::own_size, Measure::apparent);
         }},
        {"cumulative pie chart",
         [&] {
             return new PieWindow(frame, "Drive C Largest Cumulative Directories", nullptr, 'C',
                                  ScanOptions{}, Weighing::cumulative, Measure::apparent);
         }},
        {"bar graph",
         [&] {
             return new BarWindow(frame, "Drive C All Directories", nullptr, 'C', ScanOptions{},
                                  Measure::apparent);
         }},
        {"bar graph on disk",
         [&] {
             return new BarWindow(frame, "Drive C All Directories", nullptr, 'C', ScanOptions{},
                                  Measure::disk);
         }},
    };
    bool within = true;
    for (const View& view : views) {
        std::vector<double> times;
        bool from_database = false;
        for (int run = 0; run < runs; ++run) {
            const auto from = std::chrono::steady_clock::now();
            MdiChild* window = view.make();
            frame->add_child(window);
            window->viewport()->repaint();
            times.push_back(ms_since(from));
            if (auto* pie = dynamic_cast<PieWindow*>(window)) {
                from_database = (pie->source().recorded_scan() != nullptr);
            } else if (auto* bar = dynamic_cast<BarWindow*>(window)) {
                from_database = (bar->source().recorded_scan() != nullptr);
            }
            window->close_window();
            QApplication::processEvents();
        }
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        std::printf("%s: opened and painted in median %.0f ms, slowest %.0f ms over %d (%s)\n",
                    view.name, median, times.back(), runs,
                    from_database ? "from the database" : "FROM THE TREE FILE");
        within = within && from_database && median <= limit_ms;
    }
    {
        // Each paint of the bar graph names the bars it shows from the open scan.
        auto* bar = new BarWindow(frame, "Drive C All Directories", nullptr, 'C', ScanOptions{},
                                  Measure::apparent);
        frame->add_child(bar);
        bar->resize_client(900, 520);
        bar->scroller()->scroll_to(bar->scroller()->x_range() / 2, 0);
        QApplication::processEvents();
        const RepaintTimes timed = time_repaints(bar->viewport(), 101);
        std::printf("bar graph repainted in the middle: median %.3f ms, slowest %.3f ms\n",
                    timed.median_ms, timed.slowest_ms);
    }
    delete frame;
    std::filesystem::remove_all(root);
    std::printf("%s\n", within ? "every median within 1 s" : "a median above 1 s");
    return within ? 0 : 1;
}

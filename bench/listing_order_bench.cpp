// Ordering the tree map largest first at 1,000,101 directories: the order made from a database
// scan (exact subtree bytes) and from a tree file (own sizes summed over the subtree runs), each
// several times; then a sorted tree map window repainted in the middle of its listing, whose
// rows are read one run of consecutive directories at a time. Each ordering must take at most
// 1 s (median); prints the medians and the slowest, and what a find of a name that no directory
// has costs in each order.
#include "bench/repaint_timing.h"
#include "db/scan_database.h"
#include "db/scan_writer.h"
#include "platform/drives.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/scroller.h"
#include "scan/recorded_scan_source.h"
#include "scan/scan_options.h"
#include "scan/tree_file_drive_source.h"
#include "treefile/tree_record.h"
#include "views/common/find_bar.h"
#include "views/treemap/data_area.h"
#include "views/treemap/listing_source.h"
#include "views/treemap/tree_map_window.h"

#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// 1 + 100 × (1 + 100 × 100) = 1,000,101 directories on three levels: wide sibling groups
// at every level to sort.
constexpr int top_level = 100;
constexpr int middle = 100;
constexpr int bottom = 99;
constexpr int runs = 5;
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

/// The own size of the n-th directory below the root: pseudo-random, with many ties.
int64_t own_of(unsigned& seed) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int64_t>((seed >> 8) % 5000) * 1009;
}

/// Calls visit(depth, name, own) for every directory below the root, in pre-order.
template <typename Visit> void each_directory(Visit visit) {
    unsigned seed = 4321;
    char name[32];
    for (int t = 0; t < top_level; ++t) {
        std::snprintf(name, sizeof name, "T%03d", t);
        visit(1, name, own_of(seed), t + 1 == top_level);
        for (int m = 0; m < middle; ++m) {
            std::snprintf(name, sizeof name, "M%03d", m);
            visit(2, name, own_of(seed), m + 1 == middle);
            for (int b = 0; b < bottom; ++b) {
                std::snprintf(name, sizeof name, "B%03d", b);
                visit(3, name, own_of(seed), b + 1 == bottom);
            }
        }
    }
}

bool write_database(const std::string& path, const std::string& root) {
    std::string error;
    std::unique_ptr<ScanDatabase> database = ScanDatabase::open_for_writing(path, error);
    if (!database) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    ScanWriter writer(*database);
    bool ok = writer.begin_scan({'C', root, now_ns(), "{}"});
    ok = ok && writer.add_directory({0, "", 0x10, 100, 4096, 1, 1'700'000'000, 0});
    each_directory([&](int depth, const char* name, int64_t own, bool) {
        ok = ok && writer.add_directory({depth, name, 0x10, own, own + 4096, 2, 1'700'000'000, 0});
    });
    ok = ok && writer.finish_scan(now_ns());
    if (!ok) {
        std::fprintf(stderr, "%s\n", writer.error().c_str());
    }
    return ok;
}

/// The same tree as a tree file; the lines need not be final for the ordering.
int64_t write_tree_file(const std::string& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::vector<TreeRecord> records;
    TreeRecord root{};
    root.tree_line.set("\\ (ROOT)");
    root.path.set("C:\\");
    root.attr.set(" ");
    records.push_back(root);
    std::string path[4] = {"C:"};
    each_directory([&](int depth, const char* name, int64_t own, bool last) {
        path[depth] = path[depth - 1] + "\\" + name;
        TreeRecord r{};
        std::string line;
        for (int m = 1; m < depth; ++m) {
            line += "\xB3 ";
        }
        line += last ? "\xC0\xC4" : "\xC3\xC4";
        line += name;
        r.tree_line.set(line);
        r.path.set(path[depth]);
        r.attr.set("\x10");
        r.own_size.set(static_cast<int32_t>(own));
        r.cum_size_text.set(std::string(12, ' '));
        records.push_back(r);
    });
    out.write(reinterpret_cast<const char*>(records.data()),
              static_cast<std::streamsize>(records.size() * sizeof(TreeRecord)));
    return static_cast<int64_t>(records.size());
}

struct Timing {
    double median = 0;
    double slowest = 0;
};

template <typename Make> Timing timed(Make make) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto from = std::chrono::steady_clock::now();
        make();
        times.push_back(ms_since(from));
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);

    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("brim-order-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "drive" / "BRIM");
    const std::string drive = (root / "drive").string();
    const std::string database = (root / "scans.sqlite").string();
    setenv("BRIMVIEW_DB", database.c_str(), 1);
    set_drive_map(DriveMap{{'C', drive}});
    const int64_t records = write_tree_file(drive + "/BRIM/BRV32.TRE");
    if (!write_database(database, drive)) {
        return 2;
    }
    std::printf("%lld directories\n", static_cast<long long>(records));

    bool within = true;
    {
        std::string problem;
        std::unique_ptr<RecordedScanSource> scan =
            open_recorded_scan('C', -1, Measure::apparent, problem);
        if (!scan) {
            std::fprintf(stderr, "no database scan: %s\n", problem.c_str());
            return 2;
        }
        ListingSource listing(std::move(scan));
        const Timing t = timed([&] { listing.set_ordering(ListingOrdering::largest_first); });
        std::printf("largest first from the database: median %.0f ms, slowest %.0f ms over %d\n",
                    t.median, t.slowest, runs);
        within = within && t.median <= limit_ms;
    }
    {
        ListingSource listing(
            std::make_unique<TreeFileDriveSource>('C', Measure::apparent, records, -1));
        const Timing t = timed([&] { listing.set_ordering(ListingOrdering::largest_first); });
        std::printf("largest first from the tree file: median %.0f ms, slowest %.0f ms over %d\n",
                    t.median, t.slowest, runs);
        within = within && t.median <= limit_ms;
    }
    {
        auto* frame = new MdiFrame("Brimview", MenuDescription{});
        frame->resize(900, 700);
        frame->show_frame();
        const auto from = std::chrono::steady_clock::now();
        auto* window = new TreeMapWindow(frame, "Tree Map (C)", nullptr, 'C', ScanOptions{},
                                         Measure::apparent, ListingOrdering::largest_first);
        frame->add_child(window);
        window->data_area()->viewport()->repaint();
        std::printf("sorted tree map of the database scan opened and painted in %.0f ms\n",
                    ms_since(from));
        window->data_area()->scroller()->scroll_to(0,
                                                   window->data_area()->scroller()->y_range() / 2);
        QApplication::processEvents();
        const RepaintTimes repaint = time_repaints(window->data_area()->viewport(), 51);
        std::printf("sorted tree map repainted in the middle: median %.3f ms, slowest %.3f ms\n",
                    repaint.median_ms, repaint.slowest_ms);
        // A name that no directory has: the find reads every row once (on its own thread,
        // waited for here).
        FindBar* bar = window->find_bar();
        bar->line_edit()->setText(QStringLiteral("no such name"));
        const auto miss_from = std::chrono::steady_clock::now();
        bar->find_next();
        bar->wait();
        std::printf("find of a missing name over the sorted listing: %.0f ms (%s); F3 again: "
                    "median %.3f ms\n",
                    ms_since(miss_from), bar->status().c_str(),
                    timed([&] { bar->find_next(); }).median);
        window->close_window();
        // The same over the file system's order, for comparison.
        auto* plain = new TreeMapWindow(frame, "Tree Map (C)", nullptr, 'C', ScanOptions{},
                                        Measure::apparent, ListingOrdering::file_system);
        frame->add_child(plain);
        plain->find_bar()->line_edit()->setText(QStringLiteral("no such name"));
        const auto plain_from = std::chrono::steady_clock::now();
        plain->find_bar()->find_next();
        plain->find_bar()->wait();
        std::printf("find of a missing name over the file system's order: %.0f ms\n",
                    ms_since(plain_from));
        delete frame;
    }
    std::filesystem::remove_all(root);
    std::printf("%s\n", within ? "every ordering within 1 s" : "an ordering above 1 s");
    return within ? 0 : 1;
}

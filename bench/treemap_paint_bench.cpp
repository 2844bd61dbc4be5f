// Paint cost of the tree map's data area: a full window repainted at the top, in the middle and
// at the end of a tree file of 1,000 records and of one of 1,000,000, then of a scan database
// holding a scan of 1,000 and one of 1,000,000 directories. Each paint must stay within 5 ms
// whatever the size of the tree; prints the median and the slowest of each place and the ratio
// of the largest medians. For the database it also times the window's opening: from the start
// of its construction until its first paint is done (at most 200 ms at 1,000,000 directories),
// and until the columns are laid out for the widest figures, which a large scan finds in the
// background. Exit code 1 when a median is above its limit.
//
//   build/bench/treemap_paint_bench [tree|database]      (both by default)
#include "bench/repaint_timing.h"
#include "db/scan_database.h"
#include "db/scan_writer.h"
#include "platform/drives.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/scroller.h"
#include "scan/scan_options.h"
#include "treefile/tree_record.h"
#include "views/treemap/data_area.h"
#include "views/treemap/listing_source.h"
#include "views/treemap/tree_map_window.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int runs = 101;
constexpr double limit_ms = 5.0;
constexpr double first_paint_limit_ms = 200.0;
constexpr int openings = 7;

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// A deep and wide tree: every record has a prefix of up to 12 columns, names and all columns.
void write_tree_file(const std::string& file, int record_count) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::vector<TreeRecord> block(4096);
    for (int k = 0; k < record_count;) {
        size_t n = 0;
        for (; n < block.size() && k < record_count; ++n, ++k) {
            TreeRecord& r = block[n];
            r = TreeRecord{};
            if (k == 0) {
                r.tree_line.set("\\ (ROOT)");
                r.path.set("C:\\");
                r.attr.set(" ");
                r.subtree_count.set(32767);
            } else {
                const int depth = 1 + k % 6;
                std::string line;
                for (int m = 1; m < depth; ++m) {
                    line += (m % 2) ? "\xB3 " : "  ";
                }
                line += (k % 7) ? "\xC3\xC4" : "\xC0\xC4";
                char name[16];
                std::snprintf(name, sizeof name, "DIR%07d", k);
                line += name;
                r.tree_line.set(line);
                r.path.set(std::string("C:\\") + name);
                r.attr.set("\x10");
                r.subtree_count.set(static_cast<int16_t>(1 + k % 3));
            }
            r.own_size.set(k * 37);
            r.cum_size_text.set("   1,234,567");
            r.file_count.set(static_cast<int16_t>(k % 500));
        }
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(n * sizeof(TreeRecord)));
    }
}

/// Notes when the first paint of a widget is done.
class FirstPaint : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint && !painting_ && !done) {
            // Let the paint run, then note the time.
            painting_ = true;
            QCoreApplication::sendEvent(watched, e);
            painting_ = false;
            done = true;
            at = std::chrono::steady_clock::now();
            return true;
        }
        return false;
    }
    bool done = false;
    std::chrono::steady_clock::time_point at;

  private:
    bool painting_ = false;
};

/// Paints the window's data area full at the top, in the middle and at the end; prints the
/// figures and gives back the largest median.
double bench_places(TreeMapWindow* window, int64_t count) {
    DataArea* data = window->data_area();
    QWidget* surface = data->viewport();

    struct Place {
        const char* name;
        long row;
    };
    const Place places[] = {
        {"top", 0},
        {"middle", static_cast<long>(count / 2)},
        // The last screenful: the last record on the bottom row.
        {"end", data->scroller()->y_range() - data->scroller()->y_page() + 1},
    };
    double largest = 0;
    for (const Place& place : places) {
        data->scroller()->scroll_to(0, place.row);
        QApplication::processEvents();
        const RepaintTimes timed = time_repaints(surface, runs);
        const double m = timed.median_ms;
        const double worst = timed.slowest_ms;
        std::printf("  %-6s (row %7ld): median %.3f ms, slowest %.3f ms over %d paints\n",
                    place.name, data->scroller()->y_pos(), m, worst, runs);
        largest = std::max(largest, m);
    }
    return largest;
}

std::filesystem::path bench_root() {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("brim-treemap-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "BRIM");
    set_drive_map(DriveMap{{'C', root.string()}});
    return root;
}

MdiFrame* bench_frame() {
    auto* frame = new MdiFrame("Brimview", MenuDescription{});
    frame->resize(900, 700);
    frame->show_frame();
    return frame;
}

/// Paints a full tree map window over a tree file of `count` records at the top, in the middle
/// and at the end; prints the figures and gives back the largest median.
double bench_tree(int count) {
    const std::filesystem::path root = bench_root();
    write_tree_file((root / "BRIM" / "BRV32.TRE").string(), count);
    MdiFrame* frame = bench_frame();
    auto* window = new TreeMapWindow(frame, "Tree Map (C)", nullptr, 'C', ScanOptions{});
    frame->add_child(window);
    QApplication::processEvents();
    window->data_area()->wait_for_layout();
    std::printf("tree file of %d records; data area %d x %d pixels\n", count,
                window->data_area()->viewport()->width(),
                window->data_area()->viewport()->height());
    const double largest = bench_places(window, count);
    delete frame;
    std::filesystem::remove_all(root);
    return largest;
}

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

/// A scan of `count` directories of drive C written straight into a database: the same shape as
/// the tree file's, 64-bit sizes past 4 GiB, UTF-8 names in every tenth directory.
void write_database(const std::string& path, const std::string& root, int count) {
    std::string error;
    std::unique_ptr<ScanDatabase> database = ScanDatabase::open_for_writing(path, error);
    if (!database) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(2);
    }
    ScanWriter writer(*database);
    bool ok = writer.begin_scan({'C', root, now_ns(), "{}"});
    for (int k = 0; k < count && ok; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, k % 10 ? "DIR%07d" : "r\xC3\xA9pertoire %07d", k);
        ok = writer.add_directory({k == 0 ? 0 : 1 + (k - 1) % 6, k == 0 ? "" : name, 0x10,
                                   static_cast<int64_t>(k) * 37'000, static_cast<int64_t>(k) * 4096,
                                   k % 500, 1'700'000'000, 0});
    }
    ok = ok && writer.finish_scan(now_ns());
    if (!ok) {
        std::fprintf(stderr, "%s\n", writer.error().c_str());
        std::exit(2);
    }
}

struct DatabaseFigures {
    double first_paint_ms;
    double largest_paint_ms;
};

/// Opens tree map windows over a database scan of `count` directories: the time to the end of
/// the first paint of each, then the paints of the last one.
DatabaseFigures bench_database(int count) {
    const std::filesystem::path root = bench_root();
    write_tree_file((root / "BRIM" / "BRV32.TRE").string(), 1);
    const std::string db = (root / "scans.sqlite").string();
    setenv("BRIMVIEW_DB", db.c_str(), 1);
    const auto written = std::chrono::steady_clock::now();
    write_database(db, root.string(), count);
    std::printf("database scan of %d directories written in %.0f ms\n", count, ms_since(written));

    MdiFrame* frame = bench_frame();
    std::vector<double> first_paints;
    std::vector<double> laid_out;
    TreeMapWindow* window = nullptr;
    for (int i = 0; i < openings; ++i) {
        delete window;
        FirstPaint first;
        const auto start = std::chrono::steady_clock::now();
        window = new TreeMapWindow(frame, "Tree Map (C)", nullptr, 'C', ScanOptions{});
        window->data_area()->viewport()->installEventFilter(&first);
        frame->add_child(window);
        while (!first.done) {
            QApplication::processEvents();
        }
        first_paints.push_back(std::chrono::duration<double, std::milli>(first.at - start).count());
        window->data_area()->viewport()->removeEventFilter(&first);
        while (!window->data_area()->listing().ready()) {
            QApplication::processEvents();
        }
        QApplication::processEvents();
        laid_out.push_back(ms_since(start));
    }
    const double first_ms = median(first_paints);
    std::printf("  window opened and painted: median %.1f ms, slowest %.1f ms over %d openings; "
                "columns for the widest figures after a median %.1f ms\n",
                first_ms, *std::max_element(first_paints.begin(), first_paints.end()), openings,
                median(laid_out));
    std::printf("  columns: own %d, cumulative %d, files %d, subdirs %d (listing %d pixels)\n",
                window->data_area()->layout().own_x, window->data_area()->layout().cum_x,
                window->data_area()->layout().files_x, window->data_area()->layout().subdirs_x,
                window->data_area()->layout().right);
    const double largest = bench_places(window, window->data_area()->count());
    delete frame;
    unsetenv("BRIMVIEW_DB");
    std::filesystem::remove_all(root);
    return {first_ms, largest};
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const std::string only = argc > 1 ? argv[1] : "";
    bool within = true;
    if (only.empty() || only == "tree") {
        const double small = bench_tree(1000);
        const double large = bench_tree(1000000);
        std::printf("tree file, largest median: %.3f ms for 1,000 records, %.3f ms for 1,000,000 "
                    "(ratio %.2f)\n",
                    small, large, large / small);
        within = within && large <= limit_ms;
    }
    if (only.empty() || only == "database") {
        const DatabaseFigures small = bench_database(1000);
        const DatabaseFigures large = bench_database(1000000);
        std::printf("database, largest paint median: %.3f ms for 1,000 directories, %.3f ms for "
                    "1,000,000 (ratio %.2f); first paint %.1f ms and %.1f ms\n",
                    small.largest_paint_ms, large.largest_paint_ms,
                    large.largest_paint_ms / small.largest_paint_ms, small.first_paint_ms,
                    large.first_paint_ms);
        within = within && large.largest_paint_ms <= limit_ms &&
                 large.first_paint_ms <= first_paint_limit_ms;
    }
    std::printf("%s\n", within ? "every median within its limit" : "a median above its limit");
    return within ? 0 : 1;
}

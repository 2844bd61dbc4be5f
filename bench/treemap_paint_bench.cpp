// Paint cost of the tree map's data area: a full window repainted at the top, in the middle and
// at the end of a tree file of 1,000 records and of one of 1,000,000. Each paint must stay
// within 5 ms whatever the size of the tree; prints the median and the slowest of each place
// and the ratio of the largest medians. Exit code 1 when a median of the large tree is above.
#include "bench/repaint_timing.h"
#include "platform/drives.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/scroller.h"
#include "scan/scan_options.h"
#include "treefile/tree_record.h"
#include "views/treemap/data_area.h"
#include "views/treemap/tree_map_window.h"

#include <QApplication>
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

/// Paints a full tree map window over a tree file of `count` records at the top, in the middle
/// and at the end; prints the figures and gives back the largest median.
double bench_tree(int count) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("brim-treemap-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "BRIM");
    write_tree_file((root / "BRIM" / "BRV32.TRE").string(), count);
    set_drive_map(DriveMap{{'C', root.string()}});

    auto* frame = new MdiFrame("Brimview", MenuDescription{});
    frame->resize(900, 700);
    frame->show_frame();
    auto* window = new TreeMapWindow(frame, "Tree Map (C)", nullptr, 'C', ScanOptions{});
    frame->add_child(window);
    QApplication::processEvents();
    DataArea* data = window->data_area();
    QWidget* surface = data->viewport();
    std::printf("tree file of %d records; data area %d x %d pixels\n",
                static_cast<int>(data->count()), surface->width(), surface->height());

    struct Place {
        const char* name;
        long row;
    };
    const Place places[] = {
        {"top", 0},
        {"middle", count / 2},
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
    delete frame;
    std::filesystem::remove_all(root);
    return largest;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const double small = bench_tree(1000);
    const double large = bench_tree(1000000);
    std::printf("largest median: %.3f ms for 1,000 records, %.3f ms for 1,000,000 (ratio %.2f)\n",
                small, large, large / small);
    const bool within = large <= limit_ms;
    std::printf("%s\n", within ? "every median within 5 ms" : "a median above 5 ms");
    return within ? 0 : 1;
}

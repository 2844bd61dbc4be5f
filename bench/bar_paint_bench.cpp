// Paint cost of the bar graph on a tree file of 1,000,000 records: the window repainted in
// full at the start, in the middle and at the end of the graph. A paint draws and labels only
// the bars it can show, so each must stay within 5 ms whatever the size of the tree; prints
// the median and the slowest of each, and the time the window took to build its table.
#include "bench/repaint_timing.h"
#include "platform/drives.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/scroller.h"
#include "scan/scan_options.h"
#include "treefile/tree_record.h"
#include "views/bar/bar_window.h"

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

constexpr int record_count = 1000000;
constexpr int runs = 101;
constexpr double limit_ms = 5.0;

/// Directories with long paths and sizes from a few repeated values, so that the sort meets
/// many ties and the labels are as long as a record allows.
void write_tree_file(const std::string& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::vector<TreeRecord> block(4096);
    unsigned seed = 12345;
    for (int k = 0; k < record_count;) {
        size_t n = 0;
        for (; n < block.size() && k < record_count; ++n, ++k) {
            TreeRecord& r = block[n];
            r = TreeRecord{};
            if (k == 0) {
                r.path.set("C:\\");
            } else {
                char name[80];
                std::snprintf(name, sizeof name, "C:\\PROJECTS\\SOURCE\\MODULE%03d\\DIR%07d\\SUB",
                              k % 997, k);
                r.path.set(name);
            }
            seed = seed * 1103515245u + 12345u;
            r.own_size.set(static_cast<int32_t>((seed >> 8) % 5000) * 100);
        }
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(n * sizeof(TreeRecord)));
    }
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);

    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("brim-bar-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "BRIM");
    write_tree_file((root / "BRIM" / "BRV32.TRE").string());
    set_drive_map(DriveMap{{'C', root.string()}});

    auto* frame = new MdiFrame("Brimview", MenuDescription{});
    frame->resize(900, 700);
    frame->show_frame();
    const auto built_from = std::chrono::steady_clock::now();
    auto* window = new BarWindow(frame, "Drive C All Directories", nullptr, 'C', ScanOptions{});
    const auto built_to = std::chrono::steady_clock::now();
    frame->add_child(window);
    QApplication::processEvents();
    QWidget* surface = window->viewport();
    std::printf("tree file: %lld records; table built and sorted in %.0f ms; client %d x %d\n",
                static_cast<long long>(window->bar_count()),
                std::chrono::duration<double, std::milli>(built_to - built_from).count(),
                surface->width(), surface->height());

    struct Place {
        const char* name;
        long column;
        long row;
    };
    const long range = window->scroller()->x_range();
    // Scrolled down, the client area shows the labels only, most of their characters.
    const Place places[] = {{"start", 0, 0},
                            {"middle", range / 2, 0},
                            {"end", range, 0},
                            {"middle, scrolled down to the labels", range / 2, 15}};
    bool within = true;
    for (const Place& place : places) {
        window->scroller()->scroll_to(place.column, place.row);
        QApplication::processEvents();
        const RepaintTimes timed = time_repaints(surface, runs);
        const double m = timed.median_ms;
        const double worst = timed.slowest_ms;
        std::printf("%s (column %ld, row %ld): median %.3f ms, slowest %.3f ms over %d paints\n",
                    place.name, window->scroller()->x_pos(), window->scroller()->y_pos(), m, worst,
                    runs);
        within = within && m <= limit_ms;
    }
    // The same window enlarged to nearly a whole screen, in the middle of the graph.
    frame->resize(1400, 1100);
    window->resize_client(1280, 960);
    window->scroller()->scroll_to(range / 2, 0);
    QApplication::processEvents();
    {
        const RepaintTimes timed = time_repaints(surface, runs);
        std::printf("middle, client %d x %d: median %.3f ms, slowest %.3f ms over %d paints\n",
                    surface->width(), surface->height(), timed.median_ms, timed.slowest_ms, runs);
    }
    delete frame;
    std::filesystem::remove_all(root);
    std::printf("%s\n", within ? "every median within 5 ms" : "a median above 5 ms");
    return within ? 0 : 1;
}

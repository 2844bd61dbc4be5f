// The space map window on a scan database of 1,000,000 directories (the synthetic drive of
// space_map_tree.h, written through the scan writer into a temporary database), or on the
// newest complete scan of a drive in the user's scan database:
//
//   build/bench/space_map_paint_bench [DIRECTORIES]
//   build/bench/space_map_paint_bench --drive C
//
// Times the opening (the window made, then the first map of a 1920 × 1080 client area: the
// scan's rows read, laid out and shaded on the window's thread), a new map after a resize, and 101
// full repaints from the finished map. Exit code 1 when the repaint median is above 5 ms or the map
// after the resize takes more than 500 ms.
#include "bench/repaint_timing.h"
#include "bench/space_map_tree.h"
#include "db/scan_database.h"
#include "db/scan_writer.h"
#include "platform/drives.h"
#include "platform/gui/mdi_frame.h"
#include "scan/scan_options.h"
#include "views/spacemap/space_map_window.h"

#include <QApplication>
#include <QImage>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// Writes the synthetic drive as a complete scan of drive C, whose root is drive_root, into the
/// database at path.
bool write_synthetic_scan(const std::string& path, const std::string& drive_root,
                          int32_t directories) {
    std::string error;
    auto database = ScanDatabase::open_for_writing(path, error);
    if (!database) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    const std::vector<SpaceNode> nodes = synthetic_tree(directories);
    ScanWriter writer(*database, 20, 50000);
    bool ok = writer.begin_scan({'C', drive_root, 1'700'000'000'000'000'000, "{}"});
    std::string name;
    for (size_t i = 0; ok && i < nodes.size(); ++i) {
        name = i == 0 ? std::string() : "dir" + std::to_string(i);
        ok = writer.add_directory({nodes[i].depth, name, 0x10, nodes[i].own,
                                   (nodes[i].own + 4095) / 4096 * 4096, 1, 1'700'000'000, 0});
    }
    ok = ok && writer.finish_scan(1'700'000'001'000'000'000);
    if (!ok) {
        std::fprintf(stderr, "%s\n", writer.error().c_str());
    }
    return ok;
}

bool wait_for_map(SpaceMapWindow* window) {
    for (int i = 0; i < 60000 && !window->map_ready(); ++i) {
        QApplication::processEvents();
        QThread::usleep(200);
    }
    QApplication::processEvents();
    return window->map_ready();
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char drive = 'C';
    int32_t directories = 1'000'000;
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("brim-space-map-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    if (argc > 2 && std::strcmp(argv[1], "--drive") == 0) {
        drive = argv[2][0];
    } else {
        if (argc > 1) {
            directories = static_cast<int32_t>(std::atol(argv[1]));
        }
        const std::string database = (root / "scans.sqlite").string();
        const auto start = Clock::now();
        if (!write_synthetic_scan(database, root.string(), directories)) {
            return 1;
        }
        std::printf("synthetic scan of %d directories written in %.0f ms\n", directories,
                    ms_since(start));
        setenv("BRIMVIEW_DB", database.c_str(), 1);
        set_drive_map(DriveMap{{'C', root.string()}});
    }

    QApplication app(argc, argv);
    auto* frame = new MdiFrame("Brimview", MenuDescription{});
    frame->resize(2000, 1250);
    frame->show_frame();

    auto start = Clock::now();
    auto* window = new SpaceMapWindow(frame, "Drive C Space Map", nullptr, drive, ScanOptions{});
    const double read_ms = ms_since(start);
    frame->add_child(window);
    window->resize_client(1920, 1080);
    if (!wait_for_map(window)) {
        std::fprintf(stderr, "no map\n");
        return 1;
    }
    const double open_ms = ms_since(start);
    std::printf("window made in %.0f ms; first map of %d directories (rows read, tree, layout, "
                "shading, all on the window's thread) %.0f ms after that\n",
                read_ms, window->tree()->size(), open_ms - read_ms);

    // A new size: the map is laid out and shaded again, the tree kept.
    start = Clock::now();
    window->resize_client(1900, 1060);
    QApplication::processEvents();
    wait_for_map(window);
    const double resize_ms = ms_since(start);
    window->resize_client(1920, 1080);
    wait_for_map(window);
    std::printf("map of %d x %d after a resize: %.0f ms (%zu tiles)\n", window->layout()->width,
                window->layout()->height, resize_ms, window->layout()->tiles.size());

    // The offscreen screen shows only part of so large a window, and a repaint draws only
    // what is shown: the whole client area is painted into a picture of its size instead, each
    // paint timed on its own.
    QWidget* surface = window->viewport();
    QImage picture(surface->size(), QImage::Format_RGB32);
    std::vector<double> times;
    for (int i = 0; i < 101; ++i) {
        const auto paint_start = Clock::now();
        surface->render(&picture);
        times.push_back(ms_since(paint_start));
    }
    std::sort(times.begin(), times.end());
    const RepaintTimes repaint{times[times.size() / 2], times.back()};
    std::printf("full paint of the %d x %d client area from the finished map: median %.3f ms, "
                "slowest %.3f ms over 101 paints\n",
                surface->width(), surface->height(), repaint.median_ms, repaint.slowest_ms);
    const RepaintTimes shown = time_repaints(surface, 101);
    const QRect visible = surface->visibleRegion().boundingRect();
    std::printf("repaint of the %d x %d pixels on the offscreen screen: median %.3f ms, slowest "
                "%.3f ms\n",
                visible.width(), visible.height(), shown.median_ms, shown.slowest_ms);
    delete frame;
    std::filesystem::remove_all(root);
    return repaint.median_ms <= 5.0 && resize_ms <= 500 ? 0 : 1;
}

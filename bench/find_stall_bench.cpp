// Typing a find into the tree map of a database scan of 230,000 directories, listed in the file
// system's order and largest first: the keys are typed through the event loop a few
// milliseconds apart, as a quick typist types them, while a timer of the GUI thread notes how
// long the loop goes without answering. Each run types the name of one directory near the end
// of the scan (so that every search reads the whole listing), waits for it to be selected,
// then clears the text. Prints the longest stall of each run and their median for each order;
// each median must stay within 50 ms.
//
//   build/bench/find_stall_bench [RUNS]        (default: 9)
#include "db/scan_database.h"
#include "db/scan_writer.h"
#include "platform/drives.h"
#include "platform/gui/mdi_frame.h"
#include "scan/scan_options.h"
#include "treefile/tree_record.h"
#include "views/common/find_bar.h"
#include "views/treemap/data_area.h"
#include "views/treemap/listing_order.h"
#include "views/treemap/tree_map_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// 1 + 100 × (1 + 2,299) = 230,001 directories: 100 top-level directories of 2,299 each.
constexpr int top_level = 100;
constexpr int below = 2299;
constexpr double limit_ms = 50.0;
// The directory the find looks for, near the end of the listing.
constexpr int wanted_top = 97;
constexpr int wanted_below = 1234;
const char* const wanted_name = "Quarterly-Reports";
constexpr int key_gap_ms = 15;

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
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
    char name[64];
    for (int t = 0; t < top_level && ok; ++t) {
        std::snprintf(name, sizeof name, "project-%03d", t);
        ok = writer.add_directory({1, name, 0x10, 1000 + t, 4096, 2, 1'700'000'000, 0});
        for (int b = 0; b < below && ok; ++b) {
            if (t == wanted_top && b == wanted_below) {
                std::snprintf(name, sizeof name, "%s", wanted_name);
            } else {
                std::snprintf(name, sizeof name, "Quarter-%05d-data", b);
            }
            ok = writer.add_directory({2, name, 0x10, 10 * b, 4096, 3, 1'700'000'000, 0});
        }
    }
    ok = ok && writer.finish_scan(now_ns());
    if (!ok) {
        std::fprintf(stderr, "%s\n", writer.error().c_str());
    }
    return ok;
}

/// A tree file of the root alone, older than the scan, so that the views show the scan.
void write_tree_file(const std::string& file) {
    TreeRecord root{};
    root.tree_line.set("\\ (ROOT)");
    root.path.set("C:\\");
    root.attr.set(" ");
    root.cum_size_text.set(std::string(12, ' '));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&root), sizeof root);
}

/// The event loop's longest gap between two ticks of a 1 ms timer, from start() on.
class StallWatch {
  public:
    StallWatch() {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        longest_ms_ = 0;
        clock_.start();
        last_ns_ = clock_.nsecsElapsed();
        timer_.start();
    }
    double stop() {
        tick();
        timer_.stop();
        return longest_ms_;
    }

  private:
    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        longest_ms_ = std::max(longest_ms_, static_cast<double>(now - last_ns_) / 1e6);
        last_ns_ = now;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ns_ = 0;
    double longest_ms_ = 0;
};

/// Runs the event loop for ms milliseconds.
void run_loop_for(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("brim-find-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "drive" / "BRIM");
    const std::string drive = (root / "drive").string();
    const std::string database = (root / "scans.sqlite").string();
    setenv("BRIMVIEW_DB", database.c_str(), 1);
    set_drive_map(DriveMap{{'C', drive}});
    write_tree_file(drive + "/BRIM/BRV32.TRE");
    if (!write_database(database, drive)) {
        return 2;
    }
    const int64_t wanted = 1 + wanted_top * (1 + below) + 1 + wanted_below;

    auto* frame = new MdiFrame("Brimview", MenuDescription{});
    frame->resize(900, 700);
    frame->show_frame();
    bool within = true;
    for (const ListingOrdering ordering :
         {ListingOrdering::file_system, ListingOrdering::largest_first}) {
        const char* order_name =
            ordering == ListingOrdering::file_system ? "the file system's order" : "largest first";
        auto* window = new TreeMapWindow(frame, "Tree Map (C)", nullptr, 'C', ScanOptions{},
                                         Measure::apparent, ordering);
        frame->add_child(window);
        std::printf("%lld directories, %s\n", static_cast<long long>(window->data_area()->count()),
                    order_name);
        window->data_area()->wait_for_layout();
        run_loop_for(200);
        FindBar* bar = window->find_bar();
        bar->open();
        QLineEdit* edit = bar->line_edit();
        const auto found_it = [&] {
            const std::optional<SelectedDirectory>& d = window->selected_directory();
            return d && d->index == wanted;
        };

        std::vector<double> stalls;
        int found = 0;
        StallWatch watch;
        for (int run = 0; run < runs; ++run) {
            // Each run searches afresh: the matches of the run before are forgotten.
            edit->clear();
            bar->listing_changed();
            window->data_area()->select(0);
            run_loop_for(50);
            watch.start();
            for (const char* c = wanted_name; *c != '\0'; ++c) {
                QTest::keyClick(edit, *c);
                run_loop_for(key_gap_ms);
            }
            // The last search's match, or a bound on the wait.
            QElapsedTimer waited;
            waited.start();
            while (!found_it() && waited.elapsed() < 20000) {
                QApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            const double waited_ms = static_cast<double>(waited.elapsed());
            const double stall = watch.stop();
            found += found_it() ? 1 : 0;
            stalls.push_back(stall);
            std::printf("run %d: longest stall %.1f ms; the match selected %.0f ms after the "
                        "last key\n",
                        run + 1, stall, waited_ms);
        }
        std::sort(stalls.begin(), stalls.end());
        const double median = stalls[stalls.size() / 2];
        std::printf("longest stall while typing a find, %s: median %.1f ms, slowest %.1f ms over "
                    "%d runs; the match found in %d of them\n",
                    order_name, median, stalls.back(), runs, found);
        within = within && median <= limit_ms && found == runs;
        window->close_window();
        run_loop_for(50);
    }
    delete frame;
    std::filesystem::remove_all(root);
    std::printf("%s\n", within ? "within 50 ms" : "above 50 ms (or the match not found)");
    return within ? 0 : 1;
}

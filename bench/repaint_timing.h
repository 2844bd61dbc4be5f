#pragma once

// Times full repaints of a widget, for the paint benchmarks.

#include <QWidget>

#include <algorithm>
#include <chrono>
#include <vector>

/// Median and slowest of a set of repaint times, in milliseconds.
struct RepaintTimes {
    double median_ms = 0;
    double slowest_ms = 0;
};

/// Repaints the widget `runs` times (at least once), each one timed on its own.
inline RepaintTimes time_repaints(QWidget* surface, int runs) {
    std::vector<double> times;
    for (int i = 0; i < std::max(runs, 1); ++i) {
        const auto start = std::chrono::steady_clock::now();
        surface->repaint();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

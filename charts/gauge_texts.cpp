#include "charts/gauge_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string free_percentage_figure(double free_percentage) {
    // Halves go away from zero, as every rounding of the old platform does; printf alone would
    // round an exact 12.25 to even.
    char text[32];
    std::snprintf(text, sizeof text, "%3.1f", std::round(free_percentage * 10.0) / 10.0);
    return text;
}

std::string free_percentage_text(double free_percentage) {
    return free_percentage_figure(free_percentage) + "%";
}

int64_t whole_megabytes(int64_t bytes) {
    // Integer division truncates toward zero, so −1 (a vanished drive) is 0 megabytes.
    return bytes / 1000000;
}

std::string free_space_text(int64_t free_bytes, SizeUnits units) {
    if (units != SizeUnits::bytes) {
        return "(" + size_text(std::max<int64_t>(free_bytes, 0), units) + " free)";
    }
    return "(" + std::to_string(whole_megabytes(free_bytes)) + "M free)";
}

std::string drive_size_text(int64_t total_bytes, SizeUnits units) {
    if (units != SizeUnits::bytes) {
        return size_text(std::max<int64_t>(total_bytes, 0), units);
    }
    return std::to_string(whole_megabytes(total_bytes)) + "M";
}

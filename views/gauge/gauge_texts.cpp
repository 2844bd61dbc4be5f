/*
 * Formats the figures written around a gauge, with shares to one decimal and byte counts cut down
 * to whole decimal megabytes.
 */
#include "views/gauge/gauge_texts.h"

#include <cstdio>

std::string free_percentage_figure(double free_percentage)
{
    char text[32];
    // 12.34 becomes "12.3" and 5 becomes "5.0"; the minimum width of 3 adds no blanks, as "0.0"
    // already fills it.
    std::snprintf(text, sizeof text, "%3.1f", free_percentage);
    return text;
}

std::string free_percentage_text(double free_percentage)
{
    return free_percentage_figure(free_percentage) + "%";
}

int64_t whole_megabytes(int64_t bytes)
{
    // Integer division truncates toward zero, so −1 (a vanished drive) is 0 megabytes.
    return bytes / 1000000;
}

std::string free_space_text(int64_t free_bytes)
{
    return "(" + std::to_string(whole_megabytes(free_bytes)) + "M free)";
}

std::string drive_size_text(int64_t total_bytes)
{
    return std::to_string(whole_megabytes(total_bytes)) + "M";
}

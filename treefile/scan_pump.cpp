/*
 * Limits how often the scan handles window messages by the time since the last pump.
 */
#include "treefile/scan_pump.h"

#include "platform/host.h"

#include <chrono>

void scan_pump() {
    using clock = std::chrono::steady_clock;
    static clock::time_point last{};
    const clock::time_point now = clock::now();
    if (now - last >= std::chrono::milliseconds(10)) {
        // Set before pumping, so a nested call within 10 ms returns at once.
        last = now;
        pump_messages();
    }
}

#include "scan/scan_pump.h"

#include "platform/window_services.h"

#include <chrono>

namespace {
using clock = std::chrono::steady_clock;
// Each thread's own: a watcher's rescan on its thread and a scan on the GUI thread keep apart.
thread_local clock::time_point last_pump{};
} // namespace

bool scan_pump_due() {
    return clock::now() - last_pump >= std::chrono::milliseconds(10);
}

void scan_pump() {
    const clock::time_point now = clock::now();
    if (now - last_pump >= std::chrono::milliseconds(10)) {
        last_pump = now;
        pump_messages();
    }
}

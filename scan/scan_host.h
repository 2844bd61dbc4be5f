#pragma once

#include "scan/scan_listener.h"

#include <functional>

/// What the scan needs from the program around it. The GUI fills these hooks when it starts;
/// brimscan fills its own; the defaults do nothing and keep the GUI's exit codes.
struct ScanHost {
    /// Called by open_or_scan just before it scans a drive whose tree file it could not open:
    /// the GUI shows the wait dialog here (command 1102). Empty: nothing.
    std::function<void()> before_scan;
    /// Receives the progress of every scan; nullptr: nobody listens.
    ScanListener* listener = nullptr;
    /// Exit code of the expected failures (the BRIM directory cannot be made, the tree file
    /// cannot be created, check_io halts). The GUI ends with 0 there; brimscan does not.
    int failure_exit_code = 0;
    /// Threads that list directories during the walk: 0 lists on the scanning thread itself,
    /// a negative number picks one per processor, up to 8. Records are written in the same
    /// order whatever the number.
    int walk_threads = -1;
};

ScanHost& scan_host();

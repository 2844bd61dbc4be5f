#pragma once

#include "scan/scan_options.h"

/// The options with which a view scans its drive when the drive has no tree file yet (views
/// pass them to open_or_scan): the main frame sets them when it is made, so that the scan runs
/// under its wait dialog, and clears them when it goes. Touched only on the user-interface
/// thread.
inline ScanOptions& view_scan_options() {
    static ScanOptions options;
    return options;
}

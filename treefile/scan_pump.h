#pragma once

/// The scan's message pump: processes the pending window messages, at most once every 10 ms
/// however often it is called, so that pumping never dominates the scan. Closing the main
/// window during a scan ends the program inside the pump.
void scan_pump();

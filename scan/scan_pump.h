#pragma once

/// The scan's message pump: processes the pending window messages, at most once every 10 ms
/// however often it is called, so that pumping never dominates the scan. Closing the main
/// window during a scan ends the program inside the pump.
void scan_pump();

/// The same, running before_pumping first whenever the messages are actually processed: the
/// walk writes out the records it holds there, so that a quit inside the pump leaves every
/// directory found so far on disk.
template <typename BeforePumping> void scan_pump(BeforePumping&& before_pumping);

/// True when a pump is due now (10 ms since the last); the next scan_pump then processes the
/// messages.
bool scan_pump_due();

template <typename BeforePumping> void scan_pump(BeforePumping&& before_pumping) {
    if (scan_pump_due()) {
        before_pumping();
        scan_pump();
    }
}

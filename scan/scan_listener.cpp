/*
 * Cycles the progress line from empty through 30 marks and back.
 */
#include "scan/scan_listener.h"

void advance_progress_line(std::string& line) {
    if (line.size() >= progress_line_marks) {
        line.clear();
    } else {
        line += '\x9D';
    }
}

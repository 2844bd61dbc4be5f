#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// What a running scan is doing.
enum class ScanStage {
    walking,    ///< listing directories and appending their records
    formatting, ///< giving every record its final tree line
    sizing,     ///< cumulative sizes and subtree counts
    finished,   ///< the tree file is complete and closed
};

/// One progress report of a scan.
struct ScanProgress {
    ScanStage stage;
    /// Code page 437 text for the wait dialog's progress control: "Formatting Tree..." and
    /// "Calculating Sizes..." when those stages start; empty while walking (each walking report
    /// stands for one more directory, see advance_progress_line) and when finished.
    std::string_view text;
    /// Directories recorded so far, the root included.
    int64_t directories;
    /// The drive when it is scanned whole; 0 when only a part of it is walked again.
    char drive = 0;
    /// Of a whole drive's scan: the directories found so far, each as the scan database records
    /// it, those too deep for a record among them when the scan is recorded (otherwise one for
    /// each record); 0 when not counted.
    int64_t found = 0;
};

/// Receives a scan's progress, on the thread that runs the scan: once after every directory the
/// walk visits, once when each later stage starts, and once at the end. The wait dialog shows
/// the progress line and then the texts (and keeps its last one when the scan has finished);
/// the terminal progress bar shows the directories and the time. A listener must not start
/// another scan.
class ScanListener {
  public:
    virtual ~ScanListener() = default;
    virtual void scan_progress(const ScanProgress& progress) = 0;
};

/// Marks 0x9D of a full progress line.
constexpr size_t progress_line_marks = 30;

/// The progress line after one more directory: one mark more, or empty again once it has
/// reached 30 marks. The line of a wait dialog starts empty when the dialog opens.
void advance_progress_line(std::string& line);

#pragma once

#include <cstdint>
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
    /// Code page 437 text for the wait dialog's progress control: while walking, the progress
    /// line (0 to 30 marks 0x9D, one more per directory, emptied after 30); then
    /// "Formatting Tree..." and "Calculating Sizes..."; empty when finished.
    std::string_view text;
    /// Directories recorded so far, the root included.
    int64_t directories;
};

/// Receives a scan's progress, on the thread that runs the scan: once after every record the
/// walk writes, once when each later stage starts, and once at the end. The wait dialog shows
/// the text (and keeps its last one when the scan has finished); the terminal progress bar
/// shows the directories and the time. A listener must not start another scan.
class ScanListener {
  public:
    virtual ~ScanListener() = default;
    virtual void scan_progress(const ScanProgress& progress) = 0;
};

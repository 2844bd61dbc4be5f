#pragma once

#include "scan/scan_listener.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

/// The line of a scan's walk on a terminal. With the directories that the drive's last complete
/// scan held (expected > 0): a bar of 20 marks and the percentage walked, at most 99 % until
/// the walk ends, the directories walked of those expected, the rate and the time left at that
/// rate ("[#########           ]  45 %  4,500 of 10,000 directories  1,500/s  0:03 left");
/// without: the directories walked, the rate and the time so far ("Scanning 4,500 directories
/// 1,500/s  0:03"). The rate shows from half a second on; the time left while fewer
/// directories than expected have been walked.
std::string walking_progress_text(int64_t walked, int64_t expected,
                                  std::chrono::steady_clock::duration elapsed);

/// The directories of the drive's newest complete scan in the scan database whose root is the
/// drive's root now; 0 when there is none or the database cannot be read.
int64_t directories_of_last_scan(char drive);

/// The scan's progress on a terminal: one line on standard error that is redrawn in place,
/// at most ten times a second and never wider than the terminal, as walking_progress_text
/// gives it; the stage texts after the walk; and a closing line with the directory count and
/// the time. The counts of a whole drive's scan are the directories it found as the scan
/// database records them (ScanProgress::found: the tree file holds only those whose path it
/// can hold). A plain
/// terminal (TERM=dumb) gets no escape sequences: each line is drawn after a carriage return
/// alone, padded with spaces over what the one before left.
class TerminalProgress final : public ScanListener {
  public:
    explicit TerminalProgress(std::FILE* terminal, bool plain = false);
    /// The directories the walk is expected to find (0: not known), for the next scan.
    void expect_directories(int64_t directories) { expected_ = directories; }
    void scan_progress(const ScanProgress& progress) override;

  private:
    void draw(const ScanProgress& progress);
    // Draws the line in place of the one shown, ending it when last is set.
    void show(std::string line, bool last);

    std::FILE* terminal_;
    bool plain_;
    /// The columns of the line shown, for a plain terminal.
    size_t shown_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point last_drawn_{};
    bool started_once_ = false;
    int64_t expected_ = 0;
    /// Directories the walk has found.
    int64_t walked_ = 0;
};

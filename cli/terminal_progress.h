#pragma once

#include "scan/scan_listener.h"

#include <chrono>
#include <cstdio>
#include <string>

/// The scan's progress on a terminal: one line on standard error that is redrawn in place,
/// at most ten times a second, with a bar of the progress marks, the directories recorded and
/// the time since the scan started; the stage texts after the walk; and a closing line with the
/// directory count and the time.
class TerminalProgress final : public ScanListener {
  public:
    explicit TerminalProgress(std::FILE* terminal);
    void scan_progress(const ScanProgress& progress) override;

  private:
    void draw(const ScanProgress& progress);

    std::FILE* terminal_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point last_drawn_{};
    bool started_once_ = false;
    std::string progress_line_;
};

#pragma once

#include "platform/gui/dialog.h"
#include "scan/scan_listener.h"

#include <QPointer>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

/// What the last complete scan of a drive took: the ground for the time a scan has left.
struct ExpectedScan {
    int64_t directories = 0;
    /// From its start to its end, nanoseconds.
    int64_t duration_ns = 0;
};

/// The drive's newest complete scan of its present root in the scan database, as the time
/// left needs it; nothing when there is none, or no database, or it cannot be read.
std::optional<ExpectedScan> last_scan_of(char drive_letter);

/// "1 directory done", "12,345 directories done".
std::string directories_done_text(int64_t done);

/// The time left of a scan that has done `done` directories, when the last one took `last`:
/// the rest of its directories at its pace, "About 40 s left", "About 1 min 20 s left",
/// "About 2 h 5 min left". "Past the last scan's 1,234 directories" once done exceeds them;
/// empty without a last scan (no estimate).
std::string time_left_text(int64_t done, const std::optional<ExpectedScan>& last);

/// Carries the scan's progress into the wait dialog. Control 2099: while the walk runs, the
/// shared progress line, one mark longer for every directory (advance_progress_line); then the
/// stage texts. Controls 2100 and 2101, below the system's face: the directories done and the
/// time left of a scan of a whole drive (time_left_text, from last_scan_of looked up at its
/// first report), set at the first report, at most every 100 ms after it and when a stage
/// begins; the time left is cleared once the walk is over. A rescan of a part of a drive shows
/// its count and no time left. While no dialog is attached the texts go nowhere; the last text
/// stays when the scan reports its end.
class WaitProgress : public ScanListener {
  public:
    /// Attaches the dialog (nullptr: none) and forgets the counts of an earlier scan.
    void attach(Dialog* wait_dialog);
    Dialog* attached() const { return dialog_; }
    void scan_progress(const ScanProgress& progress) override;

  private:
    void show_count(const ScanProgress& progress);

    QPointer<Dialog> dialog_;
    bool started_ = false;
    std::optional<ExpectedScan> expected_;
    ScanStage stage_ = ScanStage::walking;
    std::chrono::steady_clock::time_point shown_at_;
};

#pragma once

#include "platform/gui/dialog.h"
#include "scan/scan_listener.h"

#include <QPointer>

/// Carries the scan's progress into the wait dialog's control 2099: while the walk runs, the
/// shared progress line, one mark longer for every directory (advance_progress_line); then the
/// stage texts. While no dialog is attached the texts go nowhere; the last text stays when the
/// scan reports its end.
class WaitProgress : public ScanListener {
  public:
    void attach(Dialog* wait_dialog) { dialog_ = wait_dialog; }
    Dialog* attached() const { return dialog_; }
    void scan_progress(const ScanProgress& progress) override;

  private:
    QPointer<Dialog> dialog_;
};

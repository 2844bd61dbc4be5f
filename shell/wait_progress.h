#pragma once

#include "platform/gui/dialog.h"
#include "scan/scan_listener.h"

#include <QPointer>

/// Carries the scan's progress into the wait dialog: every report's text goes into the
/// dialog's control 2099. While no dialog is attached the reports go nowhere; the last text
/// stays when the scan reports its end.
class WaitProgress : public ScanListener {
  public:
    void attach(Dialog* wait_dialog) { dialog_ = wait_dialog; }
    Dialog* attached() const { return dialog_; }
    void scan_progress(const ScanProgress& progress) override;

  private:
    QPointer<Dialog> dialog_;
};

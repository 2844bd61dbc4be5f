#include "shell/wait_progress.h"

#include "platform/gui/dialog.h"
#include "resources/dialog_resources.h"

void WaitProgress::scan_progress(const ScanProgress& progress) {
    if (dialog_ == nullptr || progress.stage == ScanStage::finished)
        return;
    dialog_->set_item_text(wait_progress_id, progress.text);
}

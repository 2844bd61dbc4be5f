/*
 * Chooses the text for each scan report and shows it in the wait dialog when one is attached.
 */
#include "shell/wait_progress.h"

#include "platform/gui/dialog.h"
#include "resources/dialog_resources.h"
#include "shell/shared_state.h"

void WaitProgress::scan_progress(const ScanProgress& progress) {
    std::string_view text = progress.text;
    if (progress.stage == ScanStage::walking) {
        std::string& line = shared_state().progress_line;
        // Done before the dialog is tested, so directories walked while none is attached still
        // lengthen the line.
        advance_progress_line(line);
        text = line;
    }
    if (dialog_ == nullptr || progress.stage == ScanStage::finished)
        return;
    dialog_->set_item_text(wait_progress_id, text);
}

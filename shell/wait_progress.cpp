/*
 * Turns a scan's reports into the wait dialog's texts: a growing line of marks, a count of
 * directories and an estimate of the time left. attach resets the state for a new scan; then each
 * scan_progress call refreshes the line and lets show_count decide whether the counts are due. The
 * estimate assumes that this scan keeps the pace of the last complete one of the same root.
 */
#include "shell/wait_progress.h"

#include "db/scan_database.h"
#include "db/scan_reader.h"
#include "platform/drives.h"
#include "platform/gui/dialog.h"
#include "platform/gui/translated_text.h"
#include "resources/dialog_resources.h"
#include "shell/shared_state.h"
#include "treefile/formatting.h"

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr std::chrono::milliseconds count_every{100};

std::string with_commas(int64_t n) {
    std::string text = std::to_string(n);
    insert_commas(text);
    return text;
}

} // namespace

std::optional<ExpectedScan> last_scan_of(char drive_letter) {
    const std::optional<std::string> root = drive_root(drive_letter);
    const std::string path = scan_database_path();
    struct stat st {};
    // A server address names no file, so only a path is tested with stat; a missing file means
    // there is no earlier scan to read.
    if (!root || path.empty() || (!sql::is_server_address(path) && stat(path.c_str(), &st) != 0)) {
        return std::nullopt;
    }
    std::string error;
    const std::unique_ptr<ScanDatabase> database = ScanDatabase::open_for_reading(path, error);
    if (!database) {
        return std::nullopt;
    }
    // Newest first; a scan of another root under the same letter is another drive's.
    for (const ScanSummary& scan : complete_scans(*database, drive_letter, error)) {
        if (scan.root == *root) {
            // The newest scan of this root decides alone: if its figures are unusable there is no
            // estimate, and older scans are not tried.
            if (scan.directories <= 0 || scan.finished_ns <= scan.started_ns) {
                return std::nullopt;
            }
            return ExpectedScan{scan.directories, scan.finished_ns - scan.started_ns};
        }
    }
    return std::nullopt;
}

std::string directories_done_text(int64_t done) {
    return filled_in(done == 1 ? translated_utf8("WaitProgress", "%1 directory done")
                               : translated_utf8("WaitProgress", "%1 directories done"),
                     {with_commas(done)});
}

std::string time_left_text(int64_t done, const std::optional<ExpectedScan>& last) {
    if (!last || last->directories <= 0 || last->duration_ns <= 0) {
        return {};
    }
    // At exactly the last count the estimate below still applies: 0 seconds, shown as 1.
    if (done > last->directories) {
        return filled_in(translated_utf8("WaitProgress", "Past the last scan's %1 directories"),
                         {with_commas(last->directories)});
    }
    // Floating point keeps the fraction and avoids overflow when multiplying by nanoseconds. With
    // 4,000 of 12,000 directories done and a last scan of 120 s, the share is 2/3, giving 80 s:
    // "About 1 min 20 s left".
    const long double share =
        static_cast<long double>(last->directories - std::max<int64_t>(done, 0)) /
        static_cast<long double>(last->directories);
    const auto seconds =
        static_cast<int64_t>(share * static_cast<long double>(last->duration_ns) / 1e9L + 0.5L);
    if (seconds < 60) {
        return filled_in(translated_utf8("WaitProgress", "About %1 s left"),
                         {std::to_string(std::max<int64_t>(seconds, 1))});
    }
    if (seconds < 3600) {
        return filled_in(translated_utf8("WaitProgress", "About %1 min %2 s left"),
                         {std::to_string(seconds / 60), std::to_string(seconds % 60)});
    }
    return filled_in(translated_utf8("WaitProgress", "About %1 h %2 min left"),
                     {std::to_string(seconds / 3600), std::to_string(seconds % 3600 / 60)});
}

// shown_at_ needs no reset, because show_count ignores it while started_ is false.
void WaitProgress::attach(Dialog* wait_dialog) {
    dialog_ = wait_dialog;
    started_ = false;
    expected_.reset();
    stage_ = ScanStage::walking;
}

void WaitProgress::scan_progress(const ScanProgress& progress) {
    std::string_view text = progress.text;
    if (progress.stage == ScanStage::walking) {
        std::string& line = shared_state().progress_line;
        advance_progress_line(line);
        // The view is taken after the line has grown, since growing may move the string's memory.
        text = line;
    }
    if (dialog_ == nullptr || progress.stage == ScanStage::finished)
        return;
    dialog_->set_item_text(wait_progress_id, text);
    show_count(progress);
}

void WaitProgress::show_count(const ScanProgress& progress) {
    const auto now = std::chrono::steady_clock::now();
    const bool first = !started_;
    const bool new_stage = progress.stage != stage_;
    // The first report and a new stage pass at once. Within a stage, reports at 0, 40, 90 and 130
    // ms update the dialog at 0 and 130 only.
    if (!first && !new_stage && now - shown_at_ < count_every)
        return;
    if (first) {
        started_ = true;
        // The lookup opens the database, so it is done once per attach. With drive 0 expected_
        // stays empty and no time left is shown.
        if (progress.drive != 0)
            expected_ = last_scan_of(progress.drive);
    }
    stage_ = progress.stage;
    shown_at_ = now;
    dialog_->set_item_text(wait_count_id, directories_done_text(progress.directories));
    dialog_->set_item_text(wait_time_left_id, progress.stage == ScanStage::walking
                                                  ? time_left_text(progress.directories, expected_)
                                                  : std::string());
}

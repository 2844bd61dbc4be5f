/*
 * Takes the user from a drive letter to a window that compares the drive's newest scan with an
 * earlier one. Each step needs the one before: open the database, list the scans, let the user
 * choose, compare, and build the graph that is moved into the window. A step that fails shows a
 * message and returns nullptr; leaving the dialog without a choice returns it silently.
 */
#include "views/growth/growth_view.h"

#include "db/scan_growth.h"
#include "platform/cp437.h"
#include "platform/drives.h"
#include "platform/gui/application.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/message_box.h"
#include "views/growth/growth_dialog.h"
#include "views/growth/growth_window.h"

#include <chrono>
#include <sys/stat.h>

namespace {

void tell(MdiFrame* frame, const std::string& utf8_text) {
    message_box(frame, cp437_from_utf8(utf8_text), "INFO", MB_OK);
}

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

MdiChild* make_growth_view(MdiFrame* frame, Printer* printer, char drive_letter,
                           GrowthMeasure measure) {
    const std::string drive = "Drive " + std::string(1, drive_letter);
    const std::string root = drive_root(drive_letter).value_or("");
    const std::string path = scan_database_path();
    struct stat st {};
    // Checked before opening, so that a database not yet there brings advice to scan instead of a
    // read error.
    if (stat(path.c_str(), &st) != 0) {
        tell(frame, drive + " has no scan to compare yet. Regen Tree scans it; scan it again "
                            "later to see what changed.");
        return nullptr;
    }
    std::string error;
    std::unique_ptr<ScanDatabase> database = ScanDatabase::open_for_reading(path, error);
    if (!database) {
        tell(frame, "The scans cannot be read: " + error);
        return nullptr;
    }
    std::vector<ScanSummary> scans = complete_scans(*database, drive_letter, error);
    if (!error.empty()) {
        tell(frame, "The scans cannot be read: " + error);
        return nullptr;
    }
    // A letter can stand for different roots over time; scans of another root would show a false
    // change.
    std::erase_if(scans, [&](const ScanSummary& scan) { return scan.root != root; });
    if (scans.size() < 2) {
        tell(frame, drive +
                        (scans.empty() ? " has no scan to compare yet."
                                       : " has one scan and no earlier one to compare it "
                                         "with.") +
                        " Regen Tree scans it; scan it again later to see what changed.");
        return nullptr;
    }
    int64_t chosen = 0;
    Application* app = Application::instance();
    // At least two scans are left here, so the dialog's list is not empty. The order matters: the
    // first scan is the newer side of the comparison and the rest are offered. A chosen id of 0
    // counts as no choice, even after IDOK.
    if (app == nullptr ||
        app->exec_dialog(new GrowthDialog(
            frame, std::vector<ScanSummary>(scans.begin() + 1, scans.end()), chosen)) != IDOK ||
        chosen == 0) {
        return nullptr;
    }
    std::optional<ScanComparison> comparison =
        compare_scans(*database, chosen, scans.front().id, measure, error);
    if (!comparison) {
        tell(frame, "The scans cannot be compared: " + error);
        return nullptr;
    }
    // The rate is drawn from all scans kept above, not just the two compared. disk_free is given
    // the drive's number from 1, so 'C' becomes 3.
    const std::optional<GrowthRate> rate =
        growth_rate(scans, disk_free(drive_letter - 'A' + 1), now_ns());
    GrowthGraph graph = make_growth_graph(*comparison, rate);
    const std::string title = drive + " Growth since " + graph.older_time +
                              (measure == GrowthMeasure::disk ? " on disk" : "");
    return new GrowthWindow(frame, cp437_from_utf8(title), printer, std::move(graph));
}

#include "views/growth/growth_view.h"

#include "db/scan_growth.h"
#include "platform/cp437.h"
#include "platform/drives.h"
#include "platform/gui/application.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/message_box.h"
#include "views/growth/growth_dialog.h"
#include "views/growth/growth_window.h"

#include <algorithm>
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

std::optional<ChosenScans> choose_earlier_scan(MdiFrame* frame, char drive_letter, int64_t newer) {
    const std::string drive = "Drive " + std::string(1, drive_letter);
    const std::string root = drive_root(drive_letter).value_or("");
    const std::string path = scan_database_path();
    const std::string later = " Regen Tree scans it; scan it again later to see what changed.";
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        tell(frame, drive + " has no scan to compare yet." + later);
        return std::nullopt;
    }
    ChosenScans chosen;
    std::string error;
    chosen.database = ScanDatabase::open_for_reading(path, error);
    if (!chosen.database) {
        tell(frame, "The scans cannot be read: " + error);
        return std::nullopt;
    }
    chosen.scans = complete_scans(*chosen.database, drive_letter, error);
    if (!error.empty()) {
        tell(frame, "The scans cannot be read: " + error);
        return std::nullopt;
    }
    std::vector<ScanSummary>& scans = chosen.scans;
    std::erase_if(scans, [&](const ScanSummary& scan) { return scan.root != root; });
    const auto shown = newer == 0
                           ? scans.begin()
                           : std::find_if(scans.begin(), scans.end(),
                                          [&](const ScanSummary& s) { return s.id == newer; });
    if (scans.empty() || shown == scans.end()) {
        tell(frame, drive + " has no scan to compare yet." + later);
        return std::nullopt;
    }
    if (shown + 1 == scans.end()) {
        tell(frame, drive +
                        (shown == scans.begin() && scans.size() == 1
                             ? " has one scan and no earlier one to compare it with."
                             : " has no scan earlier than the one shown to compare it with.") +
                        later);
        return std::nullopt;
    }
    chosen.newer = shown->id;
    Application* app = Application::instance();
    if (app == nullptr ||
        app->exec_dialog(new GrowthDialog(frame, std::vector<ScanSummary>(shown + 1, scans.end()),
                                          chosen.older)) != IDOK ||
        chosen.older == 0) {
        return std::nullopt;
    }
    return chosen;
}

MdiChild* make_growth_view(MdiFrame* frame, Printer* printer, char drive_letter, Measure measure) {
    std::optional<ChosenScans> chosen = choose_earlier_scan(frame, drive_letter);
    if (!chosen) {
        return nullptr;
    }
    std::string error;
    std::optional<ScanComparison> comparison =
        compare_scans(*chosen->database, chosen->older, chosen->newer, measure, error);
    if (!comparison) {
        tell(frame, "The scans cannot be compared: " + error);
        return nullptr;
    }
    const std::optional<GrowthRate> rate =
        growth_rate(chosen->scans, disk_free(drive_letter - 'A' + 1), now_ns());
    GrowthGraph graph = make_growth_graph(*comparison, rate);
    const std::string title = "Drive " + std::string(1, drive_letter) + " Growth since " +
                              graph.older_time + (measure == Measure::disk ? " on disk" : "");
    return new GrowthWindow(frame, cp437_from_utf8(title), printer, std::move(graph));
}

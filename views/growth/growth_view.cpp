/*
 * Takes the user from a drive letter to a growth window. choose_earlier_scan reads the drive's
 * scans and asks for the earlier one, titled_graph compares the pair and builds the graph and its
 * title, and make_growth_view puts them in a window. It also gives the window a callback,
 * graph_against_newest, that repeats the comparison with whichever scan is newest at that time.
 * Failures on opening are told to the user, while the callback just returns nothing.
 */
#include "views/growth/growth_view.h"

#include "db/scan_growth.h"
#include "platform/cp437.h"
#include "platform/drives.h"
#include "platform/gui/application.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/message_box.h"
#include "platform/gui/translated_text.h"
#include "scan/recorded_scan_source.h"
#include "views/common/view_title.h"
#include "views/growth/growth_dialog.h"
#include "views/growth/growth_window.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <sys/stat.h>

namespace {

void tell(MdiFrame* frame, const std::string& utf8_text) {
    message_box(frame, cp437_from_utf8(utf8_text),
                cp437_from_utf8(translated_utf8("GrowthView", "INFO")), MB_OK);
}

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::optional<ChosenScans> choose_earlier_scan(MdiFrame* frame, char drive_letter, int64_t newer) {
    const std::string drive(1, drive_letter);
    const std::string path = scan_database_path();
    // Marks the text for translation without translating it; it is looked up at the two places
    // that show it.
    const char* const none_yet = QT_TRANSLATE_NOOP(
        "GrowthView",
        "Drive %1 has no scan to compare yet. Regen Tree scans it; scan it again later to see "
        "what changed.");
    struct stat st {};
    // If stat fails on the database file, the user reads that there is no scan yet rather than a
    // read error. A server address is no file, so it goes straight to opening.
    if (!sql::is_server_address(path) && stat(path.c_str(), &st) != 0) {
        tell(frame, filled_in(translated_utf8("GrowthView", none_yet), {drive}));
        return std::nullopt;
    }
    ChosenScans chosen;
    std::string error;
    chosen.database = ScanDatabase::open_for_reading(path, error);
    if (!chosen.database) {
        tell(frame,
             filled_in(translated_utf8("GrowthView", "The scans cannot be read: %1"), {error}));
        return std::nullopt;
    }
    chosen.scans = drive_scans(*chosen.database, drive_letter, error);
    // Failure shows in error; an empty list without one means the drive has no scans and is told
    // below.
    if (!error.empty()) {
        tell(frame,
             filled_in(translated_utf8("GrowthView", "The scans cannot be read: %1"), {error}));
        return std::nullopt;
    }
    std::vector<ScanSummary>& scans = chosen.scans;
    const auto shown = newer == 0
                           ? scans.begin()
                           : std::find_if(scans.begin(), scans.end(),
                                          [&](const ScanSummary& s) { return s.id == newer; });
    if (scans.empty() || shown == scans.end()) {
        tell(frame, filled_in(translated_utf8("GrowthView", none_yet), {drive}));
        return std::nullopt;
    }
    // Scans run newest first, so the earlier ones follow shown. With ids 9, 7 and 4 and 7 shown,
    // only 4 is offered; with 4 shown, nothing is left. The two messages tell a lone scan from the
    // oldest of several.
    if (shown + 1 == scans.end()) {
        tell(frame,
             filled_in(shown == scans.begin() && scans.size() == 1
                           ? translated_utf8("GrowthView",
                                             "Drive %1 has one scan and no earlier one to compare "
                                             "it with. Regen Tree scans it; scan it again later "
                                             "to see what changed.")
                           : translated_utf8("GrowthView",
                                             "Drive %1 has no scan earlier than the one shown to "
                                             "compare it with. Regen Tree scans it; scan it again "
                                             "later to see what changed."),
                       {drive}));
        return std::nullopt;
    }
    chosen.newer = shown->id;
    Application* app = Application::instance();
    // The dialog gets its own copy of the earlier scans and writes the choice to chosen.older.
    // That starts at 0, so 0 after OK counts as no choice.
    if (app == nullptr ||
        app->exec_dialog(new GrowthDialog(frame, std::vector<ScanSummary>(shown + 1, scans.end()),
                                          chosen.older)) != IDOK ||
        chosen.older == 0) {
        return std::nullopt;
    }
    return chosen;
}

namespace {

// The graph of scan older against scan newer of the drive's complete scans, with its title;
// nothing when they cannot be compared (error then says why).
std::optional<GrowthWindow::Titled> titled_graph(ScanDatabase& database,
                                                 const std::vector<ScanSummary>& scans,
                                                 int64_t older, int64_t newer, char drive_letter,
                                                 Measure measure, std::string& error) {
    std::optional<ScanComparison> comparison =
        compare_scans(database, older, newer, measure, error);
    if (!comparison) {
        return std::nullopt;
    }
    // The rate is worked out from the drive's whole list of scans, not just the two compared.
    // disk_free counts drives from A = 1, so C is 3.
    const std::optional<GrowthRate> rate =
        growth_rate(scans, disk_free(drive_letter - 'A' + 1), now_ns());
    GrowthGraph graph = make_growth_graph(*comparison, rate);
    // The newer scan is the one shown: its root and its end follow.
    std::string root;
    // Both callers take newer from this same list, so the loop finds it and replaces the -1.
    int64_t newer_ns = -1;
    for (const ScanSummary& scan : scans) {
        if (scan.id == newer) {
            root = scan.root;
            newer_ns = scan.finished_ns;
        }
    }
    if (const std::optional<OtherHostDrive> other = other_host_drive(drive_letter)) {
        root = other->host + ":" + root;
    }
    const std::string title =
        view_title(filled_in(measure == Measure::disk
                                 ? translated_utf8("GrowthView", "Drive %1 Growth since %2 on disk")
                                 : translated_utf8("GrowthView", "Drive %1 Growth since %2"),
                             {std::string(1, drive_letter), graph.older_time}),
                   root, newer_ns);
    // The graph is moved last, because the title above reads older_time from it.
    return GrowthWindow::Titled{cp437_from_utf8(title), std::move(graph)};
}

// The graph of scan older against the drive's newest complete scan of its present root, when
// that is a later one.
std::optional<GrowthWindow::Titled> graph_against_newest(char drive_letter, int64_t older,
                                                         Measure measure) {
    // The database is opened afresh for each call, so the callback holds no connection between
    // remakes.
    std::string error;
    const std::unique_ptr<ScanDatabase> database =
        ScanDatabase::open_for_reading(scan_database_path(), error);
    if (!database) {
        return std::nullopt;
    }
    std::vector<ScanSummary> scans = drive_scans(*database, drive_letter, error);
    const bool older_kept = std::any_of(scans.begin(), scans.end(),
                                        [older](const ScanSummary& s) { return s.id == older; });
    // The earlier scan may have left the list since the window was opened, and if it is itself the
    // newest there is nothing to compare. Testing for an empty list first keeps front() valid.
    if (!error.empty() || scans.empty() || !older_kept || scans.front().id == older) {
        return std::nullopt;
    }
    return titled_graph(*database, scans, older, scans.front().id, drive_letter, measure, error);
}

} // namespace

MdiChild* make_growth_view(MdiFrame* frame, Printer* printer, char drive_letter, Measure measure) {
    std::optional<ChosenScans> chosen = choose_earlier_scan(frame, drive_letter);
    if (!chosen) {
        return nullptr;
    }
    std::string error;
    std::optional<GrowthWindow::Titled> titled =
        titled_graph(*chosen->database, chosen->scans, chosen->older, chosen->newer, drive_letter,
                     measure, error);
    if (!titled) {
        tell(frame,
             filled_in(translated_utf8("GrowthView", "The scans cannot be compared: %1"), {error}));
        return nullptr;
    }
    auto* window = new GrowthWindow(frame, titled->cp437_title, printer, std::move(titled->graph));
    // A later scan of the drive is compared with the same earlier one.
    window->follow(drive_letter, measure, [drive_letter, older = chosen->older](Measure m) {
        return graph_against_newest(drive_letter, older, m);
    });
    return window;
}

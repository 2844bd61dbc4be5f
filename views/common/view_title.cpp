/*
 * Builds view titles from up to three parts: the view's own title, a directory and a local time.
 * The overload for a drive source works out the directory and the time, then passes them to the
 * other overload, which joins the parts and leaves out a missing one.
 */
#include "views/common/view_title.h"

#include "db/shown_name.h"
#include "platform/drives.h"
#include "platform/gui/translated_text.h"
#include "platform/visible_text.h"
#include "scan/drive_source.h"

#include <ctime>

namespace {

std::string minute_text(int64_t ns) {
    // Integer division drops the fraction: 1,999,999,999 ns counts as second 1.
    const std::time_t t = static_cast<std::time_t>(ns / 1'000'000'000);
    std::tm local{};
    // A time that cannot be converted gives an empty text, and view_title then omits the time
    // together with its dash.
    if (localtime_r(&t, &local) == nullptr) {
        return {};
    }
    char text[32];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return std::string(text, n);
}

} // namespace

std::string view_title(std::string_view own_title, const std::string& directory, int64_t taken_ns) {
    std::string title(own_title);
    if (!directory.empty()) {
        title += " - " + visible_text(shown_name(directory));
    }
    if (taken_ns >= 0) {
        if (const std::string when = minute_text(taken_ns); !when.empty()) {
            title += " - " + when;
        }
    }
    return title;
}

std::string source_root(const DriveSource& source) {
    if (const ScanSummary* scan = source.recorded_scan()) {
        return scan->root;
    }
    return drive_root(source.drive()).value_or(std::string());
}

std::string view_title(std::string_view own_title, const DriveSource& source,
                       const std::string& place) {
    std::string directory = place.empty() ? source_root(source) : place;
    // Another machine's path would read as one of this machine's.
    if (const std::optional<OtherHostDrive> other = other_host_drive(source.drive())) {
        // Added before the join, so the host passes through shown_name and visible_text along with
        // the path.
        directory = other->host + ":" + directory;
    }
    return view_title(own_title, directory, source.taken_ns());
}

std::string shown_measure_suffix(Measure chosen, bool has_disk_usage) {
    if (chosen == Measure::apparent) {
        return {};
    }
    return has_disk_usage ? translated_utf8("ViewTitle", " on disk")
                          : translated_utf8("ViewTitle",
                                            " (apparent sizes: the tree file holds no disk usage)");
}

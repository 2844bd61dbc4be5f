/*
 * Turns the reports of a running scan into one terminal line that is redrawn in place. A report
 * enters at scan_progress, which keeps the start time and the walk's count; when a redraw is due,
 * draw picks the text for the stage and show writes it. The start time, the count and the width of
 * the last line live in the object between reports. The bar appears only when a positive expected
 * count was set before the walk, for which directories_of_last_scan gives a figure.
 */
#include "cli/terminal_progress.h"

#include "cli/terminal_text.h"
#include "db/scan_reader.h"
#include "platform/cp437.h"
#include "platform/drives.h"
#include "treefile/formatting.h"

#include <algorithm>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Minutes are not carried into hours: 3,725 seconds give "62:05".
std::string clock_text(int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

std::string elapsed_text(std::chrono::steady_clock::duration elapsed) {
    return clock_text(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

std::string count_text(int64_t count) {
    std::string text = std::to_string(count);
    insert_commas(text);
    return text;
}

std::string directories_text(int64_t count) {
    return count_text(count) + (count == 1 ? " directory" : " directories");
}

// The terminal's width in columns; 80 when it cannot say.
size_t terminal_columns(std::FILE* terminal) {
    struct winsize size {};
    // A reported width of 0 counts as unknown, so the result is at least 1 and draw can subtract
    // one from it without wrapping around.
    if (ioctl(fileno(terminal), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

} // namespace

std::string walking_progress_text(int64_t walked, int64_t expected,
                                  std::chrono::steady_clock::duration elapsed) {
    constexpr int64_t bar_marks = 20;
    const double seconds = std::chrono::duration<double>(elapsed).count();
    // The threshold also keeps the division below away from an elapsed time of zero.
    const bool rate_known = seconds >= 0.5;
    const double rate = rate_known ? static_cast<double>(walked) / seconds : 0;
    const std::string rate_text =
        rate_known ? "  " + count_text(static_cast<int64_t>(rate + 0.5)) + "/s" : "";
    if (expected <= 0) {
        return "Scanning " + directories_text(walked) + rate_text + "  " + elapsed_text(elapsed);
    }
    // The drive may have grown since its last scan: the walk is not done until it ends.
    const int64_t percent = std::min<int64_t>(99, walked * 100 / expected);
    // 4,500 of 10,000 give 9 marks. With 12,000 walked the quotient is 24 and the cap makes it 19,
    // so the count of blanks below cannot go negative.
    const int64_t marks = std::min<int64_t>(bar_marks - 1, walked * bar_marks / expected);
    char percent_text[32];
    std::snprintf(percent_text, sizeof percent_text, "%3lld %%", static_cast<long long>(percent));
    std::string line = "[" + std::string(static_cast<size_t>(marks), '#') +
                       std::string(static_cast<size_t>(bar_marks - marks), ' ') + "] " +
                       percent_text + "  " + count_text(walked) + " of " +
                       directories_text(expected) + rate_text;
    // A rate of zero, with nothing walked yet, would divide by zero. With 2,600 directories left
    // at 1,000 a second, 2.6 + 0.5 is cut to 3 and shows as "0:03 left". Once the walk passes the
    // expected count, the elapsed time takes this place.
    if (rate_known && rate > 0 && walked < expected) {
        line +=
            "  " +
            clock_text(static_cast<int64_t>(static_cast<double>(expected - walked) / rate + 0.5)) +
            " left";
    } else {
        line += "  " + elapsed_text(elapsed);
    }
    return line;
}

int64_t directories_of_last_scan(char drive) {
    const std::optional<std::string> root = drive_root(drive);
    std::string error;
    // A drive without a root and a database that does not open both end as a null pointer, and so
    // as 0, which walking_progress_text takes as no expectation.
    std::unique_ptr<ScanDatabase> database =
        root ? ScanDatabase::open_for_reading(scan_database_path(), error, 200) : nullptr;
    if (!database) {
        return 0;
    }
    for (const ScanSummary& scan : complete_scans(*database, drive, error)) {
        // The root can be dereferenced here because the database is opened only when there is one.
        // The first match is returned, so the result depends on the order of complete_scans.
        if (scan.root == *root) {
            return scan.directories;
        }
    }
    return 0;
}

TerminalProgress::TerminalProgress(std::FILE* terminal, bool plain)
    : terminal_(terminal), plain_(plain) {}

void TerminalProgress::scan_progress(const ScanProgress& progress) {
    const auto now = std::chrono::steady_clock::now();
    // The clock starts with the first report, not with construction, and is not restarted
    // afterwards.
    if (!started_once_) {
        started_once_ = true;
        started_ = now;
    }
    // True for every report outside the walking stage, not just the first, so these are drawn
    // without the time limit below.
    const bool stage_changed = progress.stage != ScanStage::walking;
    if (!stage_changed) {
        // A part walked again counts a report for each directory.
        walked_ = progress.found > 0 ? progress.found : walked_ + 1;
    }
    // A walking report that is not drawn has still updated the count, so the next line drawn
    // includes it.
    if (stage_changed || now - last_drawn_ >= std::chrono::milliseconds(100)) {
        last_drawn_ = now;
        draw(progress);
    }
}

void TerminalProgress::draw(const ScanProgress& progress) {
    const auto elapsed = std::chrono::steady_clock::now() - started_;
    const std::string elapsed_clock = elapsed_text(elapsed);
    // A scan of the whole drive counts what its walk found, as the database records it; a part
    // walked again is put in place among the directories the tree file holds.
    const std::string directories =
        directories_text(progress.found > 0 ? progress.found : progress.directories);
    std::string line;
    switch (progress.stage) {
    case ScanStage::walking:
        line = walking_progress_text(walked_, expected_, elapsed);
        break;
    case ScanStage::formatting:
    case ScanStage::sizing:
        line = utf8_from_cp437(progress.text) + " " + directories + "  " + elapsed_clock;
        break;
    case ScanStage::finished:
        show("Scanned " + directories + " in " + elapsed_clock, true);
        return;
    }
    // A line wider than the terminal would wrap, and the next one be drawn below it.
    line.resize(std::min(line.size(), terminal_columns(terminal_) - 1));
    show(std::move(line), false);
}

void TerminalProgress::show(std::string line, bool last) {
    if (plain_) {
        const size_t columns = display_width(line);
        // The old text is overwritten with blanks: after a line of 40 columns, one of 33 gets 7
        // spaces. The width is taken before padding, so shown_ holds the text's own columns.
        if (columns < shown_) {
            line.append(shown_ - columns, ' ');
        }
        shown_ = last ? 0 : columns;
        std::fprintf(terminal_, "\r%s%s", line.c_str(), last ? "\n" : "");
    } else {
        // The escape sequence clears to the end of the line, so no earlier width is needed here.
        std::fprintf(terminal_, "\r\033[K%s%s", line.c_str(), last ? "\n" : "");
    }
    // A line without a newline could otherwise wait in the stream's buffer.
    std::fflush(terminal_);
}

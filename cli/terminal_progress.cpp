#include "cli/terminal_progress.h"

#include "platform/cp437.h"
#include "treefile/formatting.h"

#include <string>

namespace {

std::string elapsed_text(std::chrono::steady_clock::duration elapsed) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

std::string count_text(int64_t count) {
    std::string text = std::to_string(count);
    insert_commas(text);
    return text;
}

} // namespace

TerminalProgress::TerminalProgress(std::FILE* terminal) : terminal_(terminal) {}

void TerminalProgress::scan_progress(const ScanProgress& progress) {
    const auto now = std::chrono::steady_clock::now();
    if (!started_once_) {
        started_once_ = true;
        started_ = now;
    }
    const bool stage_changed = progress.stage != ScanStage::walking;
    if (!stage_changed) {
        advance_progress_line(progress_line_);
    }
    if (stage_changed || now - last_drawn_ >= std::chrono::milliseconds(100)) {
        last_drawn_ = now;
        draw(progress);
    }
}

void TerminalProgress::draw(const ScanProgress& progress) {
    const std::string elapsed = elapsed_text(std::chrono::steady_clock::now() - started_);
    const std::string directories = count_text(progress.directories) +
                                    (progress.directories == 1 ? " directory" : " directories");
    std::string line;
    switch (progress.stage) {
    case ScanStage::walking: {
        const size_t marks = progress_line_.size();
        line = "Scanning [" + std::string(marks, '#') + std::string(30 - marks, ' ') + "] " +
               directories + "  " + elapsed;
        break;
    }
    case ScanStage::formatting:
    case ScanStage::sizing:
        line = utf8_from_cp437(progress.text) + " " + directories + "  " + elapsed;
        break;
    case ScanStage::finished:
        std::fprintf(terminal_, "\r\033[KScanned %s in %s\n", directories.c_str(), elapsed.c_str());
        std::fflush(terminal_);
        return;
    }
    std::fprintf(terminal_, "\r\033[K%s", line.c_str());
    std::fflush(terminal_);
}

#include "views/common/find_rows.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace {

constexpr int64_t block = 4096;

bool matches(std::string_view name, const QString& text) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
        .contains(text, Qt::CaseInsensitive);
}

/// The first match of rows first to end − 1 in the direction; −1 when none.
int64_t first_match(const FindRows& rows, const QString& text, int64_t first, int64_t end,
                    bool forward) {
    if (forward) {
        for (int64_t at = first; at < end; at += block) {
            int64_t hit = -1;
            rows.names(at, std::min(end, at + block), [&](int64_t k, std::string_view name) {
                if (matches(name, text)) {
                    hit = k;
                    return false;
                }
                return true;
            });
            if (hit >= 0) {
                return hit;
            }
        }
        return -1;
    }
    for (int64_t stop = end; stop > first; stop -= block) {
        const int64_t start = std::max(first, stop - block);
        int64_t hit = -1;
        rows.names(start, stop, [&](int64_t k, std::string_view name) {
            if (matches(name, text)) {
                hit = k; // the last in the block is the first going backwards
            }
            return true;
        });
        if (hit >= 0) {
            return hit;
        }
    }
    return -1;
}

} // namespace

bool contains_text(std::string_view utf8_name, std::string_view utf8_text) {
    return matches(utf8_name,
                   QString::fromUtf8(utf8_text.data(), static_cast<qsizetype>(utf8_text.size())));
}

std::optional<FindHit> find_among(const std::vector<int64_t>& matches, int64_t count, int64_t from,
                                  bool forward) {
    if (matches.empty() || count <= 0) {
        return std::nullopt;
    }
    if (from < 0 || from >= count) {
        from = forward ? 0 : count - 1;
    }
    if (forward) {
        const auto at = std::lower_bound(matches.begin(), matches.end(), from);
        return at != matches.end() ? FindHit{*at, false} : FindHit{matches.front(), true};
    }
    const auto after = std::upper_bound(matches.begin(), matches.end(), from);
    return after != matches.begin() ? FindHit{*(after - 1), false} : FindHit{matches.back(), true};
}

std::optional<FindHit> find_row(const FindRows& rows, std::string_view utf8_text, int64_t from,
                                bool forward) {
    const int64_t count = rows.count();
    if (utf8_text.empty() || count <= 0) {
        return std::nullopt;
    }
    const QString text =
        QString::fromUtf8(utf8_text.data(), static_cast<qsizetype>(utf8_text.size()));
    if (from < 0 || from >= count) {
        from = forward ? 0 : count - 1;
    }
    if (forward) {
        if (const int64_t hit = first_match(rows, text, from, count, true); hit >= 0) {
            return FindHit{hit, false};
        }
        if (const int64_t hit = first_match(rows, text, 0, from, true); hit >= 0) {
            return FindHit{hit, true};
        }
        return std::nullopt;
    }
    if (const int64_t hit = first_match(rows, text, 0, from + 1, false); hit >= 0) {
        return FindHit{hit, false};
    }
    if (const int64_t hit = first_match(rows, text, from + 1, count, false); hit >= 0) {
        return FindHit{hit, true};
    }
    return std::nullopt;
}

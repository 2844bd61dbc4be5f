/*
 * Decides whether a name contains a text, and finds the nearest matching row in either direction,
 * going round at the ends. NameMatch prepares the text once, as lower-case bytes for plain ASCII
 * and as a QString for the rest. find_row reads names through the view's callback, block by block,
 * while find_among gets the same answer from a sorted list of matches. Both bring a start outside
 * the listing to the end that the direction begins from.
 */
#include "views/common/find_rows.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace {

// Rows asked for in one call of names; going backwards, it bounds how many rows are read beyond
// the hit.
constexpr int64_t block = 4096;

bool is_ascii(std::string_view text) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass
    // as ASCII.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool matches(std::string_view name, const NameMatch& text) {
    return text(name);
}

/// The first match of rows first to end − 1 in the direction; −1 when none.
int64_t first_match(const FindRows& rows, const NameMatch& text, int64_t first, int64_t end,
                    bool forward) {
    if (forward) {
        // An empty range makes no call and gives −1. Rows 0 to 9999 are read as 0–4095, 4096–8191
        // and 8192–9999.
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
    // names only reads upwards, so blocks are taken from the end and each is read whole: 10000
    // rows go as 5904–9999, 1808–5903, 0–1807.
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

NameMatch::NameMatch(std::string_view utf8_text)
    : text_(QString::fromUtf8(utf8_text.data(), static_cast<qsizetype>(utf8_text.size()))) {
    // ascii_lower_ left empty marks a text that needs the QString comparison. text_ is made in
    // both cases, since an ASCII text may meet a name that is not ASCII.
    if (is_ascii(utf8_text)) {
        ascii_lower_.reserve(utf8_text.size());
        for (const char c : utf8_text) {
            ascii_lower_.push_back(ascii_lower(c));
        }
    }
}

bool NameMatch::operator()(std::string_view utf8_name) const {
    // Both searches below would find an empty text in a name, so it is turned away first.
    if (text_.isEmpty()) {
        return false;
    }
    // Case folding joins some characters beyond ASCII to ASCII letters (the Kelvin sign to k),
    // so only a name of ASCII alone is searched byte by byte.
    if (!ascii_lower_.empty() && is_ascii(utf8_name)) {
        // Only the name's bytes are lowered here, the text's already are: "Doc" is held as "doc"
        // and found in "MyDOCS".
        return std::search(utf8_name.begin(), utf8_name.end(), ascii_lower_.begin(),
                           ascii_lower_.end(),
                           [](char a, char b) { return ascii_lower(a) == b; }) != utf8_name.end();
    }
    return QString::fromUtf8(utf8_name.data(), static_cast<qsizetype>(utf8_name.size()))
        .contains(text_, Qt::CaseInsensitive);
}

bool contains_text(std::string_view utf8_name, std::string_view utf8_text) {
    return NameMatch(utf8_text)(utf8_name);
}

std::optional<FindHit> find_among(const std::vector<int64_t>& matches, int64_t count, int64_t from,
                                  bool forward) {
    if (matches.empty() || count <= 0) {
        return std::nullopt;
    }
    // This restart is not reported as wrapped; a caller that stepped past the end has to note that
    // itself.
    if (from < 0 || from >= count) {
        from = forward ? 0 : count - 1;
    }
    // The row `from` itself counts. Among matches 3, 8, 20, from 8 gives 8, from 9 gives 20, and
    // from 21 goes round to 3.
    if (forward) {
        const auto at = std::lower_bound(matches.begin(), matches.end(), from);
        return at != matches.end() ? FindHit{*at, false} : FindHit{matches.front(), true};
    }
    // The match before the first one above `from`: from 8 gives 8, and from 2 goes round to 20.
    const auto after = std::upper_bound(matches.begin(), matches.end(), from);
    return after != matches.begin() ? FindHit{*(after - 1), false} : FindHit{matches.back(), true};
}

std::optional<FindHit> find_row(const FindRows& rows, std::string_view utf8_text, int64_t from,
                                bool forward) {
    const int64_t count = rows.count();
    if (utf8_text.empty() || count <= 0) {
        return std::nullopt;
    }
    const NameMatch text(utf8_text);
    if (from < 0 || from >= count) {
        from = forward ? 0 : count - 1;
    }
    // Two ranges that do not overlap, so no row is read twice: with 10 rows and from 6, rows 6–9,
    // then 0–5.
    if (forward) {
        if (const int64_t hit = first_match(rows, text, from, count, true); hit >= 0) {
            return FindHit{hit, false};
        }
        if (const int64_t hit = first_match(rows, text, 0, from, true); hit >= 0) {
            return FindHit{hit, true};
        }
        return std::nullopt;
    }
    // Backwards from 6 the ranges are 6 down to 0, then 9 down to 7.
    if (const int64_t hit = first_match(rows, text, 0, from + 1, false); hit >= 0) {
        return FindHit{hit, false};
    }
    if (const int64_t hit = first_match(rows, text, from + 1, count, false); hit >= 0) {
        return FindHit{hit, true};
    }
    return std::nullopt;
}

#include "views/treemap/folded_rows.h"

#include <algorithm>

void FoldedRows::fold(int64_t s, int64_t end) {
    if (s < 0 || end <= s + 1) {
        return;
    }
    folds_[s] = end;
    rebuild();
}

void FoldedRows::unfold(int64_t s) {
    if (folds_.erase(s) > 0) {
        rebuild();
    }
}

void FoldedRows::unfold_range(int64_t first, int64_t end) {
    const auto from = folds_.lower_bound(first);
    const auto to = folds_.lower_bound(end);
    if (from != to) {
        folds_.erase(from, to);
        rebuild();
    }
}

int64_t FoldedRows::folded_end(int64_t s) const {
    const auto at = folds_.find(s);
    return at == folds_.end() ? -1 : at->second;
}

std::vector<int64_t> FoldedRows::folded_rows() const {
    std::vector<int64_t> rows;
    rows.reserve(folds_.size());
    for (const auto& [s, end] : folds_) {
        rows.push_back(s);
    }
    return rows;
}

void FoldedRows::rebuild() {
    spans_.clear();
    hidden_ = 0;
    for (const auto& [s, end] : folds_) {
        if (!spans_.empty() && s < spans_.back().end) {
            // Inside a branch that is folded already: hidden with it. (A subtree never reaches
            // past its parent's; should one, the span takes it in.)
            if (end > spans_.back().end) {
                hidden_ += end - spans_.back().end;
                spans_.back().end = end;
            }
            continue;
        }
        spans_.push_back(Span{s + 1, end, hidden_, s});
        hidden_ += end - (s + 1);
    }
}

int64_t FoldedRows::hiding(int64_t s) const {
    // The last span that begins at or before s.
    const auto after =
        std::upper_bound(spans_.begin(), spans_.end(), s,
                         [](int64_t row, const Span& span) { return row < span.first; });
    if (after == spans_.begin()) {
        return -1;
    }
    const Span& span = *(after - 1);
    return s < span.end ? span.fold : -1;
}

int64_t FoldedRows::visible_row(int64_t s) const {
    const auto after =
        std::upper_bound(spans_.begin(), spans_.end(), s,
                         [](int64_t row, const Span& span) { return row < span.first; });
    if (after == spans_.begin()) {
        return s;
    }
    const Span& span = *(after - 1);
    if (s < span.end) {
        return -1;
    }
    return s - span.hidden_before - (span.end - span.first);
}

int64_t FoldedRows::shown_row(int64_t v) const {
    // The rows after span i begin on visible row first − hidden_before: the last span whose
    // rows after it begin at or before v is the one v comes after.
    const auto after =
        std::upper_bound(spans_.begin(), spans_.end(), v, [](int64_t row, const Span& span) {
            return row < span.first - span.hidden_before;
        });
    if (after == spans_.begin()) {
        return v;
    }
    const Span& span = *(after - 1);
    return v + span.hidden_before + (span.end - span.first);
}

std::vector<FoldedRows::Run> FoldedRows::runs(int64_t first, int64_t end) const {
    std::vector<Run> runs;
    int64_t v = std::max<int64_t>(first, 0);
    while (v < end) {
        const int64_t s = shown_row(v);
        // The run goes on up to the next span after s, or to the end.
        const auto next =
            std::upper_bound(spans_.begin(), spans_.end(), s,
                             [](int64_t row, const Span& span) { return row < span.first; });
        int64_t length = end - v;
        if (next != spans_.end()) {
            length = std::min(length, next->first - s);
        }
        runs.push_back(Run{v, s, length});
        v += length;
    }
    return runs;
}

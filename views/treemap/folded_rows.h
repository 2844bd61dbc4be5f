#pragma once

#include <cstdint>
#include <map>
#include <vector>

/// The rows of a listing that its folded branches hide. Rows are counted as the listing shows
/// them unfolded ("shown rows"); a branch folded on shown row s hides the rows of its subtree,
/// s + 1 to end − 1, and stays in view itself. A branch folded inside a folded one keeps its
/// fold while the outer one hides it, and shows folded when the outer one unfolds. The rows in
/// view ("visible rows") are numbered from 0 in the listing's order.
///
/// With nothing folded every shown row is the visible row of the same number, whatever the
/// listing's length.
class FoldedRows {
  public:
    /// Folds the branch on shown row s whose subtree ends before end (s + 1 < end); a fold of a
    /// row that is folded already takes the new end.
    void fold(int64_t s, int64_t end);
    /// Unfolds the branch on shown row s; nothing when it is not folded.
    void unfold(int64_t s);
    /// Unfolds every branch folded on shown rows first to end − 1.
    void unfold_range(int64_t first, int64_t end);
    bool folded(int64_t s) const { return folds_.contains(s); }
    /// The end of the subtree folded on shown row s; −1 when it is not folded.
    int64_t folded_end(int64_t s) const;
    bool empty() const { return folds_.empty(); }
    /// The shown rows that are folded, in order.
    std::vector<int64_t> folded_rows() const;

    /// Shown rows out of view.
    int64_t hidden() const { return hidden_; }
    /// The visible row that shows shown row s; −1 when a folded branch hides it.
    int64_t visible_row(int64_t s) const;
    /// The shown row on visible row v (v ≥ 0).
    int64_t shown_row(int64_t v) const;
    /// The outermost folded branch whose subtree holds shown row s; −1 when s is in view.
    int64_t hiding(int64_t s) const;

    /// Visible rows first to end − 1 as runs of consecutive shown rows.
    struct Run {
        int64_t visible = 0; ///< the run's first visible row
        int64_t shown = 0;   ///< the shown row on it
        int64_t length = 0;
    };
    std::vector<Run> runs(int64_t first, int64_t end) const;

  private:
    void rebuild();

    std::map<int64_t, int64_t> folds_; // shown row → end of its subtree
    /// The runs of hidden rows, outermost folds only, in order: rows first to end − 1, with
    /// the hidden rows of the spans before it.
    struct Span {
        int64_t first;
        int64_t end;
        int64_t hidden_before;
        int64_t fold; ///< the folded row the span belongs to
    };
    std::vector<Span> spans_;
    int64_t hidden_ = 0;
};

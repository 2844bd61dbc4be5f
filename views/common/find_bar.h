#pragma once

#include "views/common/background_job.h"
#include "views/common/find_rows.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;

/// The find bar of a listing view: a small strip with a line edit, shown by Ctrl+F. Typing
/// selects the first row, from the selected one on, whose name contains the text (without case);
/// Enter and F3 select the next, Shift+F3 the previous, going on from the other end past the
/// last (first) row. What happened is said in the bar itself ("Not found", "Continued from the
/// top"), never in a box. Escape hides the bar and gives the focus back to the view.
///
/// A view whose rows make searches (FindRows::search_copy) is searched on a thread of its own
/// (BackgroundJob), one pass over the rows for each text, so that typing never waits for the
/// rows: the bar says "Searching..." meanwhile, each key stops the search of the text before
/// (the latest text wins: the result of an older text is never shown), and the keys pressed
/// during a search (F3, Shift+F3) are carried out on its result. The matches of the text last
/// searched are kept, so F3 among them needs no search.
///
/// The view supplies its rows, its selected row (−1 for none) and a call that selects a row and
/// shows it in the middle of the view (ScrollTo::middle); it places the bar (height bar_height)
/// and is told through on_shown when the bar is shown or hidden.
class FindBar : public QWidget {
  public:
    static constexpr int bar_height = 26;

    FindBar(QWidget* parent, FindRows rows, std::function<int64_t()> selected,
            std::function<void(int64_t)> select);

    /// Ctrl+F, F3 and Shift+F3 anywhere in host (the view window and its children).
    void attach_shortcuts(QWidget* host);

    /// Shows the bar with the focus in its line edit and its text selected.
    void open();
    /// Hides the bar; the focus goes back to the view.
    void close_bar();
    /// The next or previous match from the selected row; with no text yet the bar opens.
    void find_next();
    void find_previous();

    /// The view's rows are others now (read again): a search running stops, matches found
    /// before are forgotten.
    void listing_changed();

    /// True while a search runs on the find's thread.
    bool searching() const { return !searching_text_.empty(); }
    /// Waits for the search running, if any, and carries out its result now.
    void wait();

    /// What the bar says now (empty after a plain hit).
    std::string status() const;
    QLineEdit* line_edit() const { return edit_; }

    /// Called after the bar was shown or hidden (the view lays itself out again).
    std::function<void()> on_shown;
    /// Where the focus goes when the bar hides.
    QWidget* view_focus = nullptr;

  private:
    /// What a key asks: the first match from the selected row on (typing), the next or the
    /// previous.
    enum class Step { from_selected, next, previous };
    /// Where a step starts from the selected row, in which direction, and whether it starts
    /// past the last row (before the first) after a selection, which goes round as well.
    struct Start {
        int64_t from = 0;
        bool forward = true;
        bool passes_end = false;
    };
    Start start_of(Step step) const;
    // The rows of a search's result that rows_.shown lets it reach.
    std::vector<int64_t> in_reach(std::vector<int64_t> rows) const;
    /// Finds for the text in the line edit, searching first when its matches are not known.
    void find(Step step);
    /// Selects the match the step reaches among matched_rows_ and says what happened.
    void go(Step step);
    /// Selects hit (when there is one) and says what happened.
    void show_hit(const std::optional<FindHit>& hit, const Start& start);
    void say(const QString& text);

    FindRows rows_;
    /// The matching rows of the text last searched for, when the rows make searches.
    std::string matched_text_;
    std::vector<int64_t> matched_rows_;
    /// The text being searched for on the find's thread (empty: none), and what to do with its
    /// result: the step that started the search, then the F3 (+1 each) and Shift+F3 (−1 each)
    /// pressed meanwhile.
    std::string searching_text_;
    Step pending_ = Step::from_selected;
    int pending_moves_ = 0;
    BackgroundJob search_;
    std::function<int64_t()> selected_;
    std::function<void(int64_t)> select_;
    QLineEdit* edit_;
    QLabel* status_;
};

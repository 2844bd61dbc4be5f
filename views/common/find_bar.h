#pragma once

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
/// The view supplies its rows, its selected row (−1 for none) and a call that selects a row and
/// scrolls it into view; it places the bar (height bar_height) and is told through on_shown
/// when the bar is shown or hidden.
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

    /// The view's rows are others now (read again): matches found before are forgotten.
    void listing_changed();

    /// What the bar says now (empty after a plain hit).
    std::string status() const;
    QLineEdit* line_edit() const { return edit_; }

    /// Called after the bar was shown or hidden (the view lays itself out again).
    std::function<void()> on_shown;
    /// Where the focus goes when the bar hides.
    QWidget* view_focus = nullptr;

  private:
    /// Searches from `from` in the direction and selects what it finds.
    void find_from(int64_t from, bool forward);
    void say(const QString& text);

    FindRows rows_;
    /// The matching rows of the text last searched for, when the rows find them in one pass.
    std::string matched_text_;
    std::vector<int64_t> matched_rows_;
    std::function<int64_t()> selected_;
    std::function<void(int64_t)> select_;
    QLineEdit* edit_;
    QLabel* status_;
};

/*
 * Turns each key of the bar into a step, and a step into a selected row. find() either reads the
 * rows directly, walks the matches it already holds, or starts a search whose result comes back to
 * a callback. The last two end in go(), and each path reports through show_hit(). matched_text_
 * names the text that matched_rows_ answers, and searching_text_ the one under way. They decide
 * together whether a key needs a new search, so they change along with the job and the rows.
 */
#include "views/common/find_bar.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>

#include <utility>

FindBar::FindBar(QWidget* parent, FindRows rows, std::function<int64_t()> selected,
                 std::function<void(int64_t)> select)
    : QWidget(parent), rows_(std::move(rows)), selected_(std::move(selected)),
      select_(std::move(select)), edit_(new QLineEdit(this)), status_(new QLabel(this)) {
    setObjectName(QStringLiteral("FindBar"));
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(6);
    auto* label = new QLabel(QCoreApplication::translate("FindBar", "Find:"), this);
    label->setBuddy(edit_);
    edit_->setClearButtonEnabled(true);
    edit_->setMaximumWidth(220);
    layout->addWidget(label);
    layout->addWidget(edit_, 1);
    status_->setTextFormat(Qt::PlainText);
    layout->addWidget(status_, 1);
    // Starts hidden without calling on_shown; open() tells from isHidden() that the bar takes up
    // no room yet.
    hide();

    // Typing keeps the selected row when it still matches.
    connect(edit_, &QLineEdit::textEdited, this, [this] { find(Step::from_selected); });
    connect(edit_, &QLineEdit::returnPressed, this, [this] { find_next(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape acts only while the focus is in the bar or its children, so the view's own use of the
    // key is left alone.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { close_bar(); });
}

void FindBar::attach_shortcuts(QWidget* host) {
    const std::pair<QKeySequence, void (FindBar::*)()> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_F), &FindBar::open},
        {QKeySequence(Qt::Key_F3), &FindBar::find_next},
        {QKeySequence(Qt::SHIFT | Qt::Key_F3), &FindBar::find_previous},
    };
    for (const auto& [key, action] : keys) {
        auto* shortcut = new QShortcut(key, host);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    }
}

void FindBar::open() {
    // Read before show(), which changes it. Ctrl+F on a bar already shown thus only takes the
    // focus and selects the text, with no new layout of the view.
    const bool was_hidden = isHidden();
    show();
    if (was_hidden && on_shown) {
        on_shown();
    }
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
}

// The text and its matches stay, so F3 goes on finding while the bar is hidden.
void FindBar::close_bar() {
    if (isHidden()) {
        return;
    }
    hide();
    say({});
    if (on_shown) {
        on_shown();
    }
    if (view_focus != nullptr) {
        view_focus->setFocus(Qt::OtherFocusReason);
    }
}

void FindBar::find_next() {
    if (edit_->text().isEmpty()) {
        open();
        return;
    }
    find(Step::next);
}

void FindBar::find_previous() {
    if (edit_->text().isEmpty()) {
        open();
        return;
    }
    find(Step::previous);
}

void FindBar::find(Step step) {
    const std::string text = edit_->text().toStdString();
    // With the text deleted, the selection stays where it is. The matches last found are kept too,
    // so typing their text again needs no search.
    if (text.empty()) {
        search_.cancel();
        searching_text_.clear();
        say({});
        return;
    }
    // Rows that make no searches are read here on each key, and nothing is kept between keys.
    if (!rows_.search_copy && !rows_.matching) {
        const Start start = start_of(step);
        show_hit(find_row(rows_, text, start.from, start.forward), start);
        return;
    }
    if (text == matched_text_) {
        // A search of another text may still run: with "ab" matched and "abc" under way, deleting
        // the c comes here, and the result for "abc" must not replace the matches of "ab".
        search_.cancel();
        searching_text_.clear();
        go(step);
        return;
    }
    if (text == searching_text_) {
        // A key pressed while its text is searched for: carried out on the result, after
        // the step that started the search.
        pending_moves_ += step == Step::next ? 1 : step == Step::previous ? -1 : 0;
        return;
    }
    FindRows::Search search = rows_.search_copy ? rows_.search_copy() : FindRows::Search{};
    if (!search) {
        search_.cancel();
        searching_text_.clear();
        // A default stop token never asks to stop, so this pass runs to its end before the key is
        // done.
        matched_rows_ = in_reach(rows_.matching(NameMatch(text), std::stop_token{}));
        matched_text_ = text;
        go(step);
        return;
    }
    // Starting the search stops the one before, whose result is then never handed over.
    searching_text_ = text;
    pending_ = step;
    pending_moves_ = 0;
    say(QCoreApplication::translate("FindBar", "Searching..."));
    // The job's function captures the search and the text by value and nothing of the bar, whose
    // members may change while it runs. The bar is touched only in the callback that receives the
    // rows.
    search_.start([search = std::move(search),
                   text](std::stop_token stop) { return search(NameMatch(text), stop); },
                  [this, text](std::vector<int64_t> rows) {
                      searching_text_.clear();
                      matched_text_ = text;
                      matched_rows_ = in_reach(std::move(rows));
                      go(pending_);
                      // Only the net count is carried out: F3, F3, Shift+F3 leave 1, so one step
                      // forward. Each go() starts from the row the one before selected, which is
                      // why the step that started the search comes first.
                      for (int moves = pending_moves_; moves != 0; moves += moves > 0 ? -1 : 1) {
                          go(moves > 0 ? Step::next : Step::previous);
                      }
                  });
}

// Runs once for each result, so matched_rows_ keeps the reach of that moment. Erasing leaves the
// rows in ascending order, as the binary search in find_among needs.
std::vector<int64_t> FindBar::in_reach(std::vector<int64_t> rows) const {
    if (rows_.shown) {
        std::erase_if(rows, [this](int64_t k) { return !rows_.shown(k); });
    }
    return rows;
}

FindBar::Start FindBar::start_of(Step step) const {
    const int64_t at = selected_();
    Start start;
    start.forward = step != Step::previous;
    // Of 10 rows with row 9 selected, next gives 10. find_among restarts that at row 0 without
    // calling it wrapped, so passes_end has to record it. With nothing selected, previous gives −1
    // and starts at the last row, which is no going round. The test from > 0 keeps an empty
    // listing from counting as passed.
    start.from = step == Step::from_selected ? at
                 : step == Step::next        ? (at < 0 ? 0 : at + 1)
                                             : (at < 0 ? -1 : at - 1);
    // Starting past the last row (before the first) after a selection goes round as well.
    start.passes_end =
        start.forward ? start.from >= rows_.count() && start.from > 0 : start.from < 0 && at >= 0;
    return start;
}

void FindBar::go(Step step) {
    const Start start = start_of(step);
    show_hit(find_among(matched_rows_, rows_.count(), start.from, start.forward), start);
}

void FindBar::show_hit(const std::optional<FindHit>& hit, const Start& start) {
    // Without a hit the selection stays as it was.
    if (!hit) {
        say(QCoreApplication::translate("FindBar", "Not found"));
        return;
    }
    select_(hit->row);
    // A lone match that is selected already also lands here: F3 starts one row below it, wraps and
    // selects it again.
    if (hit->wrapped || start.passes_end) {
        say(start.forward ? QCoreApplication::translate("FindBar", "Continued from the top")
                          : QCoreApplication::translate("FindBar", "Continued from the bottom"));
    } else {
        say({});
    }
}

void FindBar::wait() {
    search_.wait();
}

// Held matches are row numbers of the old listing and would select other rows in the new one.
// Clearing both texts makes the next key search afresh, with the line edit's text unchanged.
void FindBar::listing_changed() {
    search_.cancel();
    searching_text_.clear();
    matched_text_.clear();
    matched_rows_.clear();
    say({});
}

void FindBar::say(const QString& text) {
    status_->setText(text);
}

std::string FindBar::status() const {
    return status_->text().toStdString();
}

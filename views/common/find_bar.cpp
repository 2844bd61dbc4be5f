#include "views/common/find_bar.h"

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
    auto* label = new QLabel(QStringLiteral("Find:"), this);
    label->setBuddy(edit_);
    edit_->setClearButtonEnabled(true);
    edit_->setMaximumWidth(220);
    layout->addWidget(label);
    layout->addWidget(edit_, 1);
    status_->setTextFormat(Qt::PlainText);
    layout->addWidget(status_, 1);
    hide();

    // Typing keeps the selected row when it still matches.
    connect(edit_, &QLineEdit::textEdited, this, [this] { find_from(selected_(), true); });
    connect(edit_, &QLineEdit::returnPressed, this, [this] { find_next(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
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
    const bool was_hidden = isHidden();
    show();
    if (was_hidden && on_shown) {
        on_shown();
    }
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
}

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
    const int64_t at = selected_();
    find_from(at < 0 ? 0 : at + 1, true);
}

void FindBar::find_previous() {
    if (edit_->text().isEmpty()) {
        open();
        return;
    }
    const int64_t at = selected_();
    find_from(at < 0 ? -1 : at - 1, false);
}

void FindBar::find_from(int64_t from, bool forward) {
    const std::string text = edit_->text().toStdString();
    if (text.empty()) {
        say({});
        return;
    }
    // Starting past the last row (before the first) after a selection goes round as well.
    const bool passes_end =
        forward ? from >= rows_.count() && from > 0 : from < 0 && selected_() >= 0;
    std::optional<FindHit> hit;
    if (rows_.matching) {
        if (text != matched_text_) {
            matched_rows_ = rows_.matching(
                [&text](std::string_view name) { return contains_text(name, text); });
            matched_text_ = text;
        }
        hit = find_among(matched_rows_, rows_.count(), from, forward);
    } else {
        hit = find_row(rows_, text, from, forward);
    }
    if (!hit) {
        say(QStringLiteral("Not found"));
        return;
    }
    select_(hit->row);
    if (hit->wrapped || passes_end) {
        say(forward ? QStringLiteral("Continued from the top")
                    : QStringLiteral("Continued from the bottom"));
    } else {
        say({});
    }
}

void FindBar::listing_changed() {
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

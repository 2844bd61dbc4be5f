#pragma once

#include <QString>

#include <string>

class QPoint;
class QWidget;

/// Rich text that shows exactly the characters of a plain text, its lines and spaces as they
/// are. A tooltip has no plain format of its own: Qt takes it for rich text when its first line
/// holds something like a tag, so a name such as "<h1>X" or "<img src=...>" would be markup.
/// Escaped and set in a paragraph that keeps its white space, the text looks as plain text
/// looks. `wrapped`: a line too long for the room breaks at its spaces (as Qt breaks a plain
/// tooltip wider than its screen); otherwise lines never break.
QString rich_text_showing(const QString& plain, bool wrapped = false);

/// Shows a plain text (UTF-8) as the tooltip at global_pos over widget, every character as
/// written (rich_text_showing), drawn as Qt draws the plain text: its lines whole, or broken at
/// spaces when the text is wider than the screen at global_pos. The names in it should have
/// been through visible_text.
void show_plain_tooltip(const QPoint& global_pos, const std::string& utf8, QWidget* widget);

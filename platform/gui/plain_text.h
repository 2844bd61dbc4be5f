#pragma once

#include <QString>

#include <string>

class QPoint;
class QWidget;

/// Rich text that shows exactly the characters of a plain text, its lines and spaces as they
/// are. A tooltip has no plain format of its own: Qt takes it for rich text when its first line
/// holds something like a tag, so a name such as "<h1>X" or "<img src=...>" would be markup.
/// Escaped and set in a paragraph that keeps its white space, the text looks as plain text
/// looks.
QString rich_text_showing(const QString& plain);

/// Shows a plain text (UTF-8) as the tooltip at global_pos over widget, every character as
/// written (rich_text_showing). The names in it should have been through visible_text.
void show_plain_tooltip(const QPoint& global_pos, const std::string& utf8, QWidget* widget);

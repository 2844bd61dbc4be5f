#pragma once

// What a person reads in a text that Qt shows: the characters as Qt lays them out (as rich text
// when the widget takes the text for rich text) and whether any markup changed how they look.

#include <QApplication>
#include <QLabel>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QToolTip>
#include <QWidget>

#include <string>

struct ShownText {
    /// The characters laid out, lines joined by '\n'; an image is U+FFFC.
    std::string text;
    /// Markup changed the look: a heading, an image, a colour, a size, a weight, a font.
    bool styled = false;
};

/// A text as a widget of the format shows it (Qt::AutoText: rich when Qt::mightBeRichText).
inline ShownText shown_text(const QString& text, Qt::TextFormat format) {
    QTextDocument document;
    const bool rich =
        format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        document.setHtml(text);
    } else {
        document.setPlainText(text);
    }
    ShownText shown;
    shown.text = document.toPlainText().toStdString();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        shown.styled = shown.styled || block.blockFormat().headingLevel() != 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            shown.styled = shown.styled || f.isImageFormat() ||
                           f.hasProperty(QTextFormat::ForegroundBrush) ||
                           f.hasProperty(QTextFormat::FontPointSize) ||
                           f.hasProperty(QTextFormat::FontPixelSize) ||
                           f.hasProperty(QTextFormat::FontSizeAdjustment) ||
                           f.hasProperty(QTextFormat::FontWeight) ||
                           f.hasProperty(QTextFormat::FontFamilies) || f.isAnchor();
        }
    }
    return shown;
}

/// The tooltip label Qt shows now, or nullptr.
inline QLabel* shown_tooltip_label() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("qtooltip_label") && w->isVisible()) {
            return qobject_cast<QLabel*>(w);
        }
    }
    return nullptr;
}

/// The tooltip as it is shown now (empty when none is).
inline ShownText shown_tooltip() {
    const QLabel* label = shown_tooltip_label();
    return label != nullptr ? shown_text(label->text(), label->textFormat()) : ShownText{};
}

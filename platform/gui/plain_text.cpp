#include "platform/gui/plain_text.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPoint>
#include <QScreen>
#include <QStyle>
#include <QToolTip>

namespace {

// Whether Qt would show the plain text as a tooltip at global_pos without breaking its lines:
// its label, with a tooltip's font, margin and indent, is no wider than the screen there.
bool fits_its_screen(const QString& plain, const QPoint& global_pos) {
    const QScreen* screen = QGuiApplication::screenAt(global_pos);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return true;
    }
    QLabel probe;
    probe.setFont(QToolTip::font());
    probe.setTextFormat(Qt::PlainText);
    probe.setMargin(1 +
                    probe.style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, &probe));
    probe.setIndent(1);
    probe.setText(plain);
    return probe.sizeHint().width() <= screen->geometry().width();
}

} // namespace

QString rich_text_showing(const QString& plain, bool wrapped) {
    return (wrapped ? QStringLiteral("<p style='white-space:pre-wrap'>")
                    : QStringLiteral("<p style='white-space:pre'>")) +
           plain.toHtmlEscaped() + QStringLiteral("</p>");
}

void show_plain_tooltip(const QPoint& global_pos, const std::string& utf8, QWidget* widget) {
    const QString plain = QString::fromStdString(utf8);
    QToolTip::showText(global_pos, rich_text_showing(plain, !fits_its_screen(plain, global_pos)),
                       widget);
}

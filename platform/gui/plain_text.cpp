#include "platform/gui/plain_text.h"

#include <QPoint>
#include <QToolTip>

QString rich_text_showing(const QString& plain) {
    return QStringLiteral("<p style='white-space:pre'>") + plain.toHtmlEscaped() +
           QStringLiteral("</p>");
}

void show_plain_tooltip(const QPoint& global_pos, const std::string& utf8, QWidget* widget) {
    QToolTip::showText(global_pos, rich_text_showing(QString::fromStdString(utf8)), widget);
}

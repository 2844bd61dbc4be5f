#pragma once

// A view's title cut into the parts that view_title puts together, so that a test can check
// the view's own name apart from the path and the time that follow it.

#include <QRegularExpression>
#include <QString>

#include <string>

struct TitleParts {
    /// What the view calls itself: "Tree Map (C)", "Drive C Largest 16 Directories on disk".
    std::string own;
    /// The directory named after the first " - /"; empty when there is none.
    std::string directory;
    /// The time after the last " - ", "2027-01-04 21:40"; empty when there is none.
    std::string time;
};

inline TitleParts title_parts(const QString& title) {
    TitleParts parts;
    QString rest = title;
    static const QRegularExpression at_end(
        QStringLiteral(" - (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d)$"));
    if (const QRegularExpressionMatch m = at_end.match(rest); m.hasMatch()) {
        parts.time = m.captured(1).toStdString();
        rest.chop(m.capturedLength(0));
    }
    const qsizetype path = rest.indexOf(QStringLiteral(" - /"));
    if (path >= 0) {
        parts.directory = rest.mid(path + 3).toStdString();
        rest.truncate(path);
    }
    parts.own = rest.toStdString();
    return parts;
}

/// The view's own name in its title.
inline std::string own_title(const QString& title) {
    return title_parts(title).own;
}

/*
 * Finds the help document on disk and shows it in one text browser window, held by guarded
 * pointers at file level. A request builds the window if there is none, searches for the file
 * afresh, loads it or writes a notice in its place, and brings the window forward. The window
 * deletes itself when closed, which turns the pointers null, so the next request builds a new one.
 */
#include "platform/gui/help_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>

namespace {

constexpr const char* help_name = "BRVW.HLP";

QPointer<QWidget> help_widget;
QPointer<QTextBrowser> help_browser;
std::string shown;

QStringList search_dirs() {
    QStringList dirs;
    dirs << QDir::currentPath();
    QString app_dir = QCoreApplication::applicationDirPath();
    dirs << app_dir;
    // An installed program finds its document in its share directory.
    dirs << QDir(app_dir).filePath(QStringLiteral("../share/brimview"));
    // Empty entries of PATH are dropped; the others follow in their own order, so the three fixed
    // places win over them.
    if (const char* path = std::getenv("PATH"))
        for (const QString& d :
             QString::fromLocal8Bit(path).split(QLatin1Char(':'), Qt::SkipEmptyParts))
            dirs << d;
    return dirs;
}

void ensure_window(QWidget* owner) {
    if (help_widget)
        return;
    (void)owner;
    // Without a parent the window stands on its own, and no other widget deletes it.
    auto* w = new QWidget(nullptr, Qt::Window);
    w->setObjectName(QStringLiteral("HelpWindow"));
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(QCoreApplication::translate("HelpWindow", "Brimview Help"));
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* b = new QTextBrowser(w);
    b->setObjectName(QStringLiteral("HelpText"));
    b->setOpenLinks(true);
    b->setOpenExternalLinks(false);
    layout->addWidget(b);
    w->resize(560, 480);
    help_widget = w;
    help_browser = b;
}

} // namespace

std::string HelpWindow::find_help_file() {
    for (const QString& d : search_dirs()) {
        QDir dir(d);
        // Both spellings are tried in a directory before the next one is looked at, because a file
        // system may tell upper from lower case.
        for (const char* name : {help_name, "brvw.hlp"}) {
            QFileInfo f(dir.filePath(QString::fromLatin1(name)));
            if (f.isFile() && f.isReadable())
                return QDir::cleanPath(f.absoluteFilePath()).toStdString();
        }
    }
    return {};
}

void HelpWindow::show_index(QWidget* owner) {
    ensure_window(owner);
    std::string path = find_help_file();
    if (path.empty()) {
        shown.clear();
        // The places are names, not markup: a directory may be called "<b>x</b>".
        QStringList escaped;
        for (const QString& d : search_dirs())
            escaped << d.toHtmlEscaped();
        const QString places = escaped.join(QStringLiteral("<br>"));
        help_browser->setHtml(
            QCoreApplication::translate("HelpWindow",
                                        "<h2>Help is not available</h2><p>The help file <b>%1</b> "
                                        "was not found. It was looked for in:</p><p>%2</p>")
                .arg(QString::fromLatin1(help_name), places));
    } else {
        shown = path;
        // The document has to be loaded before the scroll, which looks for the anchor in the text
        // the browser holds.
        help_browser->setSource(QUrl::fromLocalFile(QString::fromStdString(path)),
                                QTextDocument::HtmlResource);
        help_browser->scrollToAnchor(QStringLiteral("index"));
    }
    help_widget->show();
    help_widget->raise();
    help_widget->activateWindow();
}

QWidget* HelpWindow::window() {
    return help_widget.data();
}

std::string HelpWindow::shown_file() {
    // The remembered path outlives a closed window, so it counts only while the window exists.
    return help_widget ? shown : std::string();
}

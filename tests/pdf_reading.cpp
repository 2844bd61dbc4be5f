#include "pdf_reading.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace {

// What the program writes to its output; the error output is left out.
std::string run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    // Waits at most 30 seconds; a program that cannot be started leaves an empty output.
    process.waitForFinished(30000);
    return process.readAllStandardOutput().toStdString();
}

// Page 0 stands for the whole document and adds no arguments; page 3 gives -f 3 -l 3, the same
// first and last page.
QStringList page_range(int page) {
    if (page == 0)
        return {};
    return {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
            QString::number(page)};
}

} // namespace

std::string pdf_info(const std::string& pdf) {
    return run(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
}

int pdf_pages(const std::string& pdf) {
    static const QRegularExpression pages(QStringLiteral(R"(Pages:\s+(\d+))"));
    const QRegularExpressionMatch m = pages.match(QString::fromStdString(pdf_info(pdf)));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

std::string pdf_text(const std::string& pdf, int page) {
    QStringList args{QStringLiteral("-layout")};
    // The final dash makes pdftotext write to its standard output instead of a file.
    args << page_range(page) << QString::fromStdString(pdf) << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), args);
}

std::vector<PdfWord> pdf_words(const std::string& pdf, int page) {
    QStringList args{QStringLiteral("-bbox")};
    args << page_range(page) << QString::fromStdString(pdf) << QStringLiteral("-");
    const QString html = QString::fromStdString(run(QStringLiteral("pdftotext"), args));
    // The delimiter re is needed because the pattern itself contains a parenthesis followed by a
    // quote. Only the left and top edges are captured.
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
    std::vector<PdfWord> words;
    for (const QRegularExpressionMatch& m : word.globalMatch(html)) {
        QString text = m.captured(3);
        // The ampersand comes last: a printed "&lt;" arrives as "&amp;lt;", and decoding &amp;
        // first would turn it into "<".
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.push_back({text.toStdString(), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

QImage pdf_page_image(const std::string& pdf, int page, int dots_per_inch) {
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  QStringList{QStringLiteral("-r"), QString::number(dots_per_inch)}
                      << page_range(page) << QStringLiteral("-png") << QString::fromStdString(pdf));
    process.waitForFinished(30000);
    QImage image;
    image.loadFromData(process.readAllStandardOutput(), "PNG");
    return image.convertToFormat(QImage::Format_RGB32);
}

QRect pdf_printable_area(int dots_per_inch) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(dots_per_inch);
    printer.setFullPage(false);
    return printer.pageRect(QPrinter::DevicePixel).toAlignedRect();
}

#pragma once

// Reading a printed PDF file back as the user would see it, with poppler's pdfinfo and
// pdftotext (Debian package poppler-utils).

#include <QImage>
#include <QRect>

#include <string>
#include <vector>

/// pdfinfo's report of the file (title, page count, ...); empty when it cannot be read.
std::string pdf_info(const std::string& pdf);

/// The number of pages; -1 when the file cannot be read.
int pdf_pages(const std::string& pdf);

/// The text as pdftotext -layout lays it out: of the page (counted from 1), or of every page
/// when page is 0.
std::string pdf_text(const std::string& pdf, int page = 0);

/// One word and its top-left corner, in points from the page's top-left corner.
struct PdfWord {
    std::string text;
    double x_min, y_min;
};

/// The words of the page (counted from 1), or of every page when page is 0, in pdftotext's
/// reading order.
std::vector<PdfWord> pdf_words(const std::string& pdf, int page = 0);

/// The page (counted from 1) as pdftoppm renders it at dots_per_inch, in RGB32; a null image
/// when it cannot be rendered. One pixel is 1/dots_per_inch inch of the whole sheet.
QImage pdf_page_image(const std::string& pdf, int page, int dots_per_inch);

/// The printable area of the printer's PDF page (Qt's margins inside the sheet), in pixels of
/// a page that pdf_page_image renders at dots_per_inch.
QRect pdf_printable_area(int dots_per_inch);

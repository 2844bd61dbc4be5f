// Text on a device context: the font resolved for the device, text output and its metrics.
#include "platform/cp437.h"
#include "platform/gui/device_context.h"
#include "platform/gui/device_context_impl.h"
#include "platform/gui/painter_state.h"

#include <QString>

#include <algorithm>

// Once filled, qfont is returned without a look at font or dpi, so code that changes either has to
// empty qfont, and metrics with it.
const QFont& DeviceContext::Impl::resolved_font() {
    if (!qfont)
        qfont = qfont_for(font, is_printer(), dpi);
    return *qfont;
}

// Measures with the same resolved font that draw_text paints with, so extents and output agree.
const QFontMetrics& DeviceContext::Impl::font_metrics() {
    if (!metrics) {
        if (device)
            metrics.emplace(resolved_font(), device);
        else
            metrics.emplace(resolved_font());
    }
    return *metrics;
}

namespace {

// (x, y) is the top left corner of the text cell, while Qt places text by its baseline, so the
// ascent is added: with y 20 and an ascent of 11 the baseline lies at 31.
void draw_text(DeviceContext::Impl& d, int x, int y, const QString& s) {
    QPainter* p = d.painter;
    if (!p || s.isEmpty())
        return;
    const QFontMetrics& m = d.font_metrics();
    // The background goes in before the glyphs, or it would cover them.
    if (d.bk_mode == OPAQUE)
        p->fillRect(QRect(x, y, m.horizontalAdvance(s), m.height()), qcolor_of(d.bk));
    const PainterStateGuard saved(*p);
    p->setFont(d.resolved_font());
    p->setPen(qcolor_of(d.text));
    p->drawText(QPoint(x, y + m.ascent()), s);
}

QString from_utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

void DeviceContext::text_out(int x, int y, std::string_view cp437_text) {
    if (cp437_text.empty())
        return;
    draw_text(*d_, x, y, QString::fromStdString(utf8_from_cp437(cp437_text)));
}

void DeviceContext::text_out_utf8(int x, int y, std::string_view utf8_text) {
    draw_text(*d_, x, y, from_utf8(utf8_text));
}

TextMetrics DeviceContext::get_text_metrics() const {
    const QFontMetrics& m = d_->font_metrics();
    const QFont& f = d_->resolved_font();
    TextMetrics tm;
    tm.tmAscent = m.ascent();
    tm.tmHeight = m.ascent() + m.descent();
    // An em of 12 pixels in a cell of 15 leaves an internal leading of 3. Without a pixel size the
    // cell height stands in and the leading is 0.
    int em = f.pixelSize() > 0 ? f.pixelSize() : tm.tmHeight;
    tm.tmInternalLeading = std::max(0, tm.tmHeight - em);
    tm.tmExternalLeading = std::max(0, m.leading());
    // As the system reports it: the width of "x" (the pitch, for a fixed-pitch font).
    tm.tmAveCharWidth = m.horizontalAdvance(QLatin1Char('x'));
    tm.tmMaxCharWidth = m.maxWidth();
    return tm;
}

Size DeviceContext::get_text_extent(std::string_view cp437_text) const {
    const QFontMetrics& m = d_->font_metrics();
    QString s = QString::fromStdString(utf8_from_cp437(cp437_text));
    return {m.horizontalAdvance(s), m.ascent() + m.descent()};
}

Size DeviceContext::get_text_extent_utf8(std::string_view utf8_text) const {
    const QFontMetrics& m = d_->font_metrics();
    return {m.horizontalAdvance(from_utf8(utf8_text)), m.ascent() + m.descent()};
}

std::string DeviceContext::clipped_utf8(std::string_view utf8_text, int width) const {
    const QFontMetrics& m = d_->font_metrics();
    const QString whole = from_utf8(utf8_text);
    if (m.horizontalAdvance(whole) <= width)
        return std::string(utf8_text);
    const QString dots = QStringLiteral("...");
    // Negative when the dots alone are wider than width; no beginning fits then, lo stays 0 and
    // the result is just the dots.
    const int room = width - m.horizontalAdvance(dots);
    // The longest beginning that fits, in whole characters (a surrogate pair stays whole).
    qsizetype lo = 0;
    qsizetype hi = whole.size();
    while (lo < hi) {
        // Rounding up keeps mid above lo: with lo 3 and hi 4 it tries 4, where rounding down would
        // try 3 again and might never finish.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (m.horizontalAdvance(whole.left(mid)) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo > 0 && whole.at(lo - 1).isHighSurrogate())
        --lo;
    return (whole.left(lo) + dots).toStdString();
}
